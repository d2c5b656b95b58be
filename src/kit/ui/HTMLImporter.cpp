#include "kit/ui/HTMLImporter.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "kit/foundation/Text.h"
#include "kit/ui/Color.h"

namespace kit {

namespace {

// What an element passes on to its content.
struct Style {
    double size = 16;
    bool bold = false;
    std::optional<Color> color;
    bool underline = false;
    bool strike = false;
    bool pre = false;
};

// Elements whose content is never shown.
bool isHidden(std::string_view name)
{
    static constexpr std::array<std::string_view, 27> names = {
        "head",   "script", "style",  "title",  "template", "noscript", "iframe", "frame",  "frameset",
        "object", "embed",  "applet", "img",    "svg",      "math",     "video",  "audio",  "canvas",
        "map",    "input",  "select", "textarea", "button", "option",   "link",   "meta",   "base"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that stand on lines of their own.
bool isBlock(std::string_view name)
{
    static constexpr std::array<std::string_view, 33> names = {
        "address", "article", "aside",  "blockquote", "center", "dd",     "details", "dialog", "div",
        "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",    "h1",     "h2",
        "h3",      "h4",      "h5",     "h6",         "header", "hr",     "li",      "main",   "nav",
        "ol",      "p",       "pre",    "section",    "table",  "tr"};
    return std::find(names.begin(), names.end(), name) != names.end() || name == "ul" || name == "caption" ||
           name == "summary" || name == "tbody" || name == "thead" || name == "tfoot";
}

// Blocks that a browser sets apart from their neighbours by a margin: here
// an empty line.
bool isParagraph(std::string_view name)
{
    return name == "p" || name == "blockquote" || name == "pre" || name == "table" || name == "dl" ||
           name == "hr" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6');
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n\f");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n\f");
    return s.substr(first, last - first + 1);
}

std::optional<std::string> attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// A number at the start of `s` ("12px" -> 12); none when there is none.
std::optional<double> leadingNumber(const std::string& s)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Color> parseColor(std::string value)
{
    value = lower(trim(value));
    if (value.empty())
        return std::nullopt;
    if (value[0] == '#') {
        std::string hex = value.substr(1);
        if (hex.size() == 3)
            hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            return std::nullopt;
        return Color::fromHex(static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
    }
    if (value.rfind("rgb", 0) == 0) {
        const auto open = value.find('('), close = value.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return std::nullopt;
        const auto parts = split(value.substr(open + 1, close - open - 1), ",");
        if (parts.size() < 3)
            return std::nullopt;
        double c[3];
        for (int i = 0; i < 3; ++i) {
            auto v = leadingNumber(trim(parts[static_cast<std::size_t>(i)]));
            if (!v)
                return std::nullopt;
            c[i] = std::clamp(parts[static_cast<std::size_t>(i)].find('%') != std::string::npos ? *v / 100 : *v / 255,
                              0.0, 1.0);
        }
        return Color{c[0], c[1], c[2], 1};
    }
    static const std::pair<std::string_view, std::uint32_t> named[] = {
        {"black", 0x000000},  {"white", 0xffffff}, {"red", 0xff0000},    {"green", 0x008000}, {"blue", 0x0000ff},
        {"yellow", 0xffff00}, {"orange", 0xffa500}, {"purple", 0x800080}, {"gray", 0x808080},  {"grey", 0x808080},
        {"silver", 0xc0c0c0}, {"maroon", 0x800000}, {"navy", 0x000080},   {"teal", 0x008080},  {"olive", 0x808000},
        {"lime", 0x00ff00},   {"aqua", 0x00ffff},  {"fuchsia", 0xff00ff}, {"pink", 0xffc0cb},  {"brown", 0xa52a2a}};
    for (const auto& [name, rgb] : named)
        if (value == name)
            return Color::fromHex(rgb);
    return std::nullopt;
}

// A CSS font size relative to the parent's size and the default size.
std::optional<double> parseFontSize(const std::string& value, double parent, double base)
{
    const std::string v = lower(trim(value));
    const auto n = leadingNumber(v);
    if (!n)
        return std::nullopt;
    if (v.find("px") != std::string::npos)
        return *n * base / 16;
    if (v.find("pt") != std::string::npos)
        return *n * base / 12;
    if (v.find("em") != std::string::npos)
        return *n * parent;
    if (v.find('%') != std::string::npos)
        return *n / 100 * parent;
    return std::nullopt;
}

double clampSize(double size) { return std::clamp(size, 4.0, 96.0); }

// Applies the element's own presentation to the style it passes on.
// Returns false when the element is not shown at all (display: none).
bool applyElement(xmlNode* node, std::string_view name, Style& s, double base)
{
    static const double headings[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    if (name == "b" || name == "strong" || name == "th" || name == "dt")
        s.bold = true;
    else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
        s.bold = true;
        s.size = base * headings[name[1] - '1'];
    } else if (name == "big")
        s.size *= 1.2;
    else if (name == "small" || name == "sub" || name == "sup")
        s.size *= 0.83;
    else if (name == "u" || name == "ins")
        s.underline = true;
    else if (name == "s" || name == "strike" || name == "del")
        s.strike = true;
    else if (name == "pre")
        s.pre = true;
    else if (name == "a" && attribute(node, "href")) {
        s.underline = true;
        s.color = Color::systemBlue();
    } else if (name == "font") {
        if (auto c = attribute(node, "color"))
            if (auto color = parseColor(*c))
                s.color = color;
        if (auto sz = attribute(node, "size")) {
            static const double sizes[] = {10, 13, 16, 18, 24, 32, 48};  // px of <font size> 1..7
            const std::string t = trim(*sz);
            if (auto n = leadingNumber(t)) {
                long level = std::lround(*n);
                if (!t.empty() && (t[0] == '+' || t[0] == '-'))
                    level += 3;
                level = std::clamp(level, 1L, 7L);
                s.size = base * sizes[level - 1] / 16;
            }
        }
    }

    if (auto style = attribute(node, "style")) {
        for (const std::string& declaration : split(*style, ";")) {
            const auto colon = declaration.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string property = lower(trim(declaration.substr(0, colon)));
            std::string value = lower(trim(declaration.substr(colon + 1)));
            if (auto bang = value.find('!'); bang != std::string::npos)
                value = trim(value.substr(0, bang));
            if (property == "display" && value == "none")
                return false;
            if (property == "color") {
                if (auto c = parseColor(value))
                    s.color = c;
            } else if (property == "font-weight") {
                if (value == "bold" || value == "bolder")
                    s.bold = true;
                else if (value == "normal" || value == "lighter")
                    s.bold = false;
                else if (auto w = leadingNumber(value))
                    s.bold = *w >= 600;
            } else if (property == "font-size") {
                if (auto size = parseFontSize(value, s.size, base))
                    s.size = *size;
            } else if (property == "text-decoration" || property == "text-decoration-line") {
                if (value.find("none") != std::string::npos)
                    s.underline = s.strike = false;
                if (value.find("underline") != std::string::npos)
                    s.underline = true;
                if (value.find("line-through") != std::string::npos)
                    s.strike = true;
            }
        }
    }
    s.size = clampSize(s.size);
    return true;
}

// The text being written, with its styled stretches.
class Output {
public:
    explicit Output(const Font& font) : font_(font) {}

    // Text of an element's content, white space collapsed unless `pre`.
    void text(const std::string& s, const Style& style)
    {
        if (style.pre) {
            std::string t = replaceAll(s, "\r\n", "\n");
            if (needSpace_)
                t.insert(t.begin(), ' ');
            needSpace_ = false;
            write(t, style);
            return;
        }
        std::string chunk;
        for (char c : s) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                if (!chunk.empty()) {
                    write(chunk, style);
                    chunk.clear();
                }
                if (!atLineStart())
                    needSpace_ = true;
                continue;
            }
            if (needSpace_ && chunk.empty()) {
                chunk = " ";
                needSpace_ = false;
            }
            chunk += c;
        }
        if (!chunk.empty())
            write(chunk, style);
    }

    // The next text starts on a line of its own.
    void breakLine()
    {
        needSpace_ = false;
        if (!text_.empty() && text_.back() != '\n')
            write("\n", {});
    }
    // The next text starts after an empty line.
    void breakParagraph()
    {
        breakLine();
        if (!text_.empty() && !endsWith(text_, "\n\n"))
            write("\n", {});
    }
    // <br>: a line break wherever the text stands.
    void lineBreak()
    {
        needSpace_ = false;
        write("\n", {});
    }
    // Cells of a table row are kept apart by a blank.
    void separate()
    {
        if (!atLineStart())
            needSpace_ = true;
    }
    // A list item's mark, in the item's style.
    void mark(const std::string& s, const Style& style)
    {
        needSpace_ = false;
        write(s, style);
    }

    AttributedString finish()
    {
        // No empty lines or blanks at the end.
        std::size_t drop = 0;
        while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ')) {
            text_.pop_back();
            ++drop;
        }
        while (drop > 0 && !runs_.empty()) {
            const std::size_t cut = std::min(drop, runs_.back().length);
            runs_.back().length -= cut;
            drop -= cut;
            if (runs_.back().length == 0)
                runs_.pop_back();
        }
        AttributedString out(text_);
        for (const Run& r : runs_)
            out.addAttributes(r.location, r.length, r.attributes);
        return out;
    }

private:
    struct Run {
        std::size_t location = 0, length = 0;
        TextAttributes attributes;
    };

