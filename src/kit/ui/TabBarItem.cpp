#include "kit/ui/TabBarItem.h"

namespace kit {

void TabBarItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void TabBarItem::setImage(ImagePtr image) {
    image_ = std::move(image);
    changed();
}

void TabBarItem::setSelectedImage(ImagePtr image) {
    selectedImage_ = std::move(image);
    changed();
}

void TabBarItem::setTitleTextAttributes(const TextAttributes& attrs, ControlState state) {
    titleAttributes_[state] = attrs;
    changed();
}

std::optional<TextAttributes> TabBarItem::titleTextAttributes(ControlState state) const {
    auto it = titleAttributes_.find(state);
    if (it == titleAttributes_.end()) return std::nullopt;
    return it->second;
}

void TabBarItem::setBadgeValue(std::optional<std::string> value) {
    badge_ = std::move(value);
    changed();
}

void TabBarItem::setEnabled(bool on) {
    enabled_ = on;
    changed();
}

}  // namespace kit
