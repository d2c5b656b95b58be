#pragma once
#include <cairo.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "kit/ui/Path.h"

namespace kit {

// Blurred coverage masks for shadows, in device pixels. A view that casts
// the same shadow frame after frame (same shape, size, scale and sub-pixel
// position) gets the mask from the cache instead of blurring again.
class ShadowMaskCache {
public:
    struct Mask {
        std::shared_ptr<cairo_surface_t> surface;  // A8; null when nothing shows
        int x = 0, y = 0;                          // device position of its top left
    };

    static ShadowMaskCache& shared();
    explicit ShadowMaskCache(std::size_t capacity = 256) : capacity_(capacity) {}

    // The coverage of `path` under `toDevice`, blurred with a Gaussian of
    // `sigma` device pixels. A very large mask is limited to the device box
    // [0, limitW) × [0, limitH) grown by the blur's reach (and not kept).
    Mask get(const Path& path, const cairo_matrix_t& toDevice, double sigma, int limitW, int limitH);

    void clear();
    std::size_t size() const { return map_.size(); }

    // Three box blurs approximating a Gaussian of `sigma` pixels (A8 data).
    static void blur(unsigned char* data, int width, int height, int stride, double sigma);

private:
    using Order = std::list<std::string>;
    struct Entry {
        Mask mask;  // relative to the integer part of the translation
        Order::iterator position;
    };
    std::size_t capacity_;
    Order order_;
    std::unordered_map<std::string, Entry> map_;
};

}  // namespace kit
