#include "kit/render/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <optional>

#include "kit/render/CairoCanvas.h"
#include "kit/render/FrameSignature.h"
#include "kit/render/ImageCodec.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"

namespace kit {
namespace {

// The painter draws what the screen shows: the presented values of views
// that animate (their model values otherwise).

double radiusOf(const View& v) {
    const Rect b = v.presentedBounds();
    return std::clamp(v.cornerRadius, 0.0, std::max(0.0, std::min(b.width(), b.height()) / 2));
}

bool hasShadow(const View& v) { return v.shadowOpacity > 0 && v.shadowColor.a > 0; }

// A layer with a shadow path or a background casts the shadow of that
// shape (the rounded bounds); any other layer that of what it draws.
bool castsShapeShadow(const View& v) {
    return hasShadow(v) && (v.shadowPath || !v.presentedBackgroundColor().isClear());
}

Path shadowShape(const View& v) {
    if (v.shadowPath) return *v.shadowPath;
    const double r = radiusOf(v);
    const Rect b = v.presentedBounds();
    return r > 0 ? Path::roundedRect(b, r) : Path::rect(b);
}

// Views a transition still shows in `v` though they left it, with the
// subview each is drawn under (none: on top).
const std::vector<Ghost>* ghostsOf(const View& v) {
    const Presentation* p = v.presentation();
    return p && !p->ghosts.empty() ? &p->ghosts : nullptr;
}

bool ghostShown(const Ghost& g) {
    return g.view && !g.view->superviewPointer() && g.until > RunLoop::main().now();
}

// What the view itself may cover, in its bounds coordinates.
Rect ownExtent(const View& v) {
    Rect e = v.presentedBounds();
    if (hasShadow(v)) {
        const double reach = 3 * std::max(0.0, v.shadowRadius) + 1;
        const Rect s = shadowShape(v).bounds().offset(v.shadowOffset.width, v.shadowOffset.height);
        e = e.united(s.inset(-reach, -reach));
    }
    return e;
}

// What the view and its subviews may cover, in its bounds coordinates.
Rect subtreeExtent(const View& v) {
    Rect e = ownExtent(v);
    if (v.masksToBounds) return e;
    auto add = [&](const View& s) {
        if (!s.isShownForDrawing()) return;
        const AffineTransform t = s.presentedTransformToSuperview();
        if (t.determinant() == 0) return;
        e = e.united(t.apply(subtreeExtent(s)));
    };
    for (const ViewPtr& s : v.subviews())
        if (s) add(*s);
    if (const auto* ghosts = ghostsOf(v))
        for (const Ghost& g : *ghosts)
            if (ghostShown(g)) add(*g.view);
    return e;
}

void drawLayer(View& v, Canvas& c, const std::optional<Rect>& visible);

// While drawnViews() walks a frame: the views drawn so far.
std::vector<View*>* gDrawn = nullptr;

// Draws nothing: the painter's walk of a frame, culled to `visible`.
class VisitCanvas : public NullCanvas {
public:
    explicit VisitCanvas(const Rect& visible) : visible(visible) {}
    const Rect visible;
};

void paintView(View& v, Canvas& c, const std::optional<Rect>& visibleInSuper) {
    if (!v.isShownForDrawing()) return;
    const AffineTransform t = v.presentedTransformToSuperview();
    if (!std::isfinite(t.determinant()) || std::fabs(t.determinant()) < 1e-12) return;

    std::optional<Rect> visible;
    if (visibleInSuper) {
        const Rect vis = t.inverted().apply(*visibleInSuper);
        if (!ownExtent(v).intersects(vis)) {
            if (v.masksToBounds || !subtreeExtent(v).intersects(vis)) return;
        }
        visible = vis;
    }

    const double alpha = v.presentedAlpha();
    const bool group = alpha < 1.0;
    if (group) c.beginGroup(alpha);
    else c.save();
    c.concat(t);
    drawLayer(v, c, visible);
    if (group) c.endGroup();
    else c.restore();
}

// The view's own content: drawn for its model bounds, and stretched to the
// bounds shown while those move, as a layer's picture is.
void drawContent(View& v, Canvas& c, const Rect& shown) {
    const Rect model = v.bounds();
    if (shown == model || model.width() <= 0 || model.height() <= 0) {
        v.draw(c, model);
        return;
    }
    c.save();
    c.concat(AffineTransform::translation(-model.x(), -model.y())
                 .concat(AffineTransform::scale(shown.width() / model.width(), shown.height() / model.height()))
                 .concat(AffineTransform::translation(shown.x(), shown.y())));
    v.draw(c, model);
    c.restore();
}

void drawLayer(View& v, Canvas& c, const std::optional<Rect>& visible) {
    const Rect b = v.presentedBounds();
    const double r = radiusOf(v);
    const Color background = v.presentedBackgroundColor();

    CairoCanvas* contentShadow = nullptr;
    FrameSignature* signatureShadow = nullptr;
    if (castsShapeShadow(v)) c.drawShadow(shadowShape(v), v.shadow());
    else if (hasShadow(v) && (contentShadow = dynamic_cast<CairoCanvas*>(&c)))
        contentShadow->beginContentShadow(subtreeExtent(v));
    else if (hasShadow(v) && (signatureShadow = dynamic_cast<FrameSignature*>(&c)))
        signatureShadow->beginContentShadow(subtreeExtent(v), v.shadow());

    const bool clip = v.masksToBounds;
    std::optional<Rect> inner = visible;
    if (clip) {
        c.save();
        if (r > 0) c.clipRoundedRect(b, r);
        else c.clipRect(b);
        if (inner) inner = inner->intersection(b);
    }
    if (!background.isClear()) {
        if (r > 0) c.fillRoundedRect(b, r, background);
        else c.fillRect(b, background);
    }
    if (gDrawn) gDrawn->push_back(&v);
    drawContent(v, c, b);
    if (const auto* shownGhosts = ghostsOf(v)) {
        // Copies: drawing must not be upset by a view that changes the tree.
        const std::vector<ViewPtr> subviews = v.subviews();
        const std::vector<Ghost> ghosts = *shownGhosts;
        std::vector<bool> drawn(ghosts.size(), false);
        auto ghostsUnder = [&](const View* s) {
            for (std::size_t i = 0; i < ghosts.size(); ++i) {
                if (drawn[i] || !ghostShown(ghosts[i])) continue;
                if (ghosts[i].below.lock().get() != s) continue;
                drawn[i] = true;
                paintView(*ghosts[i].view, c, inner);
            }
        };
        for (std::size_t i = 0; i < ghosts.size(); ++i)
            if (ghosts[i].underAll && ghostShown(ghosts[i])) {
                drawn[i] = true;
                paintView(*ghosts[i].view, c, inner);
            }
        for (const ViewPtr& s : subviews) {
            if (!s) continue;
            ghostsUnder(s.get());
            paintView(*s, c, inner);
        }
        // On top: those drawn under nothing, or under a view that left.
        for (std::size_t i = 0; i < ghosts.size(); ++i)
            if (!drawn[i] && ghostShown(ghosts[i])) paintView(*ghosts[i].view, c, inner);
    } else if (!v.subviews().empty()) {
        // A copy: drawing must not be upset by a view that changes the tree.
        const std::vector<ViewPtr> subviews = v.subviews();
        for (const ViewPtr& s : subviews)
            if (s) paintView(*s, c, inner);
    }
    if (clip) c.restore();

    if (v.borderWidth > 0 && v.borderColor.a > 0) c.strokeRoundedRect(b, r, v.borderWidth, v.borderColor);
    if (contentShadow) contentShadow->endContentShadow(v.shadow());
    if (signatureShadow) signatureShadow->endContentShadow();
}

// What the canvas can still draw in, in its user space; none when it
// cannot tell (everything is drawn then).
std::optional<Rect> visibleRect(Canvas& canvas) {
    if (auto* cairo = dynamic_cast<CairoCanvas*>(&canvas)) return cairo->visibleRect();
    if (auto* signature = dynamic_cast<FrameSignature*>(&canvas)) return signature->visibleRect();
    if (auto* visit = dynamic_cast<VisitCanvas*>(&canvas)) return visit->visible;
    return std::nullopt;
}

}  // namespace

void Painter::paint(View& view, Canvas& canvas) {
    paintView(view, canvas, visibleRect(canvas));
}

void Painter::paintRoot(View& root, Canvas& canvas) {
    if (!root.isShownForDrawing()) return;
    const double alpha = root.presentedAlpha();
    const bool group = alpha < 1.0;
    if (group) canvas.beginGroup(alpha);
    else canvas.save();
    canvas.translate(-root.bounds().x(), -root.bounds().y());
    drawLayer(root, canvas, visibleRect(canvas));
    if (group) canvas.endGroup();
    else canvas.restore();
}

Surface Painter::render(View& root, double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 2.0;
    root.layoutIfNeeded();
    const Size size = root.bounds().size;
    const double w = std::isfinite(size.width) ? std::clamp(size.width * scale, 0.0, 32767.0) : 0;
    const double h = std::isfinite(size.height) ? std::clamp(size.height * scale, 0.0, 32767.0) : 0;
    Surface surface(static_cast<int>(std::ceil(w - 1e-6)), static_cast<int>(std::ceil(h - 1e-6)), scale);
    renderInto(root, surface, false);
    return surface;
}

namespace {

// An opaque root that covers every pixel paints over the old frame.
bool covers(View& root, const Surface& surface) {
    const Rect b = root.bounds();
    return root.isVisibleForDrawing() && root.alpha >= 1.0 && root.backgroundColor.a >= 1.0 &&
           b.width() * surface.scale() == surface.width() && b.height() * surface.scale() == surface.height();
}

}  // namespace

void Painter::renderInto(View& root, Surface& surface, bool clear) {
    if (!surface) return;
    root.layoutIfNeeded();
    if (clear && !covers(root, surface)) {
        surface.flush();
        std::memset(surface.data(), 0, static_cast<std::size_t>(surface.stride()) * surface.height());
        surface.markDirty();
    }
    CairoCanvas canvas(surface);
    paintRoot(root, canvas);
}

namespace {

// The region as separate patches: boxes that touch or overlap go into the
// box around them, until no two patches touch, so each is drawn under one
// rectangular clip.
std::vector<PixelBox> patches(const PixelRegion& region) {
    constexpr int kMostPatches = 64;
    if (region.boxCount() > kMostPatches) return {region.bounds()};
    std::vector<PixelBox> out = region.boxes();
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < out.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < out.size(); ++j)
                if (out[i].outset(1).intersects(out[j])) {
                    out[i] = out[i].united(out[j]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    return out;
}

// The pixels of a box that lie outside the region, kept to be put back. A
// patch is drawn with a pixel more all round (a shape cut by the clip gets
// its edge pixels right only a pixel inside the clip) and spans the gaps
// between the region's boxes; only the region's pixels are the frame's
// anew, the rest is put back as it was (a shadow cast from content, say, is
// drawn right only where the region holds all of it).
class Outside {
public:
    Outside(const Surface& surface, const PixelBox& box, const std::vector<PixelBox>& region)
        : surface_(surface), box_(box) {
        for (int y = box.y0; y < box.y1; ++y) {
            // The region's spans in this row, in order.
            std::vector<std::pair<int, int>> in;
            for (const PixelBox& r : region)
                if (r.y0 <= y && y < r.y1 && r.x1 > box.x0 && r.x0 < box.x1)
                    in.emplace_back(std::max(r.x0, box.x0), std::min(r.x1, box.x1));
            std::sort(in.begin(), in.end());
            int x = box.x0;
            for (const auto& [a, b] : in) {
                if (a > x) spans_.push_back({y, x, a});
                x = std::max(x, b);
            }
            if (x < box.x1) spans_.push_back({y, x, box.x1});
        }
        for (const Span& sp : spans_) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface_.row(sp.y));
            kept_.insert(kept_.end(), row + sp.x0, row + sp.x1);
        }
    }
    void putBack() const {
        std::size_t at = 0;
        for (const Span& sp : spans_) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface_.row(sp.y));
            std::copy_n(kept_.begin() + static_cast<std::ptrdiff_t>(at), sp.x1 - sp.x0, row + sp.x0);
            at += static_cast<std::size_t>(sp.x1 - sp.x0);
        }
    }

