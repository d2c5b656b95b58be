#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

namespace kit {

// A Cairo ARGB32 image surface with its scale (pixels per point).
// Copies share the same pixels (Cairo reference counting).
class Surface {
public:
    Surface() = default;
    // A new surface of widthPx × heightPx pixels, fully transparent.
    Surface(int widthPx, int heightPx, double scale = 1.0);
    // Takes over one reference of an existing surface (null allowed).
    static Surface adopt(cairo_surface_t* surface, double scale = 1.0);

    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ~Surface();

    bool valid() const { return surface_ != nullptr; }
    explicit operator bool() const { return valid(); }
    cairo_surface_t* get() const { return surface_; }

    int width() const;   // pixels
    int height() const;  // pixels
    int stride() const;
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    double pointWidth() const { return scale_ > 0 ? width() / scale_ : 0; }
    double pointHeight() const { return scale_ > 0 ? height() / scale_ : 0; }

    // Pixel memory (premultiplied ARGB32, native endian). Call flush() after
    // drawing with Cairo and markDirty() after writing the memory directly.
    unsigned char* data() const;
    // The first byte of pixel row y (0 <= y < height()), reckoned in size_t:
    // y × stride passes the range of int on large surfaces.
    unsigned char* row(int y) const;
    void flush() const;
    void markDirty() const;

    // The pixel at (x, y) in pixels as straight (not premultiplied)
    // 0xAARRGGBB; 0 outside the surface.
    std::uint32_t pixel(int x, int y) const;
    // The pixel under a point given in points.
    std::uint32_t pixelAtPoint(double x, double y) const;

    // The colour under a point given in points (straight alpha).
    Color colorAt(Point p) const;
    Color colorAt(double x, double y) const { return colorAt(Point(x, y)); }

    // Encodes the surface as PNG; false if the file cannot be written.
    bool writePNG(const std::string& path) const;

private:
    cairo_surface_t* surface_ = nullptr;
    double scale_ = 1.0;
};

}  // namespace kit
