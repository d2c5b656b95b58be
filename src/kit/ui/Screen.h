#pragma once
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

// The device's display. Bounds are in points; the current mode is the
// display's size in pixels (bounds × scale). The default is the 4.7-inch
// phone: 375 × 667 points at scale 2 (750 × 1334 pixels). Tests and the
// runnable app pick another mode with setMode.
class Screen {
public:
    struct Mode {
        Size pixels;
        double scale = 2;
        bool operator==(const Mode&) const = default;
    };

    static Screen& main();

    Rect bounds() const { return bounds_; }
    double scale() const { return mode_.scale; }
    // The current display mode's size in pixels.
    Size currentModeSize() const { return mode_.pixels; }
    const Mode& currentMode() const { return mode_; }

    // The modes a test can choose: 640 × 960 and 640 × 1136 (the small
    // displays), 750 × 1334 (the default), 1242 × 2208 at scale 3 and
    // 1125 × 2436 at scale 3.
    static const std::vector<Mode>& availableModes();
    // Switches to the mode with `pixels` (scale from the list above; 2 for
    // sizes not in it). Bounds become pixels ÷ scale.
    void setMode(Size pixels);
    void setMode(const Mode& mode);
    // Back to 750 × 1334 at scale 2.
    void reset();

    // True for the two small display modes (exactly 640 × 960 or 640 × 1136
    // pixels).
    bool isSmallDisplay() const;

private:
    Screen();
    Mode mode_;
    Rect bounds_;
};

}  // namespace kit
