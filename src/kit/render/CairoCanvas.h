#pragma once
#include <cairo.h>

#include <vector>

#include "kit/render/Surface.h"
#include "kit/ui/Canvas.h"

namespace kit {

// kit::Canvas on Cairo. User space is points; a canvas made for a Surface
// starts scaled by the surface's scale (2 on the default screen).
class CairoCanvas : public Canvas {
public:
    explicit CairoCanvas(const Surface& surface);
    // Draws through `cr` (not owned); its current transform is user space.
    explicit CairoCanvas(cairo_t* cr);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    cairo_t* context() const { return cr_; }
    // Pixels per point of the current transform (for shadows and rounding).
    double deviceScale() const;
    // The part of user space that can still be drawn in (clip ∩ target).
    Rect visibleRect() const;

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void concat(const AffineTransform& t) override;
    void beginGroup(double alpha) override;
    void endGroup() override;
    void clipRect(const Rect& r) override;
    void clipRoundedRect(const Rect& r, double radius) override;
    void fillRect(const Rect& r, const Color& c) override;
    void fillRoundedRect(const Rect& r, double radius, const Color& c) override;
    void strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) override;
    void drawPath(const Path& path, const ShapeStyle& style) override;
    void drawShadow(const Path& shape, const Shadow& shadow) override;
    void drawImage(const Image& image, const Rect& bounds, ContentMode mode) override;
    void drawText(const AttributedString& text, const TextStyle& style, const Rect& rect) override;

    // A shadow cast by whatever is drawn between these two calls (its
    // alpha, blurred), for layers without a filled shape. `area` bounds
    // what will be drawn, in user space.
    virtual void beginContentShadow(const Rect& area);
    virtual void endContentShadow(const Shadow& shadow);

    // Adds `path` to the current Cairo path (after cairo_new_path).
    static void appendPath(cairo_t* cr, const Path& path);
    static void appendRoundedRect(cairo_t* cr, const Rect& r, double radius);

private:
    struct Level {
        bool group;       // beginGroup with a real group (alpha < 1), or a content shadow
        double alpha;
        bool degenerate;  // state to return to
    };
    void setColor(const Color& c);
    bool drawable() const { return !degenerate_; }

    cairo_t* cr_ = nullptr;
    bool owned_ = false;
    Surface surface_;
    std::vector<Level> stack_;
    bool degenerate_ = false;  // a transform collapsed user space: draw nothing
};

}  // namespace kit
