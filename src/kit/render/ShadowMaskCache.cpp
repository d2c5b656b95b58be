#include "kit/render/ShadowMaskCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/render/CacheKey.h"
#include "kit/render/CairoCanvas.h"

namespace kit {
namespace {

// One pass of a box blur of width 2r+1 over `count` samples `step` apart.
void boxLine(unsigned char* p, int count, int step, int r, std::vector<unsigned>& tmp) {
    if (r <= 0 || count <= 0) return;
    tmp.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) tmp[static_cast<std::size_t>(i)] = p[i * step];
    const unsigned window = static_cast<unsigned>(2 * r + 1);
    unsigned sum = 0;
    // Samples outside the line count as 0.
    for (int i = 0; i <= r && i < count; ++i) sum += tmp[static_cast<std::size_t>(i)];
    for (int i = 0; i < count; ++i) {
        p[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
        const int add = i + r + 1, drop = i - r;
        if (add < count) sum += tmp[static_cast<std::size_t>(add)];
        if (drop >= 0) sum -= tmp[static_cast<std::size_t>(drop)];
    }
}

constexpr double kMaxWholePixels = 2048.0 * 2048.0;

}  // namespace

ShadowMaskCache& ShadowMaskCache::shared() {
    static ShadowMaskCache* cache = new ShadowMaskCache();
    return *cache;
}

void ShadowMaskCache::blur(unsigned char* data, int width, int height, int stride, double sigma) {
    if (sigma <= 0 || !data) return;
    // Box size for three passes as SVG's feGaussianBlur does.
    const int d = static_cast<int>(std::floor(sigma * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
    const int r = std::max(1, d / 2);
    std::vector<unsigned> tmp;
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < height; ++y) boxLine(data + y * stride, width, 1, r, tmp);
    for (int pass = 0; pass < 3; ++pass)
        for (int x = 0; x < width; ++x) boxLine(data + x, height, stride, r, tmp);
}

ShadowMaskCache::Mask ShadowMaskCache::get(const Path& path, const cairo_matrix_t& toDevice, double sigma,
                                           int limitW, int limitH) {
    if (!(std::fabs(toDevice.x0) < 1e7 && std::fabs(toDevice.y0) < 1e7) || !(sigma < 1e4)) return {};
    const double ix = std::floor(toDevice.x0), iy = std::floor(toDevice.y0);
    cairo_matrix_t local = toDevice;
    local.x0 -= ix;
    local.y0 -= iy;
    const int reach = static_cast<int>(std::ceil(3.0 * std::max(0.0, sigma))) + 2;

    // Device box of the shape (relative to the integer translation).
    const Rect b = path.bounds();
    double xs[4] = {b.minX(), b.maxX(), b.minX(), b.maxX()};
    double ys[4] = {b.minY(), b.minY(), b.maxY(), b.maxY()};
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_matrix_transform_point(&local, &x, &y);
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
    }
    int mx0 = static_cast<int>(std::floor(x0)) - reach, my0 = static_cast<int>(std::floor(y0)) - reach;
    int mx1 = static_cast<int>(std::ceil(x1)) + reach, my1 = static_cast<int>(std::ceil(y1)) + reach;
    // A mask is made whole, so it serves wherever the shape moves; only a
    // huge one is cut to what can reach the target.
    const bool limited = static_cast<double>(mx1 - mx0) * (my1 - my0) > kMaxWholePixels;
    if (limited) {
        mx0 = std::max(mx0, -reach - static_cast<int>(ix));
        my0 = std::max(my0, -reach - static_cast<int>(iy));
        mx1 = std::min(mx1, limitW + reach - static_cast<int>(ix));
        my1 = std::min(my1, limitH + reach - static_cast<int>(iy));
    }
    if (mx1 <= mx0 || my1 <= my0) return {};

    std::string k;
    if (!limited) {
        k.reserve(64 + path.elements().size() * sizeof(Path::Element));
        for (const double v : {local.xx, local.yx, local.xy, local.yy, local.x0, local.y0, sigma}) appendBytes(k, v);
        for (const auto& e : path.elements()) {
            appendBytes(k, e.op);
            for (const double v : {e.p.x, e.p.y, e.c1.x, e.c1.y, e.c2.x, e.c2.y, e.radius, e.startAngle,
                                   e.endAngle})
                appendBytes(k, v);
            appendBytes(k, e.clockwise);
        }
        auto it = map_.find(k);
        if (it != map_.end()) {
            order_.splice(order_.begin(), order_, it->second.position);
            Mask m = it->second.mask;
            m.x += static_cast<int>(ix);
            m.y += static_cast<int>(iy);
            return m;
        }
    }

    const int w = mx1 - mx0, h = my1 - my0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -mx0, -my0);
    cairo_transform(cr, &local);
    CairoCanvas::appendPath(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    blur(cairo_image_surface_get_data(surface), w, h, cairo_image_surface_get_stride(surface), sigma);
    cairo_surface_mark_dirty(surface);

    Mask relative{std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy), mx0, my0};
    if (!limited) {
        order_.push_front(k);
        map_.emplace(std::move(k), Entry{relative, order_.begin()});
        while (map_.size() > capacity_ && !order_.empty()) {
            map_.erase(order_.back());
            order_.pop_back();
        }
    }
    Mask m = relative;
    m.x += static_cast<int>(ix);
    m.y += static_cast<int>(iy);
    return m;
}

void ShadowMaskCache::clear() {
    map_.clear();
    order_.clear();
}

}  // namespace kit
