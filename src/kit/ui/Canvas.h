#pragma once
#include <optional>
#include <vector>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"
#include "kit/ui/Path.h"

namespace kit {

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

// How a path is painted: filled (non-zero rule unless evenOdd), then stroked.
struct ShapeStyle {
    std::optional<Color> fill;
    std::optional<Color> stroke;
    double lineWidth = 1;
    std::vector<double> dash;  // on, off, on, ... lengths; empty = solid
    double dashPhase = 0;
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    bool evenOdd = false;
};

// A layer shadow. `opacity` 0 means no shadow.
struct Shadow {
    Color color = Color::black();
    Size offset{0, -3};
    double radius = 3;
    double opacity = 0;
    bool operator==(const Shadow&) const = default;
};

// The painter a view tree is drawn with. Coordinates are points in the
// current user space; the render layer maps points to pixels. Every state
// change (transform, clip, alpha) lasts until the matching restore().
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void concat(const AffineTransform& t) = 0;

    // Draw what follows until endGroup() into a group that is composited
    // with `alpha` (a view's alpha applies to it and its subviews as one).
    virtual void beginGroup(double alpha) = 0;
    virtual void endGroup() = 0;

    virtual void clipRect(const Rect& r) = 0;
    virtual void clipRoundedRect(const Rect& r, double radius) = 0;

    virtual void fillRect(const Rect& r, const Color& c) = 0;
    virtual void fillRoundedRect(const Rect& r, double radius, const Color& c) = 0;
    // A border drawn inside `r` (as a layer's border): the stroke runs along
    // r inset by lineWidth / 2.
    virtual void strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) = 0;
    virtual void drawPath(const Path& path, const ShapeStyle& style) = 0;
    // The shadow that `shape` casts (blurred by shadow.radius, moved by
    // shadow.offset), without the shape itself.
    virtual void drawShadow(const Path& shape, const Shadow& shadow) = 0;

    // The image placed in `bounds` by `mode` (contentRect()); not clipped.
    virtual void drawImage(const Image& image, const Rect& bounds, ContentMode mode) = 0;
    // Lays `text` out with `style` (the painter applies the text's own
    // paragraph settings over it, text.resolvedStyle(style)) in
    // rect.width, from rect's top; lines that do not fit style.numberOfLines
    // are dropped and the last shown line is truncated per lineBreakMode.
    // Alignment is within rect.width. Nothing is clipped to rect's height.
    virtual void drawText(const AttributedString& text, const TextStyle& style, const Rect& rect) = 0;
};

// A canvas that draws nothing: the base of those that only follow a
// frame's walk (which views it reaches, what it would draw).
class NullCanvas : public Canvas {
public:
    void save() override {}
    void restore() override {}
    void translate(double, double) override {}
    void concat(const AffineTransform&) override {}
    void beginGroup(double) override {}
    void endGroup() override {}
    void clipRect(const Rect&) override {}
    void clipRoundedRect(const Rect&, double) override {}
    void fillRect(const Rect&, const Color&) override {}
    void fillRoundedRect(const Rect&, double, const Color&) override {}
    void strokeRoundedRect(const Rect&, double, double, const Color&) override {}
    void drawPath(const Path&, const ShapeStyle&) override {}
    void drawShadow(const Path&, const Shadow&) override {}
    void drawImage(const Image&, const Rect&, ContentMode) override {}
    void drawText(const AttributedString&, const TextStyle&, const Rect&) override {}
};

}  // namespace kit
