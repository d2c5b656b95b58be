#pragma once
#include <memory>

#include "kit/render/CairoCanvas.h"
#include "kit/render/Surface.h"
#include "kit/ui/Image.h"

namespace kit {

// A bitmap to draw a new image into (the phone's image context): a
// transparent surface of the given pixel size and scale, a canvas on it in
// points, and the finished image as PNG data, so that it can be shown,
// compared and saved as it is.
//
//   ImageContext ctx(400, 400);            // scale 1: points are pixels
//   ctx.canvas().fillRect({0, 0, 400, 400}, Color::white());
//   ImagePtr image = ctx.image();
class ImageContext {
public:
    ImageContext(int widthPx, int heightPx, double scale = 1.0);
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    bool valid() const { return surface_.valid(); }
    Canvas& canvas() { return *canvas_; }
    // What has been drawn so far, as an image of the context's scale; null
    // when the context could not be made.
    ImagePtr image() const;

private:
    Surface surface_;
    std::unique_ptr<CairoCanvas> canvas_;
};

}  // namespace kit
