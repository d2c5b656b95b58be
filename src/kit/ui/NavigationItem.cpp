#include "kit/ui/NavigationItem.h"

namespace kit {

void NavigationItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void NavigationItem::setTitleView(ViewPtr view) {
    titleView_ = std::move(view);
    changed();
}

BarButtonItemPtr NavigationItem::leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }

BarButtonItemPtr NavigationItem::rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool) {
    std::vector<BarButtonItemPtr> items;
    if (item) items.push_back(std::move(item));
    setLeftBarButtonItems(std::move(items));
}

void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool) {
    std::vector<BarButtonItemPtr> items;
    if (item) items.push_back(std::move(item));
    setRightBarButtonItems(std::move(items));
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
    std::erase(items, nullptr);
    left_ = std::move(items);
    watch(left_);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items, bool) {
    std::erase(items, nullptr);
    right_ = std::move(items);
    watch(right_);
    changed();
}

void NavigationItem::setHidesBackButton(bool hidden, bool) {
    hidesBackButton_ = hidden;
    changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
    backItem_ = std::move(item);
    if (backItem_) watch({backItem_});
    changed();
}

void NavigationItem::setChangeHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
    watch(left_);
    watch(right_);
    if (backItem_) watch({backItem_});
}

void NavigationItem::changed() {
    if (changed_) changed_();
}

void NavigationItem::watch(const std::vector<BarButtonItemPtr>& items) {
    // Items report to whoever shows this navigation item now.
    for (const auto& item : items) {
        auto handler = changed_;
        item->setChangeHandler([handler] {
            if (handler) handler();
        });
    }
}

}  // namespace kit
