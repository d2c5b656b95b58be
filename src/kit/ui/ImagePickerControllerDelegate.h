#pragma once
#include "kit/ui/Image.h"

namespace kit {

class ImagePickerController;

// What a picker hands over: the picture as taken or chosen, and the user's
// cropped version when the picker allows editing (else null).
struct PickedMedia {
    ImagePtr originalImage;
    ImagePtr editedImage;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // The user has chosen a picture. The delegate dismisses the picker.
    virtual void imagePickerController(ImagePickerController& picker, const PickedMedia& info) = 0;
    // The user has cancelled. By default the picker is dismissed.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

}  // namespace kit
