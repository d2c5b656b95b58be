#pragma once
#include <cstdint>

// What the order sheet asks of the page that opened it.
class PayViewDelegate {
public:
    virtual ~PayViewDelegate() = default;
    // "确认支付": pay through `payType` (0 none chosen, 1 Alipay, 2 WeChat
    // through the companion app, 3 gold balance). Sent whatever the value.
    virtual void containPay(int32_t payType) = 0;
    // The close button: remove the sheet and its mask.
    virtual void payViewClose() = 0;
};
