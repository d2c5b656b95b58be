#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Bitmap.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"

namespace kit {


enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw,
    Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
};

// Where an image of `imageSize` lands inside `bounds` for a content mode.
Rect contentRect(ContentMode mode, Size imageSize, const Rect& bounds);

// An immutable image: a named file of the bundle, encoded bytes (PNG or
// JPEG, e.g. from the network), or pixels. Its size is in points: pixels
// divided by the scale (2 for "@2x" files).
class Image {
public:
    enum class Source { File, Data, Pixels };

    // Turns encoded bytes into pixels; the render layer installs one
    // (Cairo for PNG, libjpeg for JPEG). nullopt when it cannot decode.
    using Decoder = std::function<std::optional<Bitmap>(const std::string& bytes)>;
    static void setDecoder(Decoder decoder);
    static bool hasDecoder();

    // The bundle image `name` (Paths::imagePath), cached; nullptr when the
    // bundle has no such image.
    static std::shared_ptr<const Image> named(const std::string& name);
    // A file; scale 0 takes it from an "@2x"/"@3x" suffix (else 1).
    // nullptr when the file cannot be read or is no image.
    static std::shared_ptr<const Image> fromFile(const std::string& path, double scale = 0);
    // Encoded PNG/JPEG bytes; nullptr when they are no image, or when their
    // header declares a picture larger than Limits::maxPicturePixels().
    static std::shared_ptr<const Image> fromData(std::string bytes, double scale = 1);
    static std::shared_ptr<const Image> fromBitmap(Bitmap pixels, double scale = 1);
    // Shares pixels decoded elsewhere (the image loader's); nullptr for none.
    static std::shared_ptr<const Image> fromBitmap(std::shared_ptr<const Bitmap> pixels, double scale = 1);
    // A plain colour image (as a 1 × 1 point image by default).
    static std::shared_ptr<const Image> filled(const Color& color, Size size = {1, 1}, double scale = 1);
    static void clearNamedCache();

    Source source() const { return source_; }
    const std::string& name() const { return name_; }  // bundle name, if any
    const std::string& path() const { return path_; }  // file path, if any
    double scale() const { return scale_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    Size size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }
    // The encoded bytes (read from the file on first use); empty for pixels.
    const std::string& encoded() const;
    // The pixels, decoded on first use; nullptr when no decoder can read them.
    std::shared_ptr<const Bitmap> bitmap() const;

    // Unique to this image in the process (an address may be reused).
    std::uint64_t serial() const { return serial_; }

    // Pixel size from a PNG or JPEG header.
    static std::optional<std::pair<int, int>> probeSize(const std::string& bytes);
    // The bytes begin as a PNG file does, or as a JPEG file does.
    static bool isPNG(const std::string& bytes);
    static bool isJPEG(const std::string& bytes);

    Image(Source source, double scale);  // use the factories

private:
    // Keeps encoded bytes and reads their pixel size; false when they are no image.
    bool takeEncoded(std::string bytes);
    Source source_;
    std::uint64_t serial_;
    std::string name_, path_;
    double scale_ = 1;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    mutable std::string encoded_;
    mutable bool encodedLoaded_ = false;
    mutable std::shared_ptr<const Bitmap> bitmap_;
    mutable bool decodeTried_ = false;
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace kit
