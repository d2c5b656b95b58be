#include "kit/ui/ImageRepresentation.h"

namespace kit {

namespace {

ImageRepresentation::PNGEncoder& encoderSlot()
{
    static ImageRepresentation::PNGEncoder encoder;
    return encoder;
}

}  // namespace

void ImageRepresentation::setPNGEncoder(PNGEncoder encoder) { encoderSlot() = std::move(encoder); }

std::optional<std::string> ImageRepresentation::png(const Image& image)
{
    const std::string& own = image.encoded();
    if (Image::isPNG(own))
        return own;
    const auto& encode = encoderSlot();
    auto pixels = image.bitmap();
    if (!encode || !pixels)
        return std::nullopt;
    auto bytes = encode(*pixels);
    if (!bytes || !Image::isPNG(*bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> ImageRepresentation::jpeg(const Image& image)
{
    const std::string& own = image.encoded();
    if (Image::isJPEG(own))
        return own;
    return std::nullopt;
}

}  // namespace kit
