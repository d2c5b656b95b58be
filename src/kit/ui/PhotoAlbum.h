#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Image.h"

namespace kit {

// The device's photo album: a folder of image files ("IMG_0001.png", ...),
// <home>/PhotoAlbum unless set otherwise. Saving reports back on a later
// turn of the main run loop, with an error text on failure.
class PhotoAlbum {
public:
    using Completion = std::function<void(const std::optional<std::string>& error)>;
    // Turns an image of pixels into PNG bytes (the render layer installs it).
    using Encoder = std::function<std::optional<std::string>(const Image& image)>;

    static void savePNG(const std::string& pngBytes, Completion completion = nullptr);
    // The image's own file or bytes (PNG or JPEG, kept as they are), else
    // its pixels as PNG through the encoder.
    static void saveImage(const ImagePtr& image, Completion completion = nullptr);

    static std::string folder();
    static void setFolder(const std::string& folder);
    static void setEncoder(Encoder encoder);
    // The saved files, oldest first.
    static std::vector<std::string> savedFiles();

private:
    static void save(const std::string& bytes, const std::string& extension, Completion completion);
};

}  // namespace kit
