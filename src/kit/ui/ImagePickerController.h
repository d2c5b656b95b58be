#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ImagePickerControllerDelegate.h"
#include "kit/ui/ViewController.h"

namespace kit {

class Button;

// The system's picture chooser, presented full screen: the camera or the
// saved photos. This stand-in shows a black screen with a cancel button,
// and for the saved photos the photo album's pictures (PhotoAlbum), four
// to a row: a tap on one picks it. The camera's picture comes from the
// system's side (finishPicking), which a test plays.
class ImagePickerController : public ViewController {
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

    std::string className() const override { return "ImagePickerController"; }

    SourceType sourceType = SourceType::PhotoLibrary;
    bool allowsEditing = false;

    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;

    // ---- the system's side -------------------------------------------------
    // The user picks a picture: the delegate is told (nothing without one).
    void finishPicking(const PickedMedia& info);
    // The user cancels: the delegate is told, or the picker dismissed when
    // there is none.
    void cancel();

    std::shared_ptr<Button> cancelButton() const { return cancelButton_; }
    // The album's pictures shown, in the album's order (none for the camera).
    const std::vector<std::shared_ptr<Button>>& photoButtons() const { return photos_; }

private:
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::shared_ptr<Button> cancelButton_;
    std::vector<std::shared_ptr<Button>> photos_;
};

}  // namespace kit
