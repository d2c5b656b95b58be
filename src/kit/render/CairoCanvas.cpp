#include "kit/render/CairoCanvas.h"

#include <algorithm>
#include <cmath>

#include "kit/render/ScaledImageCache.h"
#include "kit/render/ShadowMaskCache.h"
#include "kit/render/TextLayoutCache.h"

namespace kit {

// Shapes are smoothed on a fixed grid of 4 x 4 samples a pixel. Cairo's
// finer smoothing works out a shape's edge pixels from where the part
// being drawn begins, so a shape that a partial frame's clip cuts through
// would come out a level or two apart from a whole repaint on some edge
// pixels; on the fixed grid an edge pixel is the same however much of the
// shape is drawn. (At the screen's 2 pixels a point the 17 levels of an
// edge are smooth enough; text is smoothed by its fonts, not by this.)
constexpr cairo_antialias_t kShapeSmoothing = CAIRO_ANTIALIAS_FAST;

CairoCanvas::CairoCanvas(const Surface& surface) : surface_(surface) {
    if (surface_) {
        cr_ = cairo_create(surface_.get());
        owned_ = true;
        cairo_scale(cr_, surface_.scale(), surface_.scale());
    } else {
        // Nothing to draw on: a 1×1 scratch keeps every call harmless.
        surface_ = Surface(1, 1);
        cr_ = cairo_create(surface_.get());
        owned_ = true;
        degenerate_ = true;
    }
    cairo_set_antialias(cr_, kShapeSmoothing);
}

CairoCanvas::CairoCanvas(cairo_t* cr) : cr_(cr) {
    if (cr_) cairo_set_antialias(cr_, kShapeSmoothing);
}

CairoCanvas::~CairoCanvas() {
    // Close what the caller left open so the target ends up consistent.
    while (!stack_.empty()) {
        if (stack_.back().group) endGroup();
        else restore();
    }
    if (owned_ && cr_) {
        cairo_destroy(cr_);
        surface_.flush();
    }
}

double CairoCanvas::deviceScale() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

Rect CairoCanvas::visibleRect() const {
    if (degenerate_) return {};
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void CairoCanvas::setColor(const Color& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void CairoCanvas::save() {
    cairo_save(cr_);
    stack_.push_back({false, 1.0, degenerate_});
}

void CairoCanvas::restore() {
    if (stack_.empty()) return;
    Level level = stack_.back();
    if (level.group) return;  // unbalanced: endGroup() owns this level
    stack_.pop_back();
    cairo_restore(cr_);
    degenerate_ = level.degenerate;
}

void CairoCanvas::beginGroup(double alpha) {
    alpha = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
    const bool group = alpha < 1.0 && !degenerate_;
    if (group) cairo_push_group(cr_);
    else cairo_save(cr_);
    stack_.push_back({group, alpha, degenerate_});
    if (alpha <= 0.0) degenerate_ = true;  // nothing would show
}

void CairoCanvas::endGroup() {
    if (stack_.empty()) return;
    Level level = stack_.back();
    stack_.pop_back();
    degenerate_ = level.degenerate;
    if (level.group) {
        cairo_pop_group_to_source(cr_);
        cairo_paint_with_alpha(cr_, level.alpha);
        cairo_set_source_rgb(cr_, 0, 0, 0);
    } else {
        cairo_restore(cr_);
    }
}

void CairoCanvas::translate(double dx, double dy) {
    if (degenerate_) return;
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        degenerate_ = true;
        return;
    }
    cairo_translate(cr_, dx, dy);
}

void CairoCanvas::concat(const AffineTransform& t) {
    if (degenerate_) return;
    const double det = t.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) {
        degenerate_ = true;  // a view scaled to nothing shows nothing
        return;
    }
    if (t.isIdentity()) return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(cr_, &m);
}

void CairoCanvas::appendRoundedRect(cairo_t* cr, const Rect& r, double radius) {
    const double x = r.minX(), y = r.minY(), w = r.maxX() - r.minX(), h = r.maxY() - r.minY();
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void CairoCanvas::appendPath(cairo_t* cr, const Path& path) {
    for (const Path::Element& e : path.elements()) {
        switch (e.op) {
        case Path::Op::MoveTo: cairo_move_to(cr, e.p.x, e.p.y); break;
        case Path::Op::LineTo: cairo_line_to(cr, e.p.x, e.p.y); break;
        case Path::Op::CurveTo: cairo_curve_to(cr, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.p.x, e.p.y); break;
        case Path::Op::QuadTo: {
            double x0 = e.c1.x, y0 = e.c1.y;
            if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
            cairo_curve_to(cr, x0 + 2.0 / 3 * (e.c1.x - x0), y0 + 2.0 / 3 * (e.c1.y - y0),
                           e.p.x + 2.0 / 3 * (e.c1.x - e.p.x), e.p.y + 2.0 / 3 * (e.c1.y - e.p.y), e.p.x, e.p.y);
            break;
        }
        case Path::Op::Arc:
            if (e.radius <= 0) break;
            if (e.clockwise) cairo_arc(cr, e.p.x, e.p.y, e.radius, e.startAngle, e.endAngle);
            else cairo_arc_negative(cr, e.p.x, e.p.y, e.radius, e.startAngle, e.endAngle);
            break;
        case Path::Op::Close: cairo_close_path(cr); break;
        }
    }
}

void CairoCanvas::clipRect(const Rect& r) {
    clipRoundedRect(r, 0);
}

void CairoCanvas::clipRoundedRect(const Rect& r, double radius) {
    if (degenerate_) return;
    if (!r.isFinite() || r.isEmpty()) {
        degenerate_ = true;  // clipped to nothing
        return;
    }
    cairo_new_path(cr_);
    appendRoundedRect(cr_, r, radius);
    cairo_clip(cr_);
}

void CairoCanvas::fillRect(const Rect& r, const Color& c) {
    fillRoundedRect(r, 0, c);
}

void CairoCanvas::fillRoundedRect(const Rect& r, double radius, const Color& c) {
    if (degenerate_ || c.a <= 0 || r.isEmpty() || !r.isFinite()) return;
    cairo_new_path(cr_);
    appendRoundedRect(cr_, r, radius);
    setColor(c);
    cairo_fill(cr_);
}

void CairoCanvas::strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) {
    if (degenerate_ || c.a <= 0 || lineWidth <= 0 || r.isEmpty() || !r.isFinite()) return;
    const double half = std::min(lineWidth, std::min(r.width(), r.height())) / 2;
    cairo_new_path(cr_);
    appendRoundedRect(cr_, r.inset(half, half), std::max(0.0, radius - half));
    setColor(c);
    cairo_set_line_width(cr_, half * 2);
    cairo_stroke(cr_);
}

void CairoCanvas::drawPath(const Path& path, const ShapeStyle& style) {
    if (degenerate_ || path.isEmpty()) return;
    cairo_new_path(cr_);
    appendPath(cr_, path);
    if (style.fill && style.fill->a > 0) {
        setColor(*style.fill);
        cairo_set_fill_rule(cr_, style.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill_preserve(cr_);
    }
    if (style.stroke && style.stroke->a > 0 && style.lineWidth > 0) {
        setColor(*style.stroke);
        cairo_set_line_width(cr_, style.lineWidth);
        cairo_set_line_join(cr_, style.lineJoin == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                 : style.lineJoin == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                     : CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr_, style.lineCap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                : style.lineCap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                   : CAIRO_LINE_CAP_BUTT);
        // Cairo rejects negative dashes and all-zero patterns: draw solid then.
        double total = 0;
        bool valid = true;
        for (double d : style.dash) {
            if (!(d >= 0) || !std::isfinite(d)) valid = false;
            total += d;
        }
        if (!style.dash.empty() && valid && total > 0)
            cairo_set_dash(cr_, style.dash.data(), static_cast<int>(style.dash.size()), style.dashPhase);
        cairo_stroke_preserve(cr_);
        cairo_set_dash(cr_, nullptr, 0, 0);
    }
    cairo_new_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void CairoCanvas::drawShadow(const Path& shape, const Shadow& shadow) {
    const double alpha = std::clamp(shadow.opacity, 0.0, 1.0) * shadow.color.a;
    if (degenerate_ || shape.isEmpty() || !(alpha > 0)) return;
    cairo_save(cr_);
    cairo_translate(cr_, shadow.offset.width, shadow.offset.height);
    cairo_set_source_rgba(cr_, shadow.color.r, shadow.color.g, shadow.color.b, alpha);
    const double sigma = std::max(0.0, shadow.radius) * deviceScale();
    if (sigma < 0.5) {
        cairo_new_path(cr_);
        appendPath(cr_, shape);
        cairo_fill(cr_);
    } else {
        cairo_matrix_t toDevice;
        cairo_get_matrix(cr_, &toDevice);
        cairo_surface_t* target = cairo_get_group_target(cr_);
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(target, &ox, &oy);
        int limitW = 1 << 14, limitH = 1 << 14;
        if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
            limitW = cairo_image_surface_get_width(target);
            limitH = cairo_image_surface_get_height(target);
        }
        // Masks are cut to the target; a group's target may be offset.
        cairo_matrix_t targetSpace = toDevice;
        targetSpace.x0 += ox;
        targetSpace.y0 += oy;
        ShadowMaskCache::Mask mask = ShadowMaskCache::shared().get(shape, targetSpace, sigma, limitW, limitH);
        if (mask.surface) {
            cairo_identity_matrix(cr_);
            cairo_mask_surface(cr_, mask.surface.get(), mask.x - ox, mask.y - oy);
        }
    }
    cairo_restore(cr_);
}

void CairoCanvas::beginContentShadow(const Rect& area) {
    cairo_save(cr_);
    stack_.push_back({false, 1.0, degenerate_});
    if (!degenerate_ && area.isFinite() && !area.isEmpty()) {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, area.x(), area.y(), area.width(), area.height());
        cairo_clip(cr_);
    }
    cairo_push_group(cr_);
    stack_.push_back({true, -1.0, degenerate_});  // alpha -1 marks the shadow group
}

void CairoCanvas::endContentShadow(const Shadow& shadow) {
    // Close whatever the content left open, down to the shadow group.
    while (!stack_.empty() && !(stack_.back().group && stack_.back().alpha < 0)) {
        if (stack_.back().group) endGroup();
        else restore();
    }
    if (stack_.empty()) return;
    degenerate_ = stack_.back().degenerate;
    stack_.pop_back();
    cairo_pattern_t* content = cairo_pop_group(cr_);
    // Back outside the area clip: the shadow may reach past it.
    cairo_restore(cr_);
    if (!stack_.empty()) {
        degenerate_ = stack_.back().degenerate;
        stack_.pop_back();
    }

    cairo_surface_t* group = nullptr;
    const double alpha = std::clamp(shadow.opacity, 0.0, 1.0) * shadow.color.a;
    if (!degenerate_ && alpha > 0 && cairo_pattern_get_surface(content, &group) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_flush(group);
        const int gw = cairo_image_surface_get_width(group), gh = cairo_image_surface_get_height(group);
        double gx = 0, gy = 0;  // the group's pixels sit at -offset in device space
        cairo_surface_get_device_offset(group, &gx, &gy);
        const double sigma = std::max(0.0, shadow.radius) * deviceScale();
        const int reach = static_cast<int>(std::ceil(3 * sigma)) + 1;
        const int mw = gw + 2 * reach, mh = gh + 2 * reach;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
        if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS && gw > 0 && gh > 0) {
            cairo_surface_flush(mask);
            unsigned char* dst = cairo_image_surface_get_data(mask);
            const int dstStride = cairo_image_surface_get_stride(mask);
            const unsigned char* src = cairo_image_surface_get_data(group);
            const int srcStride = cairo_image_surface_get_stride(group);
            const bool argb = cairo_image_surface_get_format(group) == CAIRO_FORMAT_ARGB32;
            for (int y = 0; y < gh; ++y) {
                // In size_t: a row's offset passes the range of int on large groups.
                const unsigned char* row = src + static_cast<std::size_t>(y) * static_cast<std::size_t>(srcStride);
                unsigned char* out = dst + static_cast<std::size_t>(y + reach) * static_cast<std::size_t>(dstStride) +
                                     static_cast<std::size_t>(reach);
                for (int x = 0; x < gw; ++x)
                    out[x] = argb ? static_cast<unsigned char>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24)
                                  : row[x];
            }
            ShadowMaskCache::blur(dst, mw, mh, dstStride, sigma);
            cairo_surface_mark_dirty(mask);
            double dx = shadow.offset.width, dy = shadow.offset.height;
            cairo_user_to_device_distance(cr_, &dx, &dy);
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            cairo_set_source_rgba(cr_, shadow.color.r, shadow.color.g, shadow.color.b, alpha);
            cairo_mask_surface(cr_, mask, -gx - reach + dx, -gy - reach + dy);
            cairo_restore(cr_);
        }
        cairo_surface_destroy(mask);
    }
    cairo_set_source(cr_, content);
    cairo_paint(cr_);
    cairo_pattern_destroy(content);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

