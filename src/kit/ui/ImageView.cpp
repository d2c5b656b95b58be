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
    completed_ = nullptr;
    deferred_ = false;
    image_ = std::move(image);
}

void ImageView::setImageNamed(const std::string& name) { setImage(Image::named(name)); }

void ImageView::cancelImageLoad() { ticket_.cancel(); }

void ImageView::deferImageLoad() {
    if (!loadingImage()) return;
    ticket_.cancel();
    deferred_ = true;
}

void ImageView::resumeImageLoad() {
    if (!deferred_) return;
    setImageURL(std::string(url_), image_, completed_);
}

ImagePtr ImageView::imageOf(const ImageLoader::Result& r) {
    // Decoded off the main thread when the loader has a decoder.
    if (r.bitmap) return Image::fromBitmap(r.bitmap);
    if (r.ok()) return Image::fromData(std::string(r.bytes->begin(), r.bytes->end()));
    return nullptr;
}

void ImageView::setImageURL(const std::string& url, ImagePtr placeholder, Completed completed) {
    cancelImageLoad();
    url_ = url;
    deferred_ = false;
    completed_ = nullptr;
    if (url.empty()) {
        image_ = std::move(placeholder);
        if (completed) completed(nullptr, false);
        return;
    }
    // A picture shown before, still in memory, is shown again at once: a
    // reused row or a reloaded list never flashes its placeholder.
    if (ImagePtr shown = imageOf(ImageLoader::shared().fromMemory(url))) {
        image_ = std::move(shown);
        if (completed) completed(image_, true);
        return;
    }
    image_ = std::move(placeholder);
    // Kept while the load is under way, for a resume after a deferral.
    completed_ = completed;
    std::weak_ptr<View> weak = weak_from_this();
    ticket_ = ImageLoader::shared().load(url, [weak, url, completed](const ImageLoader::Result& r) {
        auto self = std::static_pointer_cast<ImageView>(weak.lock());
        ImagePtr img = imageOf(r);
        if (self && self->url_ == url) {
            if (img) self->image_ = img;
            self->completed_ = nullptr;
        }
        if (completed) completed(img, img != nullptr);
    });
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size(); }

void ImageView::draw(Canvas& canvas, const Rect& dirty) {
    if (image_) canvas.drawImage(*image_, bounds(), contentMode);
}

}  // namespace kit
