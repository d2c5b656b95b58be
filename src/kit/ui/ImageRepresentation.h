#pragma once
#include <functional>
#include <optional>
#include <string>

#include "kit/ui/Image.h"

namespace kit {

// An image as file data, as the phone's PNG and JPEG representations give
// it.
class ImageRepresentation {
public:
    // Turns pixels into PNG bytes; the render layer installs one.
    using PNGEncoder = std::function<std::optional<std::string>(const Bitmap& pixels)>;
    static void setPNGEncoder(PNGEncoder encoder);

    // PNG bytes: the image's own bytes when it was read from a PNG, else its
    // pixels encoded; none when there are no pixels or no encoder.
    static std::optional<std::string> png(const Image& image);
    // JPEG bytes: the image's own bytes when it was read from a JPEG; none
    // otherwise (the kit writes no JPEG of its own).
    static std::optional<std::string> jpeg(const Image& image);
};

}  // namespace kit
