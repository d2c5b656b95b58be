#pragma once
#include <cstdint>

#include "kit/ui/Canvas.h"
#include "kit/ui/View.h"

namespace kit {

// What a frame of a view tree would show, boiled down to 64 bits: the
// painter walks the tree as for a real frame (the same culling, the same
// order) while this canvas mixes every call and its arguments into a hash
// instead of drawing. Two frames with the same signature show the same
// pixels, as long as nothing outside the tree changed (a page drawn by the
// web engine says so through RunLoop::markScreenChanged). It costs a walk
// of the visible views and no pixels, so a window can ask it after every
// turn and draw only when it changed.
class FrameSignature : public Canvas {
public:
    // The signature of `root` drawn in its own bounds (laid out first).
    static std::uint64_t of(View& root);

    // A canvas that sees `visible` (user space) as the target.
    explicit FrameSignature(const Rect& visible) : visible_(visible) {}
    std::uint64_t value() const { return hash_; }
    Rect visibleRect() const { return visible_; }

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
    // The shadow a layer casts from what it draws (the painter's content shadow).
    void contentShadow(const Shadow& shadow);

private:
    void mix(std::uint64_t v);
    void mix(double v);
    void mix(const Rect& r);
    void mix(const Color& c);
    void mix(const Path& p);
    void mix(const Font& f);
    void mix(const std::string& s);
    std::uint64_t hash_ = 0x84222325cbf29ce4ull;
    Rect visible_;
};

}  // namespace kit
