#include "kit/render/PixelRegion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kit {

PixelBox PixelBox::intersection(const PixelBox& o) const {
    PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? PixelBox{} : r;
}

PixelBox PixelBox::united(const PixelBox& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelBox PixelBox::around(double x0, double y0, double x1, double y1) {
    if (!(x1 > x0) || !(y1 > y0) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return {};
    // Far beyond any surface, and well inside int.
    static constexpr double kLimit = 1 << 24;
    auto edge = [](double v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
    return {edge(std::floor(x0)), edge(std::floor(y0)), edge(std::ceil(x1)), edge(std::ceil(y1))};
}

PixelRegion::PixelRegion() : region_(cairo_region_create()) {}
PixelRegion::~PixelRegion() {
    if (region_) cairo_region_destroy(region_);
}
PixelRegion::PixelRegion(const PixelRegion& other) : region_(cairo_region_copy(other.region_)) {}
PixelRegion& PixelRegion::operator=(const PixelRegion& other) {
    if (this != &other) {
        cairo_region_t* copy = cairo_region_copy(other.region_);
        cairo_region_destroy(region_);
        region_ = copy;
    }
    return *this;
}
PixelRegion::PixelRegion(PixelRegion&& other) noexcept : region_(std::exchange(other.region_, cairo_region_create())) {}
PixelRegion& PixelRegion::operator=(PixelRegion&& other) noexcept {
    std::swap(region_, other.region_);
    return *this;
}

void PixelRegion::add(const PixelBox& box) {
    if (box.empty()) return;
    const cairo_rectangle_int_t r{box.x0, box.y0, box.width(), box.height()};
    cairo_region_union_rectangle(region_, &r);
}

void PixelRegion::add(const PixelRegion& other) { cairo_region_union(region_, other.region_); }

void PixelRegion::clip(const PixelBox& box) {
    const cairo_rectangle_int_t r{box.x0, box.y0, std::max(0, box.width()), std::max(0, box.height())};
    cairo_region_intersect_rectangle(region_, &r);
}

void PixelRegion::clear() {
    cairo_region_destroy(region_);
    region_ = cairo_region_create();
}

bool PixelRegion::empty() const { return cairo_region_is_empty(region_); }

bool PixelRegion::intersects(const PixelBox& box) const {
    if (box.empty()) return false;
    const cairo_rectangle_int_t r{box.x0, box.y0, box.width(), box.height()};
    return cairo_region_contains_rectangle(region_, &r) != CAIRO_REGION_OVERLAP_OUT;
}

PixelBox PixelRegion::bounds() const {
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region_, &r);
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

std::vector<PixelBox> PixelRegion::boxes() const {
    const int n = cairo_region_num_rectangles(region_);
    std::vector<PixelBox> out;
    out.reserve(static_cast<std::size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return out;
}

int PixelRegion::boxCount() const { return cairo_region_num_rectangles(region_); }

long long PixelRegion::area() const {
    long long total = 0;
    for (const PixelBox& b : boxes()) total += static_cast<long long>(b.width()) * b.height();
    return total;
}

}  // namespace kit
