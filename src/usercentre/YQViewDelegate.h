#pragma once
#include "kit/ui/Image.h"

// What the share panel reports to its page. The panel itself does nothing
// in answer to a tap or a press.
class YQViewDelegate {
public:
    virtual ~YQViewDelegate() = default;
    // A long press on the QR card began; `image` is the card.
    virtual void yqViewLongPress(const kit::ImagePtr& image) = 0;
    // A share button was tapped: its tag, 101 to 105.
    virtual void shareClick(long tag) = 0;
};
