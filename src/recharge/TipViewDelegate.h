#pragma once

// What the warning popup asks of the page that opened it. Both messages
// come only after the must-read countdown has ended.
class TipViewDelegate {
public:
    virtual ~TipViewDelegate() = default;
    // "继续充值": replace the warning by the order sheet (the mask stays).
    virtual void tipViewContinuePay() = 0;
    // "等会再说" (and the close button of a warning whose content could not
    // be loaded): remove the warning and its mask.
    virtual void tipViewClose() = 0;
};
