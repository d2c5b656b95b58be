#include "kit/foundation/Timer.h"

#include <cmath>

namespace kit {

Timer::Timer(double interval, bool repeats, Callback cb)
    : interval_(interval > 0 ? interval : 0.0001), repeats_(repeats), cb_(std::move(cb)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback cb) {
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(cb)));
    t->nextDue_ = RunLoop::main().now() + t->interval_;
    t->arm(t->interval_);
    return t;
}

Timer::~Timer() { invalidate(); }

void Timer::arm(double delay) {
    std::weak_ptr<Timer> weak = weak_from_this();
    pending_ = RunLoop::main().schedule(delay, [weak]() {
        auto self = weak.lock();
        if (!self || !self->valid_) return;
        self->pending_ = 0;
        if (self->repeats_) {
            // Next tick on the period grid; ticks already missed are skipped.
            double now = RunLoop::main().now();
            double next = self->nextDue_ + self->interval_;
            if (next <= now + 1e-9) {
                double missed = std::floor((now - self->nextDue_) / self->interval_);
                next = self->nextDue_ + (missed + 1) * self->interval_;
            }
            self->nextDue_ = next;
            self->arm(next - now);
        } else {
            self->valid_ = false;
        }
        auto cb = self->cb_;
        if (cb) cb(*self);
    });
}

void Timer::invalidate() {
    valid_ = false;
    if (pending_) {
        RunLoop::main().cancel(pending_);
        pending_ = 0;
    }
}

void Timer::fire() {
    if (!valid_) return;
    auto keep = shared_from_this();
    auto cb = cb_;
    if (!repeats_) invalidate();
    if (cb) cb(*this);
}

}  // namespace kit
