#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/render/Surface.h"

namespace kit {

// Image files in and out: PNG (through Cairo) and JPEG (through libjpeg).
// Decoded images are ARGB32 surfaces of scale 1; a broken or unknown file
// gives an invalid Surface, never a crash.
class ImageCodec {
public:
    enum class Format { Unknown, PNG, JPEG };
    static Format sniff(const std::uint8_t* bytes, std::size_t size);

    static Surface decode(const std::uint8_t* bytes, std::size_t size);
    static Surface decode(const std::string& bytes) {
        return decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    static Surface decodeFile(const std::string& path);
    static Surface decodePNG(const std::uint8_t* bytes, std::size_t size);
    static Surface decodeJPEG(const std::uint8_t* bytes, std::size_t size);

    static std::vector<std::uint8_t> encodePNG(const Surface& surface);
    // Writes atomically (temporary file, then rename); false on failure.
    static bool writePNG(const Surface& surface, const std::string& path);
};

}  // namespace kit
