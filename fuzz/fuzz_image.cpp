// Picture decoding: the codec (with the decoded-size cap), images made from
// encoded bytes as views make them, and drawing the pixels scaled down.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "kit/foundation/Limits.h"
#include "kit/render/CairoCanvas.h"
#include "kit/render/ImageCodec.h"
#include "kit/render/Renderer.h"
#include "kit/render/Surface.h"
#include "kit/ui/Image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    kit::installRenderer();
    // A million pixels: each input decodes quickly, and the headers of the
    // regression pictures are still far beyond it.
    kit::Settings::set("max_picture_pixels", "1048576");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    const std::string bytes = fuzz::text(data, size);
    std::string error;
    const kit::Surface surface = kit::ImageCodec::decode(bytes, 0, &error);
    if (surface) {
        fuzz::require(kit::Limits::pictureAllowed(surface.width(), surface.height()), "a picture over the cap");
        surface.pixel(surface.width() - 1, surface.height() - 1);
    } else {
        fuzz::require(!error.empty(), "a failure without a reason");
    }
    kit::Image::probeSize(bytes);
    if (auto image = kit::Image::fromData(bytes)) {
        fuzz::require(kit::Limits::pictureAllowed(image->pixelWidth(), image->pixelHeight()),
                      "an image over the cap");
        if (image->bitmap()) {
            kit::Surface target(24, 24, 2);
            kit::CairoCanvas canvas(target);
            canvas.drawImage(*image, kit::Rect(0, 0, 12, 12), kit::ContentMode::ScaleAspectFit);
        }
    }
    return 0;
}
