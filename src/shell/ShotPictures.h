#pragma once
#include <cstdint>
#include <functional>

#include "kit/ui/View.h"

// A shot draws one frame of the app after start-up, and nothing after it:
// the pictures of image views that frame does not draw are put off (neither
// downloaded further nor decoded), and one that a later change brings into
// the frame is asked for again. Main thread.
class ShotPictures {
public:
    explicit ShotPictures(kit::View& root) : root_(root) {}

    // Puts off the loads of pictures outside the frame, and asks again for
    // those put off that are now in it. True when it asked again.
    bool keepToTheFrame();

    // Turns the main run loop until start-up's work (`busy`: exchanges,
    // decodings) is over and the frame's pictures are in, keeping to the
    // frame each turn; at most `limit` seconds. True when it went idle in
    // time.
    bool settle(double limit, const std::function<bool()>& busy);

private:
    kit::View& root_;
    bool looked_ = false;
    std::uint64_t requests_ = 0;  // the image loader's requests() when it last looked
};