void CairoCanvas::drawImage(const Image& image, const Rect& bounds, ContentMode mode) {
    if (degenerate_ || !bounds.isFinite()) return;
    const Size size = image.size();
    if (size.isEmpty()) return;
    const Rect r = contentRect(mode, size, bounds);
    if (r.isEmpty() || !r.isFinite()) return;
    const std::shared_ptr<const Bitmap> bitmap = image.bitmap();
    if (!bitmap) return;

    // Shown smaller than its pixels on an unrotated canvas: draw a copy
    // resampled to the pixels it covers.
    std::shared_ptr<cairo_surface_t> source;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        const long tw = std::lround(r.width() * m.xx), th = std::lround(r.height() * m.yy);
        if (tw > 0 && th > 0 && tw <= bitmap->width && th <= bitmap->height &&
            (tw < bitmap->width || th < bitmap->height))
            source = ScaledImageCache::shared().get(bitmap, static_cast<int>(tw), static_cast<int>(th));
    }
    if (!source) source = ScaledImageCache::wrap(bitmap);
    if (!source) return;

    const int pw = cairo_image_surface_get_width(source.get()), ph = cairo_image_surface_get_height(source.get());
    cairo_save(cr_);
    cairo_translate(cr_, r.x(), r.y());
    cairo_scale(cr_, r.width() / pw, r.height() / ph);
    cairo_set_source_surface(cr_, source.get(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, pw, ph);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoCanvas::drawText(const AttributedString& text, const TextStyle& style, const Rect& rect) {
    if (degenerate_ || text.empty() || !rect.isFinite()) return;
    auto layout = TextLayoutCache::shared().get(text, style, rect.width());
    layout->draw(cr_, rect.origin);
    cairo_new_path(cr_);
}

}  // namespace kit
