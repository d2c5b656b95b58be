/*
 * Converts a DrawList to JSON and back, field by field, so a frame can be written to a file and
 * replayed in another process. Ops and path steps are written as fixed-position arrays, while
 * styles, texts and runs are objects keyed by field name, and colours are [r, g, b, a]. Pictures
 * keep only their file name and address, so their pixels and size are not carried. fromJson reads
 * with at(), so a missing key or element throws nlohmann's out_of_range, and a wrong type throws
 * type_error.
 */
#include "DrawList.h"

#include <nlohmann/json.hpp>

namespace bench {
namespace {

using nlohmann::json;

// Writes a colour as the array [r, g, b, a]; reading requires all four elements.
json rgba(const Rgba& c) { return json::array({c.r, c.g, c.b, c.a}); }
Rgba rgba(const json& j) { return {j.at(0).get<double>(), j.at(1).get<double>(), j.at(2).get<double>(), j.at(3).get<double>()}; }

}  // namespace

json toJson(const DrawList& list) {
    json j;
    j["width"] = list.width;
    j["height"] = list.height;
    j["scale"] = list.scale;
    json ops = json::array();
    // Each op is written as [kind, v, index], with kind as its enum number, for example 2 for
    // Transform.
    for (const Op& op : list.ops) ops.push_back(json::array({op.kind, op.v, op.index}));
    j["ops"] = std::move(ops);
    json paths = json::array();
    for (const auto& path : list.paths) {
        json steps = json::array();
        // All six numbers are written for every step, Close included. Each step is therefore a
        // 7-element array, and fromJson can read positions 1 to 6 without checking the kind.
        for (const PathStep& s : path) steps.push_back(json::array({s.kind, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]}));
        paths.push_back(std::move(steps));
    }
    j["paths"] = std::move(paths);
    json styles = json::array();
    for (const PathStyle& s : list.styles)
        styles.push_back({{"fill", s.fill}, {"stroke", s.stroke}, {"evenOdd", s.evenOdd},
                          {"fillColor", rgba(s.fillColor)}, {"strokeColor", rgba(s.strokeColor)},
                          {"lineWidth", s.lineWidth}, {"dashPhase", s.dashPhase}, {"dash", s.dash},
                          {"join", s.join}, {"cap", s.cap}});
    j["styles"] = std::move(styles);
    json texts = json::array();
    for (const Text& t : list.texts) {
        json runs = json::array();
        for (const TextRun& r : t.runs)
            runs.push_back({{"start", r.start}, {"end", r.end}, {"family", r.family}, {"size", r.size},
                            {"bold", r.bold}, {"color", rgba(r.color)}, {"underline", r.underline},
                            {"strikethrough", r.strikethrough}});
        texts.push_back({{"text", t.text}, {"family", t.family}, {"size", t.size}, {"bold", t.bold},
                         {"runs", std::move(runs)}, {"alignment", t.alignment}, {"charWrap", t.charWrap},
                         {"lines", t.lines}, {"ellipsize", t.ellipsize}, {"width", t.width},
                         {"lineSpacing", t.lineSpacing}, {"kerning", t.kerning}, {"x", t.x}, {"y", t.y}});
    }
    j["texts"] = std::move(texts);
    json pictures = json::array();
    // A picture with no address becomes a bare file-name string; one with an address becomes
    // {file, url}.
    for (const Picture& p : list.pictures)
        pictures.push_back(p.url.empty() ? json(p.file) : json{{"file", p.file}, {"url", p.url}});
    j["pictures"] = std::move(pictures);
    return j;
}

DrawList fromJson(const json& j) {
    DrawList list;
    // width, height and scale are required, and ops, paths, styles, texts and pictures must each
    // be present, even when empty.
    list.width = j.at("width");
    list.height = j.at("height");
    list.scale = j.at("scale");
    for (const json& o : j.at("ops")) {
        Op op;
        op.kind = o.at(0);
        // v may be of any length, and index is read as written, -1 included.
        op.v = o.at(1).get<std::vector<double>>();
        op.index = o.at(2);
        list.ops.push_back(std::move(op));
    }
    for (const json& p : j.at("paths")) {
        std::vector<PathStep> steps;
        for (const json& s : p) {
            PathStep step;
            step.kind = s.at(0);
            for (int i = 0; i < 6; ++i) step.v[i] = s.at(i + 1);
            steps.push_back(step);
        }
        list.paths.push_back(std::move(steps));
    }
    for (const json& s : j.at("styles")) {
        PathStyle style;
        style.fill = s.at("fill");
        style.stroke = s.at("stroke");
        style.evenOdd = s.at("evenOdd");
        style.fillColor = rgba(s.at("fillColor"));
        style.strokeColor = rgba(s.at("strokeColor"));
        style.lineWidth = s.at("lineWidth");
        style.dashPhase = s.at("dashPhase");
        style.dash = s.at("dash").get<std::vector<double>>();
        style.join = s.at("join");
        style.cap = s.at("cap");
        list.styles.push_back(std::move(style));
    }
    for (const json& t : j.at("texts")) {
        Text text;
        text.text = t.at("text");
        text.family = t.at("family");
        text.size = t.at("size");
        text.bold = t.at("bold");
        for (const json& r : t.at("runs")) {
            TextRun run;
            run.start = r.at("start");
            run.end = r.at("end");
            run.family = r.at("family");
            run.size = r.at("size");
            run.bold = r.at("bold");
            run.color = rgba(r.at("color"));
            run.underline = r.at("underline");
            run.strikethrough = r.at("strikethrough");
            text.runs.push_back(std::move(run));
        }
        text.alignment = t.at("alignment");
        text.charWrap = t.at("charWrap");
        text.lines = t.at("lines");
        text.ellipsize = t.at("ellipsize");
        text.width = t.at("width");
        text.lineSpacing = t.at("lineSpacing");
        text.kerning = t.at("kerning");
        text.x = t.at("x");
        text.y = t.at("y");
        list.texts.push_back(std::move(text));
    }
    for (const json& p : j.at("pictures")) {
        Picture picture;
        // Accepts both picture forms; missing keys in the object form default to empty strings.
        if (p.is_object()) {
            picture.file = p.value("file", "");
            picture.url = p.value("url", "");
        } else {
            picture.file = p;
        }
        list.pictures.push_back(std::move(picture));
    }
    return list;
}

}  // namespace bench
