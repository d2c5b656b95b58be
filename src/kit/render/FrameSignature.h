#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kit/render/PixelRegion.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/View.h"

namespace kit {

// What a frame of a view tree would show, without its pixels: the painter
// walks the tree as for a real frame (the same culling, the same order)
// while this canvas keeps, for every drawing call, a 64-bit hash of the call,
// its arguments and everything that decides its pixels (transform, clips,
// the groups around it), and the box of whole pixels the call can touch.
//
// Two frames show the same pixel wherever the calls that can touch it are
// the same, in the same order; so a window compares the last frame's calls
// with the next one's and redraws only the boxes of the calls that came or
// went (changes()), with what the pages in the tree drew meanwhile (a page's
// pixels come from its engine, not from the calls). It costs a walk of the
// visible views and no pixels, so a window can ask after every turn.
class FrameSignature : public Canvas {
public:
    struct Item {
        std::uint64_t hash;
        PixelBox box;
    };

    // The frame of `root` drawn in its own bounds at `scale` pixels per
    // point (laid out first). With `takePageDamage`, the pages it shows
    // hand over what they drew since they were last asked (one caller, the
    // window, should ask that).
    static FrameSignature of(View& root, double scale = 2.0, bool takePageDamage = false);

    // The pixels where `before` and `after` may differ: the boxes of the
    // calls of each that the other lacks (matched in order), what the pages
    // of `after` drew, and, where that touches a shadow cast from drawn
    // content, that whole shadow and content (a blur reads its neighbours).
    // Repainting `after` inside it over `before`'s pixels gives `after`'s
    // frame, pixel for pixel.
    static PixelRegion changes(const FrameSignature& before, const FrameSignature& after);

    // A hash of the whole frame: equal frames show equal pixels.
    std::uint64_t value() const;
    const std::vector<Item>& items() const { return items_; }

    // A canvas that sees `visible` (user space) as the target, at `scale`
    // pixels per point.
    FrameSignature(const Rect& visible, double scale, bool takePageDamage = false);
    Rect visibleRect() const { return visible_; }
    bool takesPageDamage() const { return takePageDamage_; }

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

    // The painter's content shadow: what is drawn until endContentShadow()
    // casts `shadow`; `area` (user space) bounds what will be drawn.
    void beginContentShadow(const Rect& area, const Shadow& shadow);
    void endContentShadow();

    // A page of a browser engine shown in `rect` (user space); `page` tells
    // it apart from others. `drawn`: what the page drew since the last
    // frame, in its own points (rect's origin at 0, 0); none when the page
    // was not asked (takesPageDamage() false) or drew nothing. Virtual: the
    // engine's module calls it through the table.
    virtual void drawPage(const void* page, const Rect& rect, const std::optional<Rect>& drawn);

    // A page's paint on `canvas` when that is a frame's signature: the page
    // is signed in `rect`, with what it drew since (`drawn`, taken) when the
    // signature asks for it. False for any other canvas.
    static bool signPage(Canvas& canvas, const void* page, const Rect& rect, std::optional<Rect>& drawn) {
        auto* signature = dynamic_cast<FrameSignature*>(&canvas);
        if (!signature) return false;
        std::optional<Rect> told;
        if (signature->takesPageDamage()) told = std::exchange(drawn, std::nullopt);
        signature->drawPage(page, rect, told);
        return true;
    }

private:
    enum class Level { Save, Group, Shadow };
    struct State {
        AffineTransform ctm;
        PixelBox clip;
        std::uint64_t context = 0;  // the clips and groups around what is drawn
        bool degenerate = false;
        Level level = Level::Save;
        std::size_t marker = 0;  // Group, Shadow: the item that opens it
        PixelBox content;        // Group, Shadow: what was drawn in it
        int spread = 0;          // Shadow: how far its shadow reaches past what is drawn
        PixelBox outerClip;      // Shadow: the clip the shadow is drawn in
    };

    // Starts an item's hash: the call, the transform and the context.
    std::uint64_t begin(std::uint64_t call) const;
    // Adds an item of `hash` covering `box` (device pixels, before clipping).
    void add(std::uint64_t hash, PixelBox box);
    // `box` clipped as a call drawn now would be, shadows cast from it included.
    PixelBox reach(PixelBox box) const;
    PixelBox deviceBox(const Rect& r, int outset) const;
    double deviceScale() const;
    void push(Level level);
    void pop();
    void open(Level level, std::uint64_t hash);
    void close();
    // The innermost open group or shadow takes `box` into what it drew.
    void holdInGroup(const PixelBox& box);

    std::vector<Item> items_;
    std::vector<State> stack_;
    State now_;
    std::vector<PixelBox> castShadows_;  // shadows cast from content, with that content
    PixelRegion pageDamage_;
    Rect visible_;
    bool takePageDamage_ = false;
};

}  // namespace kit
