#include "kit/ui/Image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"

namespace kit {

Rect contentRect(ContentMode mode, Size img, const Rect& b) {
    double w = img.width, h = img.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        if (w <= 0 || h <= 0) return b;
        double sx = b.width() / w, sy = b.height() / h;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double rw = w * s, rh = h * s;
        return {b.midX() - rw / 2, b.midY() - rh / 2, rw, rh};
    }
    case ContentMode::Center: return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    case ContentMode::Top: return {b.midX() - w / 2, b.minY(), w, h};
    case ContentMode::Bottom: return {b.midX() - w / 2, b.maxY() - h, w, h};
    case ContentMode::Left: return {b.minX(), b.midY() - h / 2, w, h};
    case ContentMode::Right: return {b.maxX() - w, b.midY() - h / 2, w, h};
    case ContentMode::TopLeft: return {b.minX(), b.minY(), w, h};
    case ContentMode::TopRight: return {b.maxX() - w, b.minY(), w, h};
    case ContentMode::BottomLeft: return {b.minX(), b.maxY() - h, w, h};
    case ContentMode::BottomRight: return {b.maxX() - w, b.maxY() - h, w, h};
    }
    return b;
}

namespace {

Image::Decoder& decoderSlot() {
    static Image::Decoder d;
    return d;
}

std::map<std::string, std::shared_ptr<const Image>>& namedCache() {
    static std::map<std::string, std::shared_ptr<const Image>> cache;
    return cache;
}

// A picture's file, read whole: the app's own files (the photo album, a
// chosen avatar) are outside input too. A file larger than the picture
// memory's default is no picture; a pipe, a device or a link inside the
// home is none either (and is never waited on).
bool readFile(const std::string& path, std::string& out) {
    LocalFiles::Contents file = LocalFiles::readFile(path, Limits::kDefaultImageMemoryBytes);
    if (file.outcome != LocalFiles::Outcome::Read) return false;
    out = std::move(file.bytes);
    return true;
}

double scaleFromName(const std::string& path) {
    auto dot = path.rfind('.');
    std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    if (endsWith(stem, "@3x")) return 3;
    if (endsWith(stem, "@2x")) return 2;
    return 1;
}

std::uint32_t be32(const std::string& b, std::size_t i) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 3]));
}

unsigned be16(const std::string& b, std::size_t i) {
    return (static_cast<unsigned>(static_cast<unsigned char>(b[i])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(b[i + 1]));
}

}  // namespace

void Image::setDecoder(Decoder decoder) { decoderSlot() = std::move(decoder); }
bool Image::hasDecoder() { return static_cast<bool>(decoderSlot()); }

Image::Image(Source source, double scale) : source_(source), scale_(scale > 0 ? scale : 1) {
    static std::atomic<std::uint64_t> next{1};
    serial_ = next.fetch_add(1, std::memory_order_relaxed);
}

bool Image::isPNG(const std::string& bytes) {
    return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

bool Image::isJPEG(const std::string& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
           static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff;
}

std::optional<std::pair<int, int>> Image::probeSize(const std::string& b) {
    static const char png[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (b.size() >= 24 && b.compare(0, 8, std::string(png, 8)) == 0 && b.compare(12, 4, "IHDR") == 0) {
        std::uint32_t w = be32(b, 16), h = be32(b, 20);
        if (w == 0 || h == 0 || w > 1u << 20 || h > 1u << 20) return std::nullopt;
        return std::make_pair(static_cast<int>(w), static_cast<int>(h));
    }
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xff && static_cast<unsigned char>(b[1]) == 0xd8) {
        std::size_t i = 2;
        while (i + 4 <= b.size()) {
            if (static_cast<unsigned char>(b[i]) != 0xff) return std::nullopt;
            unsigned char marker = static_cast<unsigned char>(b[i + 1]);
            if (marker == 0xff) {  // fill byte
                ++i;
                continue;
            }
            if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
                i += 2;
                continue;
            }
            unsigned len = be16(b, i + 2);
            if (len < 2) return std::nullopt;
            bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (sof) {
                if (i + 9 > b.size()) return std::nullopt;
                unsigned h = be16(b, i + 5), w = be16(b, i + 7);
                if (w == 0 || h == 0) return std::nullopt;
                return std::make_pair(static_cast<int>(w), static_cast<int>(h));
            }
            i += 2 + len;
        }
    }
    return std::nullopt;
}

