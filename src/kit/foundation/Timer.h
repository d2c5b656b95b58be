#pragma once
#include <functional>
#include <memory>

#include "kit/foundation/RunLoop.h"

namespace kit {

// A one-shot or repeating timer on the main run loop. A repeating timer that
// missed ticks fires once and keeps its period. The timer stops when
// invalidate() is called or when the last shared_ptr to it goes away.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback cb);
    ~Timer();

    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    // Fire now (as NSTimer's fire): calls the callback; a one-shot timer is
    // then invalidated.
    void fire();

private:
    Timer(double interval, bool repeats, Callback cb);
    void arm(double delay);

    double interval_;
    bool repeats_;
    Callback cb_;
    bool valid_ = true;
    RunLoop::TimerId pending_ = 0;
    double nextDue_ = 0;
};

}  // namespace kit
