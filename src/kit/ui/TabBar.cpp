#include "kit/ui/TabBar.h"

#include "kit/ui/Screen.h"
#include "kit/ui/TabBarButton.h"

namespace kit {

namespace {
const Color kDefaultBarColor = Color::fromHex(0xf7f7f7);
const Color kHairline = Color::fromWhite(0, 0.3);

Rect defaultFrame() {
    Rect s = Screen::main().bounds();
    return Rect(0, s.height() - TabBar::kHeight, s.width(), TabBar::kHeight);
}
}  // namespace

TabBar::Appearance& TabBar::appearance() {
    static Appearance a;
    return a;
}

TabBar::TabBar() : View(defaultFrame()) {}

TabBar::TabBar(const Rect& frame) : View(frame) {}

TabBar::~TabBar() {
    for (auto& item : items_) item->setChangeHandler(nullptr);
}

void TabBar::setItems(std::vector<TabBarItemPtr> items) {
    std::erase(items, nullptr);
    for (auto& item : items_) item->setChangeHandler(nullptr);
    items_ = std::move(items);
    if (selected_ && *selected_ >= items_.size()) selected_.reset();
    std::weak_ptr<View> weak = weak_from_this();
    for (auto& item : items_) {
        item->setChangeHandler([weak] {
            if (auto self = std::static_pointer_cast<TabBar>(weak.lock())) self->refreshButtons();
        });
    }
    rebuildButtons();
}

void TabBar::setSelectedIndex(std::optional<std::size_t> index) {
    if (index && *index >= items_.size()) index.reset();
    selected_ = index;
    refreshButtons();
}

TabBarItemPtr TabBar::selectedItem() const { return selected_ ? items_[*selected_] : nullptr; }

void TabBar::setTintColor(const Color& c) {
    tint_ = c;
    refreshButtons();
}

void TabBar::setUnselectedItemTintColor(const Color& c) {
    unselectedTint_ = c;
    refreshButtons();
}

void TabBar::userSelected(std::size_t index) {
    if (index >= items_.size() || !items_[index]->isEnabled()) return;
    if (onSelect_) {
        auto handler = onSelect_;
        handler(index);
    } else {
        setSelectedIndex(index);
    }
}

std::shared_ptr<TabBarButton> TabBar::buttonForItem(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

void TabBar::rebuildButtons() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    std::weak_ptr<View> weak = weak_from_this();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<TabBarButton>(items_[i]);
        button->addTarget([weak, i](Control&) {
            if (auto self = std::static_pointer_cast<TabBar>(weak.lock())) self->userSelected(i);
        }, ControlEvent::TouchUpInside);
        buttons_.push_back(button);
        addSubview(button);
    }
    refreshButtons();
    setNeedsLayout();
    layoutSubviews();
}

void TabBar::refreshButtons() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setColors(tint_, unselectedTint_);
        buttons_[i]->setSelected(selected_ && *selected_ == i);
        buttons_[i]->refresh();
    }
}

Size TabBar::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : Screen::main().bounds().width(), kHeight};
}

void TabBar::layoutSubviews() {
    const Rect b = bounds();
    if (buttons_.empty()) return;
    const double w = b.width() / static_cast<double>(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame(Rect(b.x() + w * static_cast<double>(i), b.y(), w, b.height()));
        buttons_[i]->layoutSubviews();
    }
}

void TabBar::draw(Canvas& canvas, const Rect& dirty) {
    const Rect b = bounds();
    ImagePtr bg = backgroundImage ? backgroundImage : appearance().backgroundImage;
    if (bg) {
        canvas.drawImage(*bg, b, ContentMode::ScaleToFill);
    } else if (backgroundColor.isClear()) {
        canvas.fillRect(b, barTintColor.value_or(kDefaultBarColor));
    }
    ImagePtr shadow = shadowImage ? shadowImage : appearance().shadowImage;
    if (shadow) {
        Size s = shadow->size();
        if (!s.isEmpty()) canvas.drawImage(*shadow, Rect(b.x(), b.y(), b.width(), s.height), ContentMode::ScaleToFill);
    } else {
        canvas.fillRect(Rect(b.x(), b.y(), b.width(), 0.5), kHairline);
    }
}

}  // namespace kit
