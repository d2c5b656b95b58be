#include "kit/ui/CollectionViewCell.h"

namespace kit {

CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
    contentView_ = std::make_shared<View>(Rect({0, 0}, frame.size));
    addSubview(contentView_);
}

void CollectionViewCell::layoutSubviews() { contentView_->setFrame({{0, 0}, bounds().size}); }

}  // namespace kit
