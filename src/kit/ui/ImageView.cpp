#include "kit/ui/ImageView.h"

namespace kit {

ImageView::ImageView() { userInteractionEnabled = false; }

ImageView::ImageView(const Rect& frame) : View(frame) { userInteractionEnabled = false; }

ImageView::ImageView(ImagePtr image) : image_(std::move(image)) {
    userInteractionEnabled = false;
    if (image_) setFrame({0, 0, image_->size().width, image_->size().height});
}

ImageView::~ImageView() { ticket_.cancel(); }

void ImageView::setImage(ImagePtr image) {
    cancelImageLoad();
    url_.clear();
    image_ = std::move(image);
}

void ImageView::setImageNamed(const std::string& name) { setImage(Image::named(name)); }

void ImageView::cancelImageLoad() { ticket_.cancel(); }

void ImageView::setImageURL(const std::string& url, ImagePtr placeholder, Completed completed) {
    cancelImageLoad();
    url_ = url;
    image_ = std::move(placeholder);
    if (url.empty()) {
        if (completed) completed(nullptr, false);
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    ticket_ = ImageLoader::shared().load(url, [weak, url, completed](const ImageLoader::Result& r) {
        auto self = std::static_pointer_cast<ImageView>(weak.lock());
        ImagePtr img;
        // Decoded off the main thread when the loader has a decoder.
        if (r.bitmap)
            img = Image::fromBitmap(r.bitmap);
        else if (r.ok())
            img = Image::fromData(std::string(r.bytes->begin(), r.bytes->end()));
        if (self && self->url_ == url && img) self->image_ = img;
        if (completed) completed(img, img != nullptr);
    });
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size(); }

void ImageView::draw(Canvas& canvas, const Rect& dirty) {
    if (image_) canvas.drawImage(*image_, bounds(), contentMode);
}

}  // namespace kit
