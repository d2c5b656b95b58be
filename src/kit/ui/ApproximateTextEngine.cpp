#include "kit/ui/ApproximateTextEngine.h"

#include <algorithm>
#include <vector>

#include "kit/ui/Utf8.h"

namespace kit {

double ApproximateTextEngine::advance(char32_t ch, double fontSize) {
    if (ch == U'\n' || ch == U'\r') return 0;
    return utf8::isWide(ch) ? fontSize : 0.55 * fontSize;
}

Size ApproximateTextEngine::measure(const AttributedString& text, const TextStyle& base, double maxWidth) {
    if (text.empty()) return {0, 0};
    TextStyle style = text.resolvedStyle(base);
    struct Glyph {
        char32_t ch;
        double width;
    };
    std::vector<Glyph> glyphs;
    double maxSize = 0;
    for (const auto& run : text.runs(style)) {
        std::string part = text.text().substr(run.byteStart, run.byteEnd - run.byteStart);
        for (char32_t ch : utf8::decode(part)) glyphs.push_back({ch, advance(ch, run.font.size) + style.kerning});
        maxSize = std::max(maxSize, run.font.size);
    }
    const bool wrapWords = style.lineBreakMode != LineBreakMode::CharWrap;
    const bool bounded = maxWidth > 0;
    // Lay out lines as widths.
    std::vector<double> lines;
    double cur = 0;
    std::size_t lineStart = 0;
    std::size_t lastBreak = 0;  // index after a break opportunity within the line (0: none)
    bool hasBreak = false;
    std::size_t i = 0;
    while (i < glyphs.size()) {
        const Glyph& g = glyphs[i];
        if (g.ch == U'\n') {
            lines.push_back(cur);
            cur = 0;
            lineStart = i + 1;
            hasBreak = false;
            ++i;
            continue;
        }
        // Only multi-line text wraps; one line is cut or truncated instead.
        bool wraps = bounded && style.numberOfLines != 1;
        if (wraps && cur > 0 && cur + g.width > maxWidth + 1e-9 && g.ch != U' ') {
            if (wrapWords && hasBreak && lastBreak > lineStart && !utf8::isWide(g.ch) &&
                !utf8::isWide(glyphs[i - 1].ch)) {
                // Move the unfinished word to the next line.
                double w = 0;
                for (std::size_t k = lineStart; k < lastBreak; ++k) w += glyphs[k].width;
                lines.push_back(w);
                i = lastBreak;
            } else {
                lines.push_back(cur);
            }
            cur = 0;
            lineStart = i;
            hasBreak = false;
            continue;
        }
        cur += g.width;
        if (g.ch == U' ' || utf8::isWide(g.ch)) {
            hasBreak = true;
            lastBreak = i + 1;
        }
        ++i;
    }
    lines.push_back(cur);
    std::size_t n = lines.size();
    if (style.numberOfLines > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(style.numberOfLines));
    double width = 0;
    for (std::size_t k = 0; k < n; ++k) width = std::max(width, lines[k]);
    if (bounded) width = std::min(width, maxWidth);
    double lineHeight = 1.2 * maxSize;
    double height = n * lineHeight + (n > 1 ? (n - 1) * style.lineSpacing : 0);
    return {width, height};
}

}  // namespace kit
