#include "kit/ui/TapGestureRecognizer.h"

#include <cmath>

namespace kit {

void TapGestureRecognizer::touchMoved(const Touch& t) {
    touch_ = t;
    if (state() != State::Possible) return;
    double dx = t.location.x - t.startLocation.x, dy = t.location.y - t.startLocation.y;
    if (std::hypot(dx, dy) > allowableMovement) fail();
}

void TapGestureRecognizer::touchEnded(const Touch& t) {
    touch_ = t;
    if (state() != State::Possible) return;
    double dx = t.location.x - t.startLocation.x, dy = t.location.y - t.startLocation.y;
    if (std::hypot(dx, dy) > allowableMovement) {
        fail();
        return;
    }
    if (t.tapCount < numberOfTapsRequired) return;  // waits for the next tap
    if (!enabled) {
        fail();
        return;
    }
    setState(State::Ended);
}

}  // namespace kit
