#pragma once
#include <cstddef>
#include <cstdint>

namespace kit {

// Caps on the work that outside input (service answers, pushed payloads,
// pictures) may make the client do. Each is a setting (assets/settings.json,
// overridable as VEXO_<KEY>); a missing, unreadable or non-positive value
// gives the default. Read on the main thread (as Settings is); code on other
// threads is handed the value.
class Limits {
public:
    // Largest HTTP answer body held in memory: "max_answer_bytes", 4 MiB.
    // A real answer is a few kilobytes; pictures are capped alike.
    static std::size_t maxAnswerBytes();
    // Deepest nesting of arrays and objects in JSON from outside:
    // "max_json_depth", 64 ([] is 1 deep, [[]] 2).
    static int maxJsonDepth();
    // Most values (scalars, arrays and objects) in one JSON text from
    // outside: "max_json_values", 200 000. A real answer holds a few
    // hundred; built, each costs tens of bytes.
    static std::size_t maxJsonValues();
    // Largest picture decoded, as width × height in pixels:
    // "max_picture_pixels", 4096 × 4096 (64 MiB of ARGB32).
    static std::uint64_t maxPicturePixels();
    // Whether a width × height picture may be decoded: no more than
    // `maxPixels` pixels (0: maxPicturePixels(), main thread only) and no
    // side longer than a drawing surface can be (32767).
    static bool pictureAllowed(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels = 0);
    // Most bytes the image loader keeps in memory, encoded bytes and decoded
    // pixels together: "max_image_memory_bytes", 32 MiB (about five hundred
    // list icons). Beyond it the least recently used pictures go first.
    static std::uint64_t maxImageMemoryBytes();

    static constexpr std::size_t kDefaultAnswerBytes = 4u << 20;
    static constexpr int kDefaultJsonDepth = 64;
    static constexpr std::size_t kDefaultJsonValues = 200000;
    static constexpr std::uint64_t kDefaultPicturePixels = 4096ull * 4096ull;
    static constexpr std::uint64_t kDefaultImageMemoryBytes = 32ull << 20;
};

}  // namespace kit
