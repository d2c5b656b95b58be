#pragma once
#include <pango/pangocairo.h>

#include <memory>
#include <optional>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Geometry.h"

namespace kit {

// Text laid out by Pango in the shared context (FontSystem), in points.
// Drawing and measuring both use these objects, so the size a label
// measures is the size its text is drawn at.
//
// Lines wrap at words and, where a word does not fit, between characters.
// Beyond style.numberOfLines the text is cut: truncating modes put an
// ellipsis on the last shown line, the other modes drop the lines.
class TextLayout {
public:
    // `width` <= 0 lays the text out without a width limit.
    TextLayout(const AttributedString& text, const TextStyle& style, double width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Size of the shown lines (line spacing between lines, none after the
    // last); {0, 0} for an empty text.
    Size size() const { return size_; }
    int lineCount() const { return shownLines_; }
    double width() const { return width_; }

    // Draws with the layout's top left at `origin` (user space of cr).
    void draw(cairo_t* cr, Point origin) const;
    // Where draw() may put ink, relative to `origin`: every laid-out line's
    // inked and logical boxes (glyphs may reach past their line's box).
    // Measured on first use (a window's frame signature asks; drawing
    // does not).
    Rect inkBounds() const;

    PangoLayout* pangoLayout() const { return layout_; }

private:
    void build(const AttributedString& text, const TextStyle& style);
    void addTrailingKerning(double kerning);

    PangoLayout* layout_ = nullptr;
    double width_ = 0;
    Size size_;
    mutable std::optional<Rect> ink_;
    int shownLines_ = 0;
    bool clipToShown_ = false;  // more lines laid out than shown
};

}  // namespace kit
