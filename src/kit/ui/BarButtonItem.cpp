#include "kit/ui/BarButtonItem.h"

namespace kit {

namespace {
Point& backTitleOffset() {
    static Point offset;
    return offset;
}
}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, Style style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = title;
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(ImagePtr image, Style style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(ViewPtr view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

void BarButtonItem::setTitle(const std::string& title) {
    title_ = title;
    changed();
}

void BarButtonItem::setImage(ImagePtr image) {
    image_ = std::move(image);
    changed();
}

void BarButtonItem::setCustomView(ViewPtr view) {
    customView_ = std::move(view);
    changed();
}

void BarButtonItem::setStyle(Style style) {
    style_ = style;
    changed();
}

void BarButtonItem::setEnabled(bool on) {
    enabled_ = on;
    changed();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    changed();
}

void BarButtonItem::setTitleTextAttributes(const TextAttributes& attrs, ControlState state) {
    titleAttributes_[state] = attrs;
    changed();
}

std::optional<TextAttributes> BarButtonItem::titleTextAttributes(ControlState state) const {
    auto it = titleAttributes_.find(state);
    if (it != titleAttributes_.end()) return it->second;
    it = titleAttributes_.find(ControlState::Normal);
    if (it != titleAttributes_.end()) return it->second;
    return std::nullopt;
}

bool BarButtonItem::trigger() {
    if (!enabled_ || !action_) return false;
    // The action may drop the last reference to this item (a screen that
    // replaces its bar items): run a copy.
    Action action = action_;
    action();
    return true;
}

void BarButtonItem::setBackButtonTitlePositionAdjustment(Point offset) { backTitleOffset() = offset; }

Point BarButtonItem::backButtonTitlePositionAdjustment() { return backTitleOffset(); }

}  // namespace kit
