#pragma once

// What the gift details popup asks of the page that shows it.
class GiftDetailViewDelegate {
public:
    virtual ~GiftDetailViewDelegate() = default;
    // The close icon or "关闭" was tapped: remove the popup and its dimming.
    virtual void giftDetailViewClose() = 0;
};
