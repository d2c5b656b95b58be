#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Control.h"
#include "kit/ui/Image.h"

namespace kit {

// What a tab bar shows for one tab: a title, an image and a selected image,
// title attributes per state, and a badge.
class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, ImagePtr image, ImagePtr selectedImage)
        : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    // The image shown while selected; the plain image when unset.
    ImagePtr selectedImage() const { return selectedImage_; }
    void setSelectedImage(ImagePtr image);

    // Images are drawn in their own colours when true; otherwise the bar
    // may tint them with its tint colour.
    bool drawsImagesInOriginalColors = false;

    void setTitleTextAttributes(const TextAttributes& attrs, ControlState state = ControlState::Normal);
    // The attributes set for exactly `state`, if any.
    std::optional<TextAttributes> titleTextAttributes(ControlState state = ControlState::Normal) const;

    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> value);

    long tag = 0;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);

    // The tab bar showing the item listens here.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed() {
        if (changed_) changed_();
    }
    std::string title_;
    ImagePtr image_, selectedImage_;
    std::map<ControlState, TextAttributes> titleAttributes_;
    std::optional<std::string> badge_;
    bool enabled_ = true;
    std::function<void()> changed_;
};

using TabBarItemPtr = std::shared_ptr<TabBarItem>;

}  // namespace kit
