#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "kit/net/ImageLoader.h"
#include "kit/ui/Image.h"
#include "kit/ui/View.h"

namespace kit {

// Shows an image placed by contentMode. Takes no touches by default.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImagePtr image);
    ~ImageView() override;
    std::string className() const override { return "ImageView"; }

    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    // The bundle image `name` (none when the bundle lacks it).
    void setImageNamed(const std::string& name);

    // Shows the image at `url` at once when the image loader holds it in
    // memory (then `completed` runs before this returns); otherwise shows
    // `placeholder` at once, then the image when the loader delivers it
    // (from its disk cache or the network). A later call (or setImage)
    // supersedes an earlier load. `completed` runs with the image (null on
    // failure) and whether it was loaded.
    using Completed = std::function<void(ImagePtr image, bool ok)>;
    void setImageURL(const std::string& url, ImagePtr placeholder = nullptr, Completed completed = nullptr);
    const std::string& imageURL() const { return url_; }
    void cancelImageLoad();
    // Whether the view waits for the loader to deliver the picture at
    // imageURL().
    bool loadingImage() const { return ticket_.pending(); }
    // Puts a load under way off: the placeholder stays, and unless someone
    // else waits for the picture its download stops. resumeImageLoad() asks
    // for it again, as setImageURL did, with the same completion.
    void deferImageLoad();
    bool imageLoadDeferred() const { return deferred_; }
    void resumeImageLoad();
    // The image of what the loader delivered (null when it failed).
    static ImagePtr imageOf(const ImageLoader::Result& result);

    Size sizeThatFits(Size size) const override;
    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    ImagePtr image_;
    std::string url_;
    ImageLoader::Ticket ticket_;
    Completed completed_;  // of the load under way or put off
    bool deferred_ = false;
};

}  // namespace kit
