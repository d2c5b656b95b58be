#include "kit/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextEngine.h"

namespace kit {

namespace {
constexpr auto u32 = [](ControlState s) { return static_cast<std::uint32_t>(s); };
}

Button::Button() { init({}); }
Button::Button(const Rect& frame) { init(frame); }
Button::Button(Type type, const Rect& frame) : type_(type) { init(frame); }

void Button::init(const Rect& frame) {
    setFrame(frame);
    imageView_ = std::make_shared<ImageView>();
    imageView_->contentMode = ContentMode::ScaleAspectFit;
    imageView_->hidden = true;
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->font = Font::system(15);
    titleLabel_->textAlignment = TextAlignment::Center;
    titleLabel_->lineBreakMode = LineBreakMode::TruncatingMiddle;
    titleLabel_->hidden = true;
    insertSubview(imageView_, 0);
    insertSubview(titleLabel_, 1);
    updateContent();
}

template <class V>
std::optional<V> Button::lookup(const std::map<ControlState, V>& m, ControlState s) {
    auto it = m.find(s);
    if (it != m.end()) return it->second;
    if ((u32(s) & u32(ControlState::Selected)) && (u32(s) & u32(ControlState::Highlighted))) {
        it = m.find(ControlState::Selected);
        if (it != m.end()) return it->second;
    }
    it = m.find(ControlState::Normal);
    if (it != m.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::string& title, ControlState state) {
    titles_[state] = title;
    updateContent();
}

void Button::setTitleColor(const Color& color, ControlState state) {
    titleColors_[state] = color;
    updateContent();
}

void Button::setImage(ImagePtr image, ControlState state) {
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    updateContent();
}

void Button::setBackgroundImage(ImagePtr image, ControlState state) {
    if (image) backgroundImages_[state] = std::move(image);
    else backgroundImages_.erase(state);
    updateContent();
}

void Button::setAttributedTitle(const AttributedString& title, ControlState state) {
    attributedTitles_[state] = title;
    updateContent();
}

std::string Button::titleForState(ControlState state) const {
    if (auto a = lookup(attributedTitles_, state)) return a->text();
    return lookup(titles_, state).value_or("");
}

Color Button::titleColorForState(ControlState state) const {
    if (auto c = lookup(titleColors_, state)) {
        // A system button dims its own colour while pressed.
        if (type_ == Type::System && (u32(state) & u32(ControlState::Highlighted)) &&
            titleColors_.find(state) == titleColors_.end())
            return c->withAlpha(c->a * 0.2);
        return *c;
    }
    if (type_ == Type::System) {
        if (u32(state) & u32(ControlState::Disabled)) return Color::fromWhite(0.56);
        if (u32(state) & u32(ControlState::Highlighted)) return tintColor.withAlpha(0.2);
        return tintColor;
    }
    return Color::white();
}

ImagePtr Button::imageForState(ControlState state) const { return lookup(images_, state).value_or(nullptr); }

ImagePtr Button::backgroundImageForState(ControlState state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

std::optional<AttributedString> Button::attributedTitleForState(ControlState state) const {
    return lookup(attributedTitles_, state);
}

void Button::stateDidChange() { updateContent(); }

void Button::updateContent() {
    if (!titleLabel_) return;
    ControlState s = state();
    if (auto a = attributedTitleForState(s)) titleLabel_->setAttributedText(*a);
    else titleLabel_->setText(titleForState(s));
    titleLabel_->textColor = titleColorForState(s);
    titleLabel_->hidden = titleLabel_->text().empty();
    imageView_->setImage(currentImage());
    imageView_->hidden = !imageView_->image();
    setNeedsLayout();
}

Size Button::titleSize() const {
    if (titleLabel_->text().empty()) return {0, 0};
    return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
    auto img = imageView_->image();
    return img ? img->size() : Size();
}

void Button::contentRects(Rect& imageR, Rect& titleR) const {
    const Rect content = bounds().inset(contentEdgeInsets);
    Size is = imageSize();
    Size ts = titleSize();
    // An image larger than the content area is scaled down to fit.
    if (is.width > 0 && is.height > 0 && (is.width > content.width() || is.height > content.height())) {
        double s = std::min(content.width() / is.width, content.height() / is.height);
        s = std::max(0.0, s);
        is = {is.width * s, is.height * s};
    }
    double availTitle = std::max(0.0, content.width() - is.width - titleEdgeInsets.left - titleEdgeInsets.right);
    ts.width = std::min(ts.width, availTitle);
    ts.height = std::min(ts.height, std::max(0.0, content.height()));
    double groupW = is.width + ts.width;
    double x0;
    switch (contentHorizontalAlignment) {
    case ContentHorizontalAlignment::Left: x0 = content.minX(); break;
    case ContentHorizontalAlignment::Right: x0 = content.maxX() - groupW; break;
    case ContentHorizontalAlignment::Fill:
        x0 = content.minX();
        if (ts.width > 0) ts.width = std::max(ts.width, content.width() - is.width);
        break;
    default: x0 = content.midX() - groupW / 2; break;
    }
    auto yFor = [&](double h) {
        switch (contentVerticalAlignment) {
        case ContentVerticalAlignment::Top: return content.minY();
        case ContentVerticalAlignment::Bottom: return content.maxY() - h;
        default: return content.midY() - h / 2;
        }
    };
    auto shift = [&](const EdgeInsets& e, double& dx, double& dy) {
        switch (contentHorizontalAlignment) {
        case ContentHorizontalAlignment::Left: dx = e.left; break;
        case ContentHorizontalAlignment::Right: dx = -e.right; break;
        default: dx = (e.left - e.right) / 2; break;
        }
        switch (contentVerticalAlignment) {
        case ContentVerticalAlignment::Top: dy = e.top; break;
        case ContentVerticalAlignment::Bottom: dy = -e.bottom; break;
        default: dy = (e.top - e.bottom) / 2; break;
        }
    };
    double dx, dy;
    shift(imageEdgeInsets, dx, dy);
    imageR = {x0 + dx, yFor(is.height) + dy, is.width, is.height};
    shift(titleEdgeInsets, dx, dy);
    titleR = {x0 + is.width + dx, yFor(ts.height) + dy, ts.width, ts.height};
}

Rect Button::titleRect() const {
    Rect i, t;
    contentRects(i, t);
    return t;
}

Rect Button::imageRect() const {
    Rect i, t;
    contentRects(i, t);
    return i;
}

void Button::layoutSubviews() {
    Rect i, t;
    contentRects(i, t);
    imageView_->setFrame(i);
    titleLabel_->setFrame(t);
}

Size Button::sizeThatFits(Size) const {
    Size is = imageSize(), ts = titleSize();
    double w = is.width + ts.width + contentEdgeInsets.left + contentEdgeInsets.right;
    double h = std::max(is.height, ts.height) + contentEdgeInsets.top + contentEdgeInsets.bottom;
    return {std::ceil(w), std::ceil(h)};
}

bool Button::tap() {
    if (!isEnabled() || hidden || !userInteractionEnabled) return false;
    sendActions(ControlEvent::TouchUpInside);
    return true;
}

void Button::draw(Canvas& canvas, const Rect& dirty) {
    // The title font may have changed since the last layout.
    layoutSubviews();
    if (auto bg = currentBackgroundImage()) canvas.drawImage(*bg, bounds(), ContentMode::ScaleToFill);
}

}  // namespace kit
