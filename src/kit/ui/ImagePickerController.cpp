#include "kit/ui/ImagePickerController.h"

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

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