private:
    struct Span {
        int y, x0, x1;
    };
    const Surface& surface_;
    PixelBox box_;
    std::vector<Span> spans_;
    std::vector<std::uint32_t> kept_;
};

}  // namespace

void Painter::renderInto(View& root, Surface& surface, const PixelRegion& region) {
    if (!surface || region.empty()) return;
    root.layoutIfNeeded();
    const bool opaque = covers(root, surface);
    const PixelBox whole{0, 0, surface.width(), surface.height()};
    const std::vector<PixelBox> boxes = region.boxes();
    for (const PixelBox& patch : patches(region)) {
        if (patch.intersection(whole).empty()) continue;
        const PixelBox drawn = patch.outset(1).intersection(whole);
        surface.flush();
        const Outside outside(surface, drawn, boxes);
        {
            CairoCanvas canvas(surface);
            cairo_t* cr = canvas.context();
            // The patch in pixels, whatever the canvas's scale; the clip stays.
            cairo_matrix_t scale;
            cairo_get_matrix(cr, &scale);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, drawn.x0, drawn.y0, drawn.width(), drawn.height());
            cairo_clip(cr);
            cairo_set_matrix(cr, &scale);
            if (!opaque) {
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            paintRoot(root, canvas);
        }
        surface.flush();
        outside.putBack();
        surface.markDirty();
    }
}

std::vector<View*> Painter::drawnViews(View& root) {
    root.layoutIfNeeded();
    std::vector<View*> drawn;
    VisitCanvas canvas(root.bounds());
    struct Collecting {
        explicit Collecting(std::vector<View*>* to) { gDrawn = to; }
        ~Collecting() { gDrawn = nullptr; }
    } collecting(&drawn);
    paintRoot(root, canvas);
    return drawn;
}

Surface renderToSurface(View& root, double scale) { return Painter::render(root, scale); }

bool renderToPNG(View& root, const std::string& path, double scale) {
    Surface surface = Painter::render(root, scale);
    return surface.valid() && surface.width() > 0 && surface.height() > 0 && ImageCodec::writePNG(surface, path);
}

}  // namespace kit
