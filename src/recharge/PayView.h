#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/ui/Geometry.h"
#include "kit/ui/View.h"
#include "recharge/PayViewDelegate.h"

namespace kit {
class Button;
class Label;
}  // namespace kit

// The order sheet: a close button above a white card with the order summary
// and, once the signed-in user's balances have been refreshed
// (get_user_info), the three payment channels and "确认支付".
//
// Create it with PayView::create(frame, summary); it starts the refresh at
// once. The summary is a JSON object of texts under "gamename", "plat",
// "account", "num" and "money" (a missing or non-text value shows empty).
//
// Busy: while a payment of this sheet is under way the channel buttons and
// "确认支付" ignore taps. The page takes a hold with holdBusy() before it
// sends pay_order and keeps it in that request's callbacks, and another
// while the payment is open in the Alipay client or the companion app: the
// sheet is busy while any hold lives, so it frees itself however the
// request ends (answer, failure, or no callback at all when the transport
// gives up). setBusy() is the plain switch for other uses.
class PayView : public kit::View {
    struct Token {
        explicit Token() = default;
    };

public:
    // Channel values of payType().
    static constexpr int32_t kNone = 0, kAlipay = 1, kWeChat = 2, kGold = 3;

    static std::shared_ptr<PayView> create(const kit::Rect& frame, const nlohmann::json& dic);
    PayView(Token, const kit::Rect& frame, const nlohmann::json& dic);
    ~PayView() override;
    std::string className() const override { return "PayView"; }

    void setDelegate(std::weak_ptr<PayViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<PayViewDelegate> delegate() const { return delegate_.lock(); }

    // The chosen channel: kNone until a channel button is tapped.
    int32_t payType() const { return payType_; }

    // Busy state (see above).
    std::shared_ptr<void> holdBusy();
    void setBusy(bool on);
    bool isBusy() const;

    // Parts of the sheet (channel buttons are null until the refresh
    // succeeded).
    std::shared_ptr<kit::Button> zfbBtn() const { return zfbBtn_; }
    std::shared_ptr<kit::Button> wxBtn() const { return wxBtn_; }
    std::shared_ptr<kit::Button> yeBtn() const { return yeBtn_; }
    std::shared_ptr<kit::Button> payBtn() const { return payBtn_; }
    kit::ViewPtr backView() const { return backView_; }
    kit::ViewPtr infoView() const { return infoView_; }

    // The user refresh (run once by create): get_user_info for the stored
    // user; on "ok" the user is stored and made current, then addPayType.
    void getUserInfo();
    // The channel row and the pay button.
    void addPayType();
    // Channel buttons: choose 1, 2, 3 (ignored while busy).
    void to_zfb();
    void to_wx();
    void to_ye();
    // The close button: payViewClose to the delegate.
    void close();
    // "确认支付": containPay with payType to the delegate (ignored while busy).
    void pay();
    // A dashed rule (#e8e8e8, 3 on 1 off) from `start` to `end` along the
    // bottom edge of `view`.
    static void drawDashLine(const kit::ViewPtr& view, kit::Point start, kit::Point end);

private:
    void initSubview(const nlohmann::json& dic);
    void choose(int32_t type);

    std::shared_ptr<kit::Button> zfbBtn_, wxBtn_, yeBtn_, payBtn_;
    int32_t payType_ = kNone;
    kit::ViewPtr backView_;
    kit::ViewPtr infoView_;
    std::weak_ptr<PayViewDelegate> delegate_;
    std::shared_ptr<int> busy_;  // number of live holds, plus one while setBusy(true)
    bool busySwitch_ = false;
};
