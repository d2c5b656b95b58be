#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"

namespace kit {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode {
    WordWrap,          // wrap at word boundaries (CJK text wraps between characters)
    CharWrap,          // wrap at any character
    Clip,              // cut off at the edge
    TruncatingHead,    // "…xyz" on the last line
    TruncatingTail,    // "abc…"
    TruncatingMiddle,  // "ab…yz"
};

// Everything a label (or text field, button title, cell label) puts around
// a text: the defaults that runs without their own font or colour take, and
// the paragraph settings. numberOfLines 0 means as many as needed.
struct TextStyle {
    Font font = Font::system(17);
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::TruncatingTail;
    int numberOfLines = 1;
    double lineSpacing = 0;  // extra points between lines
    double kerning = 0;      // extra points after every character
    bool operator==(const TextStyle&) const = default;
};

// Attributes of one stretch of text. Unset fields fall back to the
// TextStyle of whoever shows the text.
struct TextAttributes {
    std::optional<Color> color;
    std::optional<Font> font;
    std::optional<bool> underline;
    std::optional<bool> strikethrough;
    bool operator==(const TextAttributes&) const = default;
};

// A UTF-8 text with styled ranges.
//
// Ranges are counted in CHARACTERS (Unicode code points), as the screens
// count them ("the range from the length of genre_name + 3, length 4"); a
// range reaching past the end of the text is cut at the end, a range that
// starts past it is ignored. Later ranges override earlier ones for the
// attributes they set. Paragraph settings, when set, override those of the
// TextStyle the text is shown with.
class AttributedString {
public:
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };
    struct Span {
        Range range;
        TextAttributes attributes;
        bool operator==(const Span&) const = default;
    };
    // A maximal stretch with one set of resolved attributes. Byte offsets
    // index the UTF-8 text (what Pango wants), char offsets count code points.
    struct Run {
        std::size_t byteStart = 0, byteEnd = 0;
        std::size_t charStart = 0, charEnd = 0;
        Font font;
        Color color;
        bool underline = false;
        bool strikethrough = false;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text) : text_(std::move(text)) {}
    AttributedString(std::string text, const TextAttributes& whole);

    const std::string& text() const { return text_; }
    std::size_t length() const;  // characters
    bool empty() const { return text_.empty(); }

    void addAttributes(std::size_t location, std::size_t length, const TextAttributes& attrs);
    void addColor(std::size_t location, std::size_t length, const Color& c);
    void addFont(std::size_t location, std::size_t length, const Font& f);
    void addUnderline(std::size_t location, std::size_t length, bool on = true);
    void addStrikethrough(std::size_t location, std::size_t length, bool on = true);
    const std::vector<Span>& spans() const { return spans_; }

    // Character index of the first occurrence of `needle`, if any.
    std::optional<std::size_t> find(const std::string& needle) const;

    // Paragraph settings.
    std::optional<double> lineSpacing;
    std::optional<double> kerning;
    std::optional<TextAlignment> alignment;
    std::optional<LineBreakMode> lineBreakMode;

    // `base` with the paragraph settings that this text sets.
    TextStyle resolvedStyle(const TextStyle& base) const;
    // Consecutive runs covering the whole text (none for an empty text).
    std::vector<Run> runs(const TextStyle& style) const;
    // A copy with the fonts of its ranges scaled by `factor` (scale the
    // style's font along with it).
    AttributedString scaledFonts(double factor) const;
    // Largest font size of the runs (the style's for an empty text).
    double maxFontSize(const TextStyle& style) const;

    // Byte offset of character `index` in `text` (text.size() past the end).
    static std::size_t byteOffset(const std::string& text, std::size_t index);

    bool operator==(const AttributedString&) const = default;

private:
    std::string text_;
    std::vector<Span> spans_;
};

}  // namespace kit
