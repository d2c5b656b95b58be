#pragma once
#include <memory>

#include "kit/ui/Geometry.h"

namespace kit {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger. Locations are in the coordinates of the window (the root of
// the tree the touch was delivered in).
struct Touch {
    Point location;          // window coordinates, now
    Point previousLocation;  // window coordinates, at the previous event
    Point startLocation;     // window coordinates, where the finger went down
    double timestamp = 0;    // run-loop clock
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    std::weak_ptr<View> view;  // the view hit when the finger went down

    // The location in `v`'s bounds coordinates (window coordinates for null).
    Point locationIn(const View* v) const;
    Point previousLocationIn(const View* v) const;
};

}  // namespace kit
