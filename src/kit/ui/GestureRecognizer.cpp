#include "kit/ui/GestureRecognizer.h"

#include "kit/ui/View.h"

namespace kit {

std::shared_ptr<View> GestureRecognizer::view() const {
    return view_ ? view_->weak_from_this().lock() : nullptr;
}

Point GestureRecognizer::locationInView(const View* v) const { return touch_.locationIn(v); }

void GestureRecognizer::touchCancelled(const Touch& t) {
    touch_ = t;
    if (recognized() && state_ != State::Ended) setState(State::Cancelled);
    else state_ = State::Failed;
}

void GestureRecognizer::reset() { state_ = State::Possible; }

void GestureRecognizer::fail() {
    if (state_ == State::Possible) state_ = State::Failed;
}

void GestureRecognizer::setState(State s) {
    state_ = s;
    // Keep this recognizer and its actions alive while they run: an action
    // may remove the recognizer or its view.
    auto self = weak_from_this().lock();
    auto actions = actions_;
    for (auto& a : actions)
        if (a) a(*this);
}

}  // namespace kit
