#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// Decoded pixels: Cairo's ARGB32 layout (premultiplied alpha, one
// std::uint32_t per pixel, rows without padding). Plain data, so that the
// image loader can decode off the main thread and the views can draw it.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    // Memory the pixels take.
    std::size_t byteCount() const { return argb.size() * sizeof(std::uint32_t); }
};

}  // namespace kit
