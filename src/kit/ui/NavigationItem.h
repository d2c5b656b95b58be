#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/View.h"

namespace kit {

// What a navigation bar shows while a controller is on top: its title (or a
// title view), the items on the left and the right, and whether the back
// button is shown. Every controller has one (ViewController::navigationItem).
class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    ViewPtr titleView() const { return titleView_; }
    void setTitleView(ViewPtr view);

    // The first left/right item, or null.
    BarButtonItemPtr leftBarButtonItem() const;
    BarButtonItemPtr rightBarButtonItem() const;
    void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
    void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
    // Left items from the left edge inwards; right items from the right
    // edge inwards.
    const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
    const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
    void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    void setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool animated = false);

    // The back button is shown for an item above the bottom of the stack,
    // unless hidden here or replaced by left items.
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hidden, bool animated = false);
    // The item that the next controller's back button shows for this one
    // (its title, else this item's title, else "Back").
    BarButtonItemPtr backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(BarButtonItemPtr item);

    // The bar showing the item listens here.
    void setChangeHandler(std::function<void()> handler);

private:
    void changed();
    void watch(const std::vector<BarButtonItemPtr>& items);

    std::string title_;
    ViewPtr titleView_;
    std::vector<BarButtonItemPtr> left_, right_;
    bool hidesBackButton_ = false;
    BarButtonItemPtr backItem_;
    std::function<void()> changed_;
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

}  // namespace kit
