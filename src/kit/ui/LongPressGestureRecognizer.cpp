#include "kit/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace kit {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer() {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void LongPressGestureRecognizer::touchBegan(const Touch& t) {
    touch_ = t;
    cancelTimer();
    if (!enabled) {
        fail();
        return;
    }
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().schedule(minimumPressDuration, [weak] {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self) return;
        self->timer_ = 0;
        if (self->state() != State::Possible) return;
        self->touch_.timestamp = RunLoop::main().now();
        self->setState(State::Began);
        if (self->onRecognized) self->onRecognized(*self);
    });
}

void LongPressGestureRecognizer::touchMoved(const Touch& t) {
    touch_ = t;
    if (state() == State::Possible) {
        double dx = t.location.x - t.startLocation.x, dy = t.location.y - t.startLocation.y;
        if (std::hypot(dx, dy) > allowableMovement) {
            cancelTimer();
            fail();
        }
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void LongPressGestureRecognizer::touchEnded(const Touch& t) {
    touch_ = t;
    cancelTimer();
    if (state() == State::Began || state() == State::Changed) setState(State::Ended);
    else if (state() == State::Possible) fail();
}

void LongPressGestureRecognizer::touchCancelled(const Touch& t) {
    cancelTimer();
    GestureRecognizer::touchCancelled(t);
}

void LongPressGestureRecognizer::reset() {
    cancelTimer();
    GestureRecognizer::reset();
}

}  // namespace kit
