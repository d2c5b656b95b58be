#include "kit/render/Surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/render/ImageCodec.h"

namespace kit {

Surface::Surface(int widthPx, int heightPx, double scale) : scale_(scale) {
    if (widthPx < 0) widthPx = 0;
    if (heightPx < 0) heightPx = 0;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPx, heightPx);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        surface_ = s;
    } else {
        cairo_surface_destroy(s);
    }
}

Surface Surface::adopt(cairo_surface_t* surface, double scale) {
    Surface out;
    if (surface && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    out.surface_ = surface;
    out.scale_ = scale;
    return out;
}

Surface::Surface(const Surface& other) : surface_(other.surface_), scale_(other.scale_) {
    if (surface_) cairo_surface_reference(surface_);
}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other) {
        Surface copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Surface::Surface(Surface&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), scale_(other.scale_) {}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        scale_ = other.scale_;
    }
    return *this;
}

Surface::~Surface() {
    if (surface_) cairo_surface_destroy(surface_);
}

int Surface::width() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int Surface::height() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }
int Surface::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_) : 0; }
unsigned char* Surface::data() const {
    return surface_ ? cairo_image_surface_get_data(surface_) : nullptr;
}
unsigned char* Surface::row(int y) const {
    unsigned char* base = data();
    if (!base || y < 0 || y >= height()) return nullptr;
    return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride());
}
void Surface::flush() const {
    if (surface_) cairo_surface_flush(surface_);
}
void Surface::markDirty() const {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

std::uint32_t Surface::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    flush();
    const auto* line = reinterpret_cast<const std::uint32_t*>(row(y));
    std::uint32_t p = line[x];
    std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (a == 255) return p;
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    std::uint32_t r = un((p >> 16) & 0xff), g = un((p >> 8) & 0xff), b = un(p & 0xff);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

std::uint32_t Surface::pixelAtPoint(double x, double y) const {
    return pixel(static_cast<int>(std::floor(x * scale_)), static_cast<int>(std::floor(y * scale_)));
}

Color Surface::colorAt(Point p) const {
    const std::uint32_t v = pixelAtPoint(p.x, p.y);
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, (v >> 24) / 255.0};
}

bool Surface::writePNG(const std::string& path) const {
    return ImageCodec::writePNG(*this, path);
}

}  // namespace kit
