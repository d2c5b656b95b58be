#pragma once
#include <memory>

#include "kit/ui/Control.h"
#include "kit/ui/TabBarItem.h"

namespace kit {

class ImageView;
class Label;

// The control that a tab bar shows for one item: the image (or the selected
// image) above the title, and the badge at the image's top right.
class TabBarButton : public Control {
public:
    explicit TabBarButton(TabBarItemPtr item);
    std::string className() const override { return "TabBarButton"; }
    std::string accessibleText() const override;

    const TabBarItemPtr& item() const { return item_; }
    // Colours for the title (and the bar's tint) as the bar sees them.
    void setColors(const Color& selected, const Color& normal);
    // Re-reads the item.
    void refresh();

    std::shared_ptr<ImageView> imageView() const { return imageView_; }
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Label> badgeLabel() const { return badgeLabel_; }

    void layoutSubviews() override;

protected:
    void stateDidChange() override { refresh(); }

private:
    TabBarItemPtr item_;
    Color selectedColor_ = Color::systemBlue();
    Color normalColor_ = Color::fromHex(0x929292);
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> badgeLabel_;
};

}  // namespace kit
