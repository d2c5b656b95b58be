#include "kit/ui/RefreshComponent.h"

#include "kit/ui/Label.h"

namespace kit {

RefreshComponent::RefreshComponent(double height, Action action) : height_(height), action_(std::move(action)) {
    label_ = std::make_shared<Label>();
    label_->font = Font::system(14);
    label_->textColor = Color::fromHex(0x666666);
    label_->textAlignment = TextAlignment::Center;
    label_->userInteractionEnabled = false;
    addSubview(label_);
}

RefreshComponent::~RefreshComponent() {
    if (auto sv = scrollView_.lock(); sv && observer_) sv->removeScrollObserver(observer_);
}

std::string RefreshComponent::accessibleText() const { return label_->text(); }

void RefreshComponent::attach(const std::shared_ptr<ScrollView>& sv) {
    if (auto old = scrollView_.lock(); old && observer_) old->removeScrollObserver(observer_);
    scrollView_ = sv;
    // A short list can still be pulled.
    sv->alwaysBounceVertical = true;
    std::weak_ptr<View> weak = weak_from_this();
    observer_ = sv->addScrollObserver([weak](ScrollView& s, ScrollEvent e) {
        if (auto self = std::static_pointer_cast<RefreshComponent>(weak.lock())) self->scrolled(s, e);
    });
    sv->addSubview(shared_from_this());
    setState(state_);
    place(*sv);
}

void RefreshComponent::scrolled(ScrollView& sv, ScrollEvent e) {
    if (superview().get() != &sv) return;  // taken out of the scroll view
    place(sv);
    if (state_ == State::Refreshing || state_ == State::NoMoreData) return;
    switch (e) {
    case ScrollEvent::DidScroll:
        if (sv.isDragging()) setState(pulledFarEnough(sv) ? State::Pulling : State::Idle);
        break;
    case ScrollEvent::DidEndDragging:
        if (state_ == State::Pulling) beginRefreshing();
        break;
    default:
        break;
    }
}

void RefreshComponent::beginRefreshing() {
    if (state_ == State::Refreshing) return;
    setState(State::Refreshing);
    if (action_) {
        auto keep = shared_from_this();
        auto action = action_;
        action();
    }
}

void RefreshComponent::endRefreshing() {
    if (state_ == State::Refreshing || state_ == State::Pulling) setState(State::Idle);
}

void RefreshComponent::setState(State s) {
    state_ = s;
    label_->setText(textFor(s));
    label_->setFrame(Rect(0, 0, bounds().width(), bounds().height()));
}

}  // namespace kit
