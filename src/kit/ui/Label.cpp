#include "kit/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/TextEngine.h"

namespace kit {

Label::Label() { userInteractionEnabled = false; }

Label::Label(const Rect& frame) : View(frame) { userInteractionEnabled = false; }

void Label::setText(const std::string& text) {
    text_ = text;
    attributed_.reset();
}

void Label::setAttributedText(const AttributedString& text) {
    attributed_ = text;
    text_ = text.text();
}

void Label::clearAttributedText() { attributed_.reset(); }

AttributedString Label::displayText() const { return attributed_ ? *attributed_ : AttributedString(text_); }

TextStyle Label::textStyle() const {
    TextStyle s;
    s.font = font;
    s.color = !enabled ? Color::fromWhite(0.56) : highlighted ? highlightedTextColor : textColor;
    s.alignment = textAlignment == TextAlignment::Natural ? TextAlignment::Left : textAlignment;
    s.numberOfLines = numberOfLines;
    s.lineBreakMode = lineBreakMode;
    return s;
}

double Label::fontScale() const {
    if (!adjustsFontSizeToFitWidth || numberOfLines != 1 || text_.empty()) return 1.0;
    double avail = bounds().width();
    double w = textEngine().measure(displayText(), textStyle(), 0).width;
    if (w <= avail || w <= 0) return 1.0;
    double s = avail / w;
    if (minimumScaleFactor > 0) s = std::max(s, minimumScaleFactor);
    return s;
}

Size Label::sizeThatFits(Size size) const {
    if (text_.empty()) return {0, 0};
    double maxWidth = numberOfLines == 1 ? 0 : size.width;
    Size s = textEngine().measure(displayText(), textStyle(), maxWidth);
    return {std::ceil(s.width), std::ceil(s.height)};
}

void Label::layoutForDrawing(AttributedString& text, TextStyle& style, Rect& rect) const {
    double scale = fontScale();
    text = displayText();
    style = textStyle();
    if (scale != 1.0) {
        text = text.scaledFonts(scale);
        style.font = style.font.withSize(style.font.size * scale);
    }
    const Rect b = bounds();
    auto& engine = textEngine();
    Size sz = engine.measure(text, style, b.width());
    if (sz.height > b.height() + 0.5 && style.numberOfLines != 1) {
        // Show the lines that fit the height, the last one truncated.
        int limit = style.numberOfLines;
        int fit = 1;
        for (int k = 2; limit == 0 || k <= limit; ++k) {
            TextStyle t = style;
            t.numberOfLines = k;
            Size s = engine.measure(text, t, b.width());
            if (s.height > b.height() + 0.5) break;
            fit = k;
            // All lines shown already: stop.
            TextStyle more = style;
            more.numberOfLines = k + 1;
            if (engine.measure(text, more, b.width()).height <= s.height + 1e-6) break;
        }
        style.numberOfLines = fit;
        sz = engine.measure(text, style, b.width());
    }
    rect = {b.x(), b.y() + (b.height() - sz.height) / 2, b.width(), sz.height};
}

Rect Label::textRect() const {
    AttributedString text;
    TextStyle style;
    Rect rect;
    layoutForDrawing(text, style, rect);
    return rect;
}

void Label::draw(Canvas& canvas, const Rect& dirty) {
    if (text_.empty()) return;
    AttributedString text;
    TextStyle style;
    Rect rect;
    layoutForDrawing(text, style, rect);
    canvas.drawText(text, style, rect);
}

}  // namespace kit
