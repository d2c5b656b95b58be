#include "kit/ui/AttributedString.h"

#include <algorithm>
#include <set>

#include "kit/ui/Utf8.h"

namespace kit {

AttributedString::AttributedString(std::string text, const TextAttributes& whole) : text_(std::move(text)) {
    addAttributes(0, length(), whole);
}

std::size_t AttributedString::length() const { return utf8::length(text_); }

void AttributedString::addAttributes(std::size_t location, std::size_t len, const TextAttributes& attrs) {
    std::size_t total = length();
    if (location >= total || len == 0) return;
    len = std::min(len, total - location);
    spans_.push_back({{location, len}, attrs});
}

void AttributedString::addColor(std::size_t location, std::size_t len, const Color& c) {
    TextAttributes a;
    a.color = c;
    addAttributes(location, len, a);
}

void AttributedString::addFont(std::size_t location, std::size_t len, const Font& f) {
    TextAttributes a;
    a.font = f;
    addAttributes(location, len, a);
}

void AttributedString::addUnderline(std::size_t location, std::size_t len, bool on) {
    TextAttributes a;
    a.underline = on;
    addAttributes(location, len, a);
}

void AttributedString::addStrikethrough(std::size_t location, std::size_t len, bool on) {
    TextAttributes a;
    a.strikethrough = on;
    addAttributes(location, len, a);
}

std::optional<std::size_t> AttributedString::find(const std::string& needle) const {
    auto pos = text_.find(needle);
    if (pos == std::string::npos) return std::nullopt;
    return utf8::length(text_.substr(0, pos));
}

TextStyle AttributedString::resolvedStyle(const TextStyle& base) const {
    TextStyle s = base;
    if (lineSpacing) s.lineSpacing = *lineSpacing;
    if (kerning) s.kerning = *kerning;
    if (alignment) s.alignment = *alignment;
    if (lineBreakMode) s.lineBreakMode = *lineBreakMode;
    return s;
}

std::vector<AttributedString::Run> AttributedString::runs(const TextStyle& style) const {
    std::vector<Run> out;
    if (text_.empty()) return out;
    auto offs = utf8::offsets(text_);
    std::size_t n = offs.size() - 1;
    std::set<std::size_t> cuts{0, n};
    for (const auto& sp : spans_) {
        cuts.insert(std::min(sp.range.location, n));
        cuts.insert(std::min(sp.range.location + sp.range.length, n));
    }
    std::vector<std::size_t> c(cuts.begin(), cuts.end());
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
        std::size_t a = c[k], b = c[k + 1];
        if (a == b) continue;
        Run r;
        r.charStart = a;
        r.charEnd = b;
        r.byteStart = offs[a];
        r.byteEnd = offs[b];
        r.font = style.font;
        r.color = style.color;
        for (const auto& sp : spans_) {
            if (sp.range.location <= a && sp.range.location + sp.range.length >= b) {
                if (sp.attributes.color) r.color = *sp.attributes.color;
                if (sp.attributes.font) r.font = *sp.attributes.font;
                if (sp.attributes.underline) r.underline = *sp.attributes.underline;
                if (sp.attributes.strikethrough) r.strikethrough = *sp.attributes.strikethrough;
            }
        }
        if (!out.empty()) {
            Run& last = out.back();
            if (last.font == r.font && last.color == r.color && last.underline == r.underline &&
                last.strikethrough == r.strikethrough) {
                last.charEnd = r.charEnd;
                last.byteEnd = r.byteEnd;
                continue;
            }
        }
        out.push_back(r);
    }
    return out;
}

AttributedString AttributedString::scaledFonts(double factor) const {
    AttributedString copy = *this;
    for (auto& sp : copy.spans_)
        if (sp.attributes.font) sp.attributes.font = sp.attributes.font->withSize(sp.attributes.font->size * factor);
    return copy;
}

double AttributedString::maxFontSize(const TextStyle& style) const {
    auto rs = runs(style);
    if (rs.empty()) return style.font.size;
    double m = 0;
    for (const auto& r : rs) m = std::max(m, r.font.size);
    return m;
}

std::size_t AttributedString::byteOffset(const std::string& text, std::size_t index) {
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < index) {
        utf8::next(text, i);
        ++n;
    }
    return i;
}

}  // namespace kit
