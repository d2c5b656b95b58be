#pragma once
#include <optional>

#include "kit/ui/AttributedString.h"
#include "kit/ui/View.h"

namespace kit {

// A read-only text: plain with one font and colour, or attributed. The
// text is drawn centred vertically in the bounds (as UILabel does).
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    std::string className() const override { return "Label"; }
    std::string accessibleText() const override { return text(); }

    // Setting the text drops the attributed text; setting an attributed
    // text makes text() its plain characters.
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(const AttributedString& text);
    void clearAttributedText();

    Font font = Font::system(17);
    Color textColor = Color::black();
    TextAlignment textAlignment = TextAlignment::Left;
    int numberOfLines = 1;  // 0 = any number
    LineBreakMode lineBreakMode = LineBreakMode::TruncatingTail;
    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0;  // 0 = no lower bound
    bool highlighted = false;
    Color highlightedTextColor = Color::white();
    bool enabled = true;  // disabled text draws grey

    // What is drawn: the attributed text, or the plain text as one run.
    AttributedString displayText() const;
    TextStyle textStyle() const;
    // Font scale used when drawing in the current bounds (1 unless
    // adjustsFontSizeToFitWidth shrinks a one-line text that is too wide).
    double fontScale() const;
    // Size of the text laid out in `size.width` (unbounded when 0).
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const { return sizeThatFits({0, 0}); }
    // Where the text is drawn: the bounds' width, vertically centred.
    Rect textRect() const;

    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    // What draw() paints: the text (fonts scaled by fontScale()), the style
    // limited to the lines that fit the height, and the rect.
    void layoutForDrawing(AttributedString& text, TextStyle& style, Rect& rect) const;

    std::string text_;
    std::optional<AttributedString> attributed_;
};

}  // namespace kit
