#include "kit/render/ImageContext.h"

#include <string>
#include <vector>

#include "kit/render/ImageCodec.h"

namespace kit {

ImageContext::ImageContext(int widthPx, int heightPx, double scale)
    : surface_(widthPx > 0 ? widthPx : 1, heightPx > 0 ? heightPx : 1, scale > 0 ? scale : 1.0),
      canvas_(std::make_unique<CairoCanvas>(surface_)) {}

ImagePtr ImageContext::image() const {
    if (!surface_.valid()) return nullptr;
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(surface_);
    if (png.empty()) return nullptr;
    return Image::fromData(std::string(png.begin(), png.end()), surface_.scale());
}

}  // namespace kit
