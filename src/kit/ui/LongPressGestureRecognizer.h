#pragma once
#include "kit/foundation/RunLoop.h"
#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Begins once the finger has stayed down for minimumPressDuration (on the
// run loop's clock) without moving more than allowableMovement; then
// reports Changed on moves and Ended when the finger lifts. A press that
// lifts earlier fails and reports nothing.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

    void touchBegan(const Touch& t) override;
    void touchMoved(const Touch& t) override;
    void touchEnded(const Touch& t) override;
    void touchCancelled(const Touch& t) override;
    void reset() override;

private:
    void cancelTimer();
    RunLoop::TimerId timer_ = 0;
};

}  // namespace kit