    bool atLineStart() const { return text_.empty() || text_.back() == '\n'; }

    void write(const std::string& s, const Style& style)
    {
        if (s.empty())
            return;
        const std::size_t n = utf8Length(s);
        TextAttributes a;
        a.font = Font{font_.family, style.size, style.bold};
        a.color = style.color;
        if (style.underline)
            a.underline = true;
        if (style.strike)
            a.strikethrough = true;
        text_ += s;
        if (!runs_.empty() && (runs_.back().attributes == a || runs_.size() >= HTMLImporter::kMaxRuns))
            runs_.back().length += n;
        else
            runs_.push_back({chars_, n, a});
        chars_ += n;
    }

    Font font_;
    std::string text_;
    std::size_t chars_ = 0;
    std::vector<Run> runs_;
    bool needSpace_ = false;
};

struct ListLevel {
    bool ordered = false;
    long next = 1;
};

// Walks the document without recursion: a document nested a million levels
// deep costs memory for its nodes, not stack.
AttributedString walk(xmlDoc* doc, const Font& font)
{
    const double base = font.size;
    Style root;
    root.size = base;
    Output out(font);
    std::vector<ListLevel> lists;

    struct Frame {
        xmlNode* node;
        Style style;
        bool leaving;
    };
    std::vector<Frame> frames;
    for (xmlNode* c = doc->last; c; c = c->prev)
        frames.push_back({c, root, false});

    while (!frames.empty()) {
        Frame f = frames.back();
        frames.pop_back();
        xmlNode* node = f.node;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                out.text(reinterpret_cast<const char*>(node->content), f.style);
            continue;
        }
        if (node->type != XML_ELEMENT_NODE || !node->name)
            continue;
        const std::string name = lower(reinterpret_cast<const char*>(node->name));

        if (f.leaving) {
            if (name == "ul" || name == "ol") {
                if (!lists.empty())
                    lists.pop_back();
                if (lists.empty())
                    out.breakParagraph();
                else
                    out.breakLine();
            } else if (isParagraph(name)) {
                out.breakParagraph();
            } else if (isBlock(name)) {
                out.breakLine();
            }
            continue;
        }

        if (isHidden(name))
            continue;
        Style style = f.style;
        if (!applyElement(node, name, style, base))
            continue;

        if (name == "br") {
            out.lineBreak();
            continue;
        }
        if (name == "ul" || name == "ol") {
            lists.empty() ? out.breakParagraph() : out.breakLine();
            ListLevel level;
            level.ordered = name == "ol";
            if (auto start = attribute(node, "start"))
                if (auto n = leadingNumber(*start))
                    level.next = static_cast<long>(std::clamp(*n, -1e9, 1e9));
            lists.push_back(level);
        } else if (isParagraph(name)) {
            out.breakParagraph();
        } else if (isBlock(name)) {
            out.breakLine();
        } else if (name == "td" || name == "th") {
            out.separate();
        }
        if (name == "li") {
            std::string mark(2 * (lists.empty() ? 0 : lists.size() - 1), ' ');
            if (!lists.empty() && lists.back().ordered)
                mark += std::to_string(lists.back().next++) + ". ";
            else
                mark += "• ";
            out.mark(mark, style);
        }

        frames.push_back({node, style, true});
        for (xmlNode* c = node->last; c; c = c->prev)
            frames.push_back({c, style, false});
    }
    return out.finish();
}

}  // namespace

std::optional<AttributedString> HTMLImporter::attributedString(const std::string& html, const Font& defaultFont)
{
    if (html.empty() || html.size() > kMaxBytes)
        return std::nullopt;
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });

    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT;
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
    if (!doc)
        return std::nullopt;
    AttributedString text = walk(doc, defaultFont);
    xmlFreeDoc(doc);
    return text;
}

}  // namespace kit