std::shared_ptr<const Image> Image::named(const std::string& name) {
    std::string path = Paths::imagePath(name);
    if (path.empty()) return nullptr;
    auto& cache = namedCache();
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    auto img = fromFile(path);
    if (!img) return nullptr;
    std::const_pointer_cast<Image>(img)->name_ = name;
    cache[path] = img;
    return img;
}

void Image::clearNamedCache() { namedCache().clear(); }

std::shared_ptr<const Image> Image::fromFile(const std::string& path, double scale) {
    std::string bytes;
    if (!readFile(path, bytes)) return nullptr;
    auto img = std::make_shared<Image>(Source::File, scale > 0 ? scale : scaleFromName(path));
    img->path_ = path;
    if (!img->takeEncoded(std::move(bytes))) return nullptr;
    return img;
}

std::shared_ptr<const Image> Image::fromData(std::string bytes, double scale) {
    auto img = std::make_shared<Image>(Source::Data, scale);
    if (!img->takeEncoded(std::move(bytes))) return nullptr;
    return img;
}

bool Image::takeEncoded(std::string bytes) {
    encoded_ = std::move(bytes);
    encodedLoaded_ = true;
    if (auto sz = probeSize(encoded_)) {
        // Too large to ever decode: no image, rather than one that never draws.
        if (!Limits::pictureAllowed(static_cast<std::uint64_t>(sz->first), static_cast<std::uint64_t>(sz->second)))
            return false;
        pixelWidth_ = sz->first;
        pixelHeight_ = sz->second;
    } else if (auto bm = bitmap()) {
        pixelWidth_ = bm->width;
        pixelHeight_ = bm->height;
    } else {
        return false;
    }
    return true;
}

std::shared_ptr<const Image> Image::fromBitmap(Bitmap pixels, double scale) {
    return fromBitmap(std::make_shared<const Bitmap>(std::move(pixels)), scale);
}

std::shared_ptr<const Image> Image::fromBitmap(std::shared_ptr<const Bitmap> pixels, double scale) {
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
        pixels->argb.size() != static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height))
        return nullptr;
    auto img = std::make_shared<Image>(Source::Pixels, scale);
    img->pixelWidth_ = pixels->width;
    img->pixelHeight_ = pixels->height;
    img->bitmap_ = std::move(pixels);
    img->decodeTried_ = true;
    img->encodedLoaded_ = true;
    return img;
}

std::shared_ptr<const Image> Image::filled(const Color& c, Size size, double scale) {
    Bitmap bm;
    bm.width = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    bm.height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    auto ch = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    double a = std::clamp(c.a, 0.0, 1.0);
    std::uint32_t px = (ch(a) << 24) | (ch(c.r * a) << 16) | (ch(c.g * a) << 8) | ch(c.b * a);
    bm.argb.assign(static_cast<std::size_t>(bm.width) * static_cast<std::size_t>(bm.height), px);
    return fromBitmap(std::move(bm), scale);
}

const std::string& Image::encoded() const {
    if (!encodedLoaded_) {
        encodedLoaded_ = true;
        if (!path_.empty()) readFile(path_, encoded_);
    }
    return encoded_;
}

std::shared_ptr<const Bitmap> Image::bitmap() const {
    if (!decodeTried_) {
        auto& dec = decoderSlot();
        if (!dec) return nullptr;  // try again once a decoder is installed
        decodeTried_ = true;
        if (auto bm = dec(encoded())) {
            if (bm->width > 0 && bm->height > 0) bitmap_ = std::make_shared<const Bitmap>(std::move(*bm));
        }
    }
    return bitmap_;
}

}  // namespace kit
