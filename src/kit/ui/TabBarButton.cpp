#include "kit/ui/TabBarButton.h"

#include <algorithm>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

namespace kit {

TabBarButton::TabBarButton(TabBarItemPtr item) : item_(std::move(item)) {
    imageView_ = std::make_shared<ImageView>();
    imageView_->contentMode = ContentMode::Center;
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->font = Font::system(10);
    titleLabel_->textAlignment = TextAlignment::Center;
    badgeLabel_ = std::make_shared<Label>();
    badgeLabel_->font = Font::system(13);
    badgeLabel_->textColor = Color::white();
    badgeLabel_->backgroundColor = Color::fromHex(0xff3b30);
    badgeLabel_->textAlignment = TextAlignment::Center;
    badgeLabel_->cornerRadius = 9;
    badgeLabel_->masksToBounds = true;
    for (auto& v : {std::static_pointer_cast<View>(imageView_), std::static_pointer_cast<View>(titleLabel_),
                    std::static_pointer_cast<View>(badgeLabel_)}) {
        v->userInteractionEnabled = false;
        addSubview(v);
    }
    refresh();
}

std::string TabBarButton::accessibleText() const { return item_ ? item_->title() : std::string(); }

void TabBarButton::setColors(const Color& selected, const Color& normal) {
    selectedColor_ = selected;
    normalColor_ = normal;
    refresh();
}

void TabBarButton::refresh() {
    if (!item_) return;
    const bool sel = isSelected();
    ImagePtr image = sel && item_->selectedImage() ? item_->selectedImage() : item_->image();
    imageView_->setImage(image);
    titleLabel_->setText(item_->title());
    // Normal attributes set the font for every state; the colour of the
    // selected title is the selected attributes' colour, else the bar's tint.
    Color color = normalColor_;
    Font font = Font::system(10);
    if (auto attrs = item_->titleTextAttributes(ControlState::Normal)) {
        if (attrs->color) color = *attrs->color;
        if (attrs->font) font = *attrs->font;
    }
    if (sel) {
        color = selectedColor_;
        if (auto attrs = item_->titleTextAttributes(ControlState::Selected)) {
            if (attrs->color) color = *attrs->color;
            if (attrs->font) font = *attrs->font;
        }
    }
    titleLabel_->textColor = color;
    titleLabel_->font = font;
    const auto& badge = item_->badgeValue();
    badgeLabel_->hidden = !badge.has_value();
    badgeLabel_->setText(badge.value_or(""));
    setEnabled(item_->isEnabled());
    setNeedsLayout();
}

void TabBarButton::layoutSubviews() {
    const Rect b = bounds();
    Size img = imageView_->image() ? imageView_->image()->size() : Size(0, 0);
    double imgW = std::min(img.width, b.width()), imgH = std::min(img.height, 30.0);
    imageView_->setFrame(Rect(b.midX() - imgW / 2, b.y() + 4 + (30 - imgH) / 2, imgW, imgH));
    titleLabel_->setFrame(Rect(b.x(), b.maxY() - 16, b.width(), 14));
    Size bs = badgeLabel_->sizeThatFits({0, 0});
    double bw = std::max(18.0, bs.width + 10);
    badgeLabel_->setFrame(Rect(b.midX() + 6, b.y() + 2, bw, 18));
}

}  // namespace kit
