/*
 * A CairoCanvas that writes down each drawing call as an Op in a DrawList, together with the
 * paths, styles, texts and pictures the ops point to by index. It then passes the call on to the
 * base, so the frame is also drawn on a real surface. record paints one view tree through it.
 * recordFrames paints several, keeping every picture in the first frame's table and carrying the
 * bitmap-to-index map from frame to frame, so each bitmap is stored once. writePictures saves
 * those pixels as PNGs named by index.
 */
#include "DrawListRecorder.h"

#include <pango/pango.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "kit/foundation/Bitmap.h"
#include "kit/render/FontSystem.h"
#include "kit/render/Painter.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"

namespace bench {
namespace {

// Folds an extra factor into alpha; for example, a factor of 0.5 on a colour with a = 0.8 records
// 0.4.
Rgba rgba(const kit::Color& c, double alpha = 1) { return {c.r, c.g, c.b, c.a * alpha}; }

// Only the three truncating modes map to Pango ellipsizing; every other mode, CharWrap included,
// gives PANGO_ELLIPSIZE_NONE.
int ellipsize(kit::LineBreakMode mode) {
    switch (mode) {
    case kit::LineBreakMode::TruncatingHead: return PANGO_ELLIPSIZE_START;
    case kit::LineBreakMode::TruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    case kit::LineBreakMode::TruncatingTail: return PANGO_ELLIPSIZE_END;
    default: return PANGO_ELLIPSIZE_NONE;
    }
}

std::vector<double> rect(const kit::Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

// Pictures go to pictureTable when one is given, otherwise to out itself. Both are held by
// reference and must outlive the recorder.
DrawListRecorder::DrawListRecorder(const kit::Surface& surface, DrawList& out, DrawList* pictureTable)
    : CairoCanvas(surface), out_(out), table_(pictureTable ? *pictureTable : out) {}

void DrawListRecorder::add(int kind, std::vector<double> v, int index) {
    out_.ops.push_back(Op{kind, std::move(v), index});
}

// Appends the path with a default style, so paths and styles stay the same length and one index
// finds both; shadow shapes get a style slot too. An Arc with radius 0 or less is dropped, because
// continue skips the push. Returns the new index.
int DrawListRecorder::addPath(const kit::Path& path) {
    std::vector<PathStep> steps;
    for (const auto& e : path.elements()) {
        PathStep s;
        switch (e.op) {
        case kit::Path::Op::MoveTo: s = {PathStep::Move, {e.p.x, e.p.y}}; break;
        case kit::Path::Op::LineTo: s = {PathStep::Line, {e.p.x, e.p.y}}; break;
        case kit::Path::Op::CurveTo: s = {PathStep::Curve, {e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.p.x, e.p.y}}; break;
        case kit::Path::Op::QuadTo: s = {PathStep::Quad, {e.c1.x, e.c1.y, e.p.x, e.p.y}}; break;
        case kit::Path::Op::Arc:
            if (e.radius <= 0) continue;
            s = {e.clockwise ? PathStep::ArcCw : PathStep::ArcCcw, {e.p.x, e.p.y, e.radius, e.startAngle, e.endAngle}};
            break;
        case kit::Path::Op::Close: s = {PathStep::Close, {}}; break;
        }
        steps.push_back(s);
    }
    out_.paths.push_back(std::move(steps));
    out_.styles.emplace_back();
    return static_cast<int>(out_.paths.size()) - 1;
}

void DrawListRecorder::save() {
    // Each override records before forwarding, so the ops keep the order of the calls.
    add(Op::Save, {});
    CairoCanvas::save();
}

void DrawListRecorder::restore() {
    add(Op::Restore, {});
    CairoCanvas::restore();
}

void DrawListRecorder::translate(double dx, double dy) {
    // A translation is recorded as a full matrix: (dx, dy) becomes [1, 0, 0, 1, dx, dy].
    add(Op::Transform, {1, 0, 0, 1, dx, dy});
    CairoCanvas::translate(dx, dy);
}

void DrawListRecorder::concat(const kit::AffineTransform& t) {
    // An identity transform is not recorded, though the base still receives it.
    if (!t.isIdentity()) add(Op::Transform, {t.a, t.b, t.c, t.d, t.tx, t.ty});
    CairoCanvas::concat(t);
}

void DrawListRecorder::beginGroup(double alpha) {
    add(Op::BeginGroup, {alpha});
    CairoCanvas::beginGroup(alpha);
}

void DrawListRecorder::endGroup() {
    add(Op::EndGroup, {});
    CairoCanvas::endGroup();
}

// Plain rectangles go through the rounded form with radius 0 and are recorded with a zero radius;
// fillRect does the same.
void DrawListRecorder::clipRect(const kit::Rect& r) { clipRoundedRect(r, 0); }

void DrawListRecorder::clipRoundedRect(const kit::Rect& r, double radius) {
    auto v = rect(r);
    v.push_back(radius);
    add(Op::Clip, std::move(v));
    CairoCanvas::clipRoundedRect(r, radius);
}

void DrawListRecorder::fillRect(const kit::Rect& r, const kit::Color& c) { fillRoundedRect(r, 0, c); }

void DrawListRecorder::fillRoundedRect(const kit::Rect& r, double radius, const kit::Color& c) {
    // Fully transparent or empty shapes are drawn but not recorded; strokes also need a positive
    // line width.
    if (c.a > 0 && !r.isEmpty()) add(Op::Fill, {r.x(), r.y(), r.width(), r.height(), radius, c.r, c.g, c.b, c.a});
    CairoCanvas::fillRoundedRect(r, radius, c);
}

void DrawListRecorder::strokeRoundedRect(const kit::Rect& r, double radius, double lineWidth, const kit::Color& c) {
    if (c.a > 0 && lineWidth > 0 && !r.isEmpty())
        add(Op::Stroke, {r.x(), r.y(), r.width(), r.height(), radius, lineWidth, c.r, c.g, c.b, c.a});
    CairoCanvas::strokeRoundedRect(r, radius, lineWidth, c);
}

void DrawListRecorder::drawPath(const kit::Path& path, const kit::ShapeStyle& style) {
    if (!path.isEmpty()) {
        const int index = addPath(path);
        PathStyle& s = out_.styles[static_cast<std::size_t>(index)];
        // Fill and stroke are on only when a colour with alpha above 0 is given, and for stroke a
        // positive width; the remaining fields are copied as they are.
        s.fill = style.fill && style.fill->a > 0;
        if (s.fill) s.fillColor = rgba(*style.fill);
        s.stroke = style.stroke && style.stroke->a > 0 && style.lineWidth > 0;
        if (s.stroke) s.strokeColor = rgba(*style.stroke);
        s.lineWidth = style.lineWidth;
        s.dash = style.dash;
        s.dashPhase = style.dashPhase;
        s.evenOdd = style.evenOdd;
        // Any join other than Round or Bevel maps to a miter join, and any cap other than Round or
        // Square maps to a butt cap.
        s.join = style.lineJoin == kit::LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                 : style.lineJoin == kit::LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER;
        s.cap = style.lineCap == kit::LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                : style.lineCap == kit::LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT;
        add(Op::Path, {}, index);
    }
    CairoCanvas::drawPath(path, style);
}

void DrawListRecorder::drawShadow(const kit::Path& shape, const kit::Shadow& shadow) {
    // Opacity is clamped to [0, 1] and multiplied into the colour's alpha; for example, opacity
    // 1.5 with a = 0.4 gives 0.4. The shape's path is added only when the shadow is recorded.
    const double alpha = std::clamp(shadow.opacity, 0.0, 1.0) * shadow.color.a;
    if (!shape.isEmpty() && alpha > 0)
        add(Op::Shadow,
            {shadow.color.r, shadow.color.g, shadow.color.b, alpha, shadow.offset.width, shadow.offset.height,
             shadow.radius},
            addPath(shape));
    CairoCanvas::drawShadow(shape, shadow);
}

void DrawListRecorder::drawImage(const kit::Image& image, const kit::Rect& bounds, kit::ContentMode mode) {
    const kit::Rect r = kit::contentRect(mode, image.size(), bounds);
    if (auto bitmap = image.bitmap(); bitmap && !image.size().isEmpty() && !r.isEmpty()) {
        // known_ maps each bitmap's address to its picture index. emplace leaves an existing entry
        // alone, so a bitmap drawn again reuses its index and its pixels are copied once. The op
        // keeps the rectangle the content mode places the image in, not bounds.
        auto [it, isNew] = known_.emplace(bitmap.get(), static_cast<int>(table_.pictures.size()));
        if (isNew) {
            Picture p;
            p.width = bitmap->width;
            p.height = bitmap->height;
            p.argb = bitmap->argb;
            if (auto url = urls_.find(bitmap.get()); url != urls_.end()) p.url = url->second;
            table_.pictures.push_back(std::move(p));
        }
        add(Op::Image, rect(r), it->second);
    }
    CairoCanvas::drawImage(image, bounds, mode);
}

void DrawListRecorder::drawText(const kit::AttributedString& text, const kit::TextStyle& style, const kit::Rect& r) {
    if (!text.empty()) {
        // Families are resolved through FontSystem before storing, and runs keep the byte ranges
        // the attributed string gives.
        const kit::TextStyle resolved = text.resolvedStyle(style);
        kit::FontSystem& fonts = kit::FontSystem::shared();
        Text t;
        t.text = text.text();
        t.family = fonts.resolveFamily(resolved.font.family);
        t.size = resolved.font.size;
        t.bold = resolved.font.isBold;
        for (const auto& run : text.runs(resolved))
            t.runs.push_back({run.byteStart, run.byteEnd, fonts.resolveFamily(run.font.family), run.font.size,
                              run.font.isBold, rgba(run.color), run.underline, run.strikethrough});
        switch (resolved.alignment) {
        case kit::TextAlignment::Center: t.alignment = 1; break;
        case kit::TextAlignment::Right: t.alignment = 2; break;
        case kit::TextAlignment::Justified: t.alignment = 3; break;
        default: t.alignment = 0; break;
        }
        t.charWrap = resolved.lineBreakMode == kit::LineBreakMode::CharWrap;
        t.lines = resolved.numberOfLines;
        t.ellipsize = ellipsize(resolved.lineBreakMode);
        // A zero or negative width is stored as 0, which means no wrapping.
        t.width = r.width() > 0 ? r.width() : 0;
        t.lineSpacing = resolved.lineSpacing;
        t.kerning = resolved.kerning;
        t.x = r.x();
        t.y = r.y();
        out_.texts.push_back(std::move(t));
        add(Op::Draw, {}, static_cast<int>(out_.texts.size()) - 1);
    }
    CairoCanvas::drawText(text, style, r);
}

void DrawListRecorder::beginContentShadow(const kit::Rect& area) {
    add(Op::BeginContentShadow, rect(area));
    CairoCanvas::beginContentShadow(area);
}

void DrawListRecorder::endContentShadow(const kit::Shadow& shadow) {
    add(Op::EndContentShadow,
        {shadow.color.r, shadow.color.g, shadow.color.b, std::clamp(shadow.opacity, 0.0, 1.0) * shadow.color.a,
         shadow.offset.width, shadow.offset.height, shadow.radius});
    CairoCanvas::endContentShadow(shadow);
}

namespace {

// Pictures that image views downloaded, by their pixels.
std::map<const void*, std::string> addresses(kit::View& root) {
    std::map<const void*, std::string> urls;
    // std::function lets the lambda call itself over the whole tree. A bitmap shown by two image
    // views keeps the first URL found.
    std::function<void(kit::View&)> collect = [&](kit::View& v) {
        if (auto* iv = dynamic_cast<kit::ImageView*>(&v); iv && !iv->imageURL().empty() && iv->image())
            if (auto bitmap = iv->image()->bitmap()) urls.emplace(bitmap.get(), iv->imageURL());
        for (const auto& s : v.subviews()) collect(*s);
    };
    collect(root);
    return urls;
}

DrawList emptyList(kit::View& root, double scale) {
    DrawList list;
    list.width = root.bounds().width();
    list.height = root.bounds().height();
    list.scale = scale;
    return list;
}

// The pixel size rounds up; for example, 100.25 points at scale 2 is 200.5, giving 201 pixels.
kit::Surface surfaceFor(const DrawList& list) {
    return kit::Surface(static_cast<int>(std::ceil(list.width * list.scale)),
                        static_cast<int>(std::ceil(list.height * list.scale)), list.scale);
}

}  // namespace

DrawList record(kit::View& root, double scale, kit::Surface* drawn) {
    // Lays out first, so the bounds read for the list's size are final.
    root.layoutIfNeeded();
    DrawList list = emptyList(root, scale);
    kit::Surface surface = surfaceFor(list);
    {
        // The recorder lives in this block, so it is gone before the surface is copied to drawn.
        DrawListRecorder recorder(surface, list);
        recorder.setAddresses(addresses(root));
        kit::Painter::paintRoot(root, recorder);
    }
    if (drawn) *drawn = surface;
    return list;
}

std::vector<DrawList> recordFrames(kit::View& root, double scale, int count, const std::function<void(int)>& step) {
    std::vector<DrawList> frames;
    // A negative count reserves nothing and records no frames.
    frames.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::map<const void*, int> known;
    for (int i = 0; i < count; ++i) {
        // step(i) changes the scene before frame i is laid out and recorded.
        if (step) step(i);
        root.layoutIfNeeded();
        frames.push_back(emptyList(root, scale));
        kit::Surface surface = surfaceFor(frames.back());
        // Every frame stores its pictures in frames.front(), so the other frames' picture lists
        // stay empty; for frame 0 the table and out are the same list.
        DrawListRecorder recorder(surface, frames.back(), &frames.front());
        recorder.setAddresses(addresses(root));
        recorder.setKnownPictures(known);
        kit::Painter::paintRoot(root, recorder);
        // The map is carried to the next frame so bitmaps already stored keep their indices.
        known = recorder.knownPictures();
    }
    return frames;
}

// Writes picture i to <folder>/picture-<i>.png and stores that name in file, so the name matches
// the index ops use. Stops with false at the first failed write, leaving later pictures as they
// were.
bool writePictures(DrawList& list, const std::string& folder) {
    for (std::size_t i = 0; i < list.pictures.size(); ++i) {
        Picture& p = list.pictures[i];
        kit::Surface s(p.width, p.height);
        s.flush();
        // Copies row by row, width * 4 bytes each, because the surface's row stride may differ
        // from the packed pixel rows.
        for (int y = 0; y < p.height; ++y)
            std::memcpy(s.row(y), p.argb.data() + static_cast<std::size_t>(y) * p.width, static_cast<std::size_t>(p.width) * 4);
        s.markDirty();
        p.file = folder + "/picture-" + std::to_string(i) + ".png";
        if (cairo_surface_write_to_png(s.get(), p.file.c_str()) != CAIRO_STATUS_SUCCESS) return false;
    }
    return true;
}

}  // namespace bench
