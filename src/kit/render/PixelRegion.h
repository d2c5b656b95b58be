#pragma once
#include <cairo.h>

#include <vector>

namespace kit {

// A box of whole pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    PixelBox intersection(const PixelBox& o) const;
    // The smallest box holding both (an empty box adds nothing).
    PixelBox united(const PixelBox& o) const;
    PixelBox outset(int by) const { return empty() ? *this : PixelBox{x0 - by, y0 - by, x1 + by, y1 + by}; }
    bool intersects(const PixelBox& o) const { return !intersection(o).empty(); }
    bool contains(const PixelBox& o) const {
        return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
    }
    bool operator==(const PixelBox&) const = default;

    // The whole pixels a box of device coordinates touches (none for a box
    // that is empty or not finite); clamped far outside any surface.
    static PixelBox around(double x0, double y0, double x1, double y1);
};

// A set of pixels made of boxes (Cairo's region, which keeps them as
// non-overlapping bands).
class PixelRegion {
public:
    PixelRegion();
    ~PixelRegion();
    PixelRegion(const PixelRegion& other);
    PixelRegion& operator=(const PixelRegion& other);
    PixelRegion(PixelRegion&& other) noexcept;
    PixelRegion& operator=(PixelRegion&& other) noexcept;

    void add(const PixelBox& box);
    void add(const PixelRegion& other);
    void clip(const PixelBox& box);
    void clear();

    bool empty() const;
    bool intersects(const PixelBox& box) const;
    PixelBox bounds() const;
    std::vector<PixelBox> boxes() const;
    // How many boxes boxes() gives.
    int boxCount() const;
    // Pixels covered (for the log and benchmarks).
    long long area() const;

    cairo_region_t* get() const { return region_; }

private:
    cairo_region_t* region_;
};

}  // namespace kit
