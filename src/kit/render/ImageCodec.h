#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bitmap.h"
#include "kit/render/Surface.h"

namespace kit {

// Image files in and out: PNG (through Cairo) and JPEG (through libjpeg).
// Decoded images are ARGB32 surfaces of scale 1; a broken or unknown file
// gives an invalid Surface, never a crash.
//
// Pictures come from the network, so decoding is capped: a picture whose
// header declares more than `maxPixels` pixels (width × height) is refused
// before a single pixel is decoded. `maxPixels` 0 means
// Limits::maxPicturePixels(), read from the settings (main thread only);
// other threads pass the cap. `error`, when given, tells why decoding failed.
// Decoding itself is safe on any thread.
class ImageCodec {
public:
    enum class Format { Unknown, PNG, JPEG };
    static Format sniff(const std::uint8_t* bytes, std::size_t size);

    static Surface decode(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels = 0,
                          std::string* error = nullptr);
    static Surface decode(const std::string& bytes, std::uint64_t maxPixels = 0, std::string* error = nullptr) {
        return decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), maxPixels, error);
    }
    static Surface decodeFile(const std::string& path);
    static Surface decodePNG(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels = 0,
                             std::string* error = nullptr);
    static Surface decodeJPEG(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels = 0,
                              std::string* error = nullptr);
    // The same pixels as decode() gives, as a Bitmap, made with as few
    // copies of the picture as the format allows (a picture loader keeps
    // the Bitmap; every copy on the way costs memory the system has to hand
    // out afresh). None when decode() gives no picture.
    static std::optional<Bitmap> decodeBitmap(const std::uint8_t* bytes, std::size_t size, std::uint64_t maxPixels = 0,
                                              std::string* error = nullptr);
    static std::optional<Bitmap> decodeBitmap(const std::string& bytes, std::uint64_t maxPixels = 0,
                                              std::string* error = nullptr) {
        return decodeBitmap(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), maxPixels, error);
    }

    static std::vector<std::uint8_t> encodePNG(const Surface& surface);
    // Writes atomically (temporary file, then rename); false on failure.
    static bool writePNG(const Surface& surface, const std::string& path);
};

}  // namespace kit
