#pragma once

// What the discount explanation popup asks of the page that shows it.
class DiscountDesViewDelegate {
public:
    virtual ~DiscountDesViewDelegate() = default;
    // "我知道了" was tapped: remove the popup and its dimming.
    virtual void discountDesViewClose() = 0;
};
