#include "kit/ui/ImagePickerController.h"

#include <cmath>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"

namespace kit {

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker)
{
    picker.dismiss(true);
}

void ImagePickerController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->backgroundColor = Color::black();
    const double W = Screen::main().bounds().width();
    cancelButton_ = std::make_shared<Button>(Rect(W - 70, 20, 60, 44));
    cancelButton_->setTitle("取消");
    cancelButton_->setTitleColor(Color::white());
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    cancelButton_->addTarget(
        [weak](Control&) {
            if (auto picker = weak.lock())
                picker->cancel();
        },
        ControlEvent::TouchUpInside);
    view()->addSubview(cancelButton_);
    if (sourceType == SourceType::Camera) return;
    auto title = std::make_shared<Label>(Rect(80, 20, W - 160, 44));
    title->setText("相册");
    title->textColor = Color::white();
    title->font = Font::bold(17);
    title->textAlignment = TextAlignment::Center;
    view()->addSubview(title);
    // The album's pictures, four to a row under the bar, scrolling when
    // there are more than a screen holds.
    const double gap = 2, side = (W - 3 * gap) / 4, top = 64;
    const double H = Screen::main().bounds().height();
    auto grid = std::make_shared<ScrollView>(Rect(0, top, W, H - top));
    const auto files = PhotoAlbum::savedFiles();
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto photo = Image::fromFile(files[i]);
        if (!photo) continue;
        const std::size_t at = photos_.size();
        auto button = std::make_shared<Button>(Rect((at % 4) * (side + gap), (at / 4) * (side + gap), side, side));
        button->setImage(photo);
        button->imageView()->contentMode = ContentMode::ScaleAspectFill;
        button->imageView()->setClipsToBounds(true);
        button->addTarget(
            [weak, photo](Control&) {
                if (auto picker = weak.lock()) picker->finishPicking({photo, nullptr});
            },
            ControlEvent::TouchUpInside);
        grid->addSubview(button);
        photos_.push_back(button);
    }
    grid->setContentSize(Size(W, std::ceil(photos_.size() / 4.0) * (side + gap)));
    view()->addSubview(grid);
    if (photos_.empty()) {
        auto none = std::make_shared<Label>(Rect(0, H / 2 - 22, W, 44));
        none->setText("没有照片");
        none->textColor = Color::lightGray();
        none->textAlignment = TextAlignment::Center;
        view()->addSubview(none);
    }
}

void ImagePickerController::finishPicking(const PickedMedia& info)
{
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->imagePickerController(*this, info);
}

void ImagePickerController::cancel()
{
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->imagePickerControllerDidCancel(*this);
    else
        dismiss(true);
}

}  // namespace kit
