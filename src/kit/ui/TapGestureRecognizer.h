#pragma once
#include "kit/ui/GestureRecognizer.h"

namespace kit {

// Recognizes when the finger lifts within `allowableMovement` points of
// where it went down.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired = 1;
    double allowableMovement = 10;

    void touchMoved(const Touch& t) override;
    void touchEnded(const Touch& t) override;
};

}  // namespace kit
