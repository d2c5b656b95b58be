#include "kit/foundation/Limits.h"

#include <charconv>
#include <string>

#include "kit/foundation/Settings.h"

namespace kit {

namespace {

std::uint64_t positiveSetting(const char* key, std::uint64_t fallback) {
    const std::string text = Settings::get(key);
    std::uint64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value == 0) return fallback;
    return value;
}

}  // namespace

std::size_t Limits::maxAnswerBytes() {
    const std::uint64_t v = positiveSetting("max_answer_bytes", kDefaultAnswerBytes);
    return v > (std::uint64_t{1} << 40) ? std::size_t{1} << 40 : static_cast<std::size_t>(v);
}

int Limits::maxJsonDepth() {
    const std::uint64_t v = positiveSetting("max_json_depth", kDefaultJsonDepth);
    // Deeper than this, copying or printing a value could exhaust the stack.
    return v > 10000 ? 10000 : static_cast<int>(v);
}

std::size_t Limits::maxJsonValues() {
    const std::uint64_t v = positiveSetting("max_json_values", kDefaultJsonValues);
    return v > (std::uint64_t{1} << 40) ? std::size_t{1} << 40 : static_cast<std::size_t>(v);
}

std::uint64_t Limits::maxPicturePixels() {
    return positiveSetting("max_picture_pixels", kDefaultPicturePixels);
}

std::uint64_t Limits::maxImageMemoryBytes() {
    return positiveSetting("max_image_memory_bytes", kDefaultImageMemoryBytes);
}

bool Limits::pictureAllowed(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
    if (maxPixels == 0) maxPixels = maxPicturePixels();
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return false;
    return width * height <= maxPixels;
}

}  // namespace kit
