#include "kit/ui/ImageRepresentation.h"

namespace kit {

namespace {

ImageRepresentation::PNGEncoder& encoderSlot()
{
    static ImageRepresentation::PNGEncoder encoder;
    return encoder;
}

bool isPNG(const std::string& bytes) { return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

bool isJPEG(const std::string& bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
           static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff;
}

}  // namespace

void ImageRepresentation::setPNGEncoder(PNGEncoder encoder) { encoderSlot() = std::move(encoder); }

std::optional<std::string> ImageRepresentation::png(const Image& image)
{
    const std::string& own = image.encoded();
    if (isPNG(own))
        return own;
    const auto& encode = encoderSlot();
    auto pixels = image.bitmap();
    if (!encode || !pixels)
        return std::nullopt;
    auto bytes = encode(*pixels);
    if (!bytes || !isPNG(*bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> ImageRepresentation::jpeg(const Image& image)
{
    const std::string& own = image.encoded();
    if (isJPEG(own))
        return own;
    return std::nullopt;
}

}  // namespace kit
