#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/TextFieldDelegate.h"
#include "shell/BaseVC.h"
#include "shell/LoginVCDelegate.h"
#include "recharge/CZXZViewDelegate.h"
#include "recharge/ChooseAccountView.h"
#include "recharge/ChooseAccountViewDelegate.h"
#include "recharge/DiscountDesViewDelegate.h"
#include "recharge/GetGiftViewDelegate.h"
#include "recharge/GetSuccessViewDelegate.h"
#include "recharge/GiftDetailViewDelegate.h"
#include "recharge/PayViewDelegate.h"
#include "recharge/TipViewDelegate.h"
#include "recharge/WhatIsMoneyViewDelegate.h"

namespace kit {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class ScrollView;
class TextField;
class View;
class WebView;
}  // namespace kit
struct GameModel;
struct GiftModel;
class PayView;
class TipView;
class GetGiftView;
class GiftDetailView;
class GetSuccessView;
class CZXZView;
class DiscountDesView;
class WhatIsMoneyView;

// The page of one game on one provider platform (one game client, keyed by
// `cid`): header, discount strip, the three tabs (recharge form,
// introduction, gifts), the bottom bar with the unread-message badge and
// "确认订单", and every popup of the recharge and gift roads.
//
// Create it with std::make_shared, set `cid`, push it. It observes
// "PayResult" and "getMessage" from the loading of its view until it is
// destroyed, also while it is covered.
//
// A shown price belongs to the account and quantity it was asked for:
// editing either field clears it, and a pricing answer for inputs that have
// changed meanwhile is dropped. A chosen history account and a paid order
// make the page price again; "确认订单" with no price for the inputs standing
// prices first and goes on once the price is known, so a sheet never shows
// an amount the service would not charge.
//
// "确认订单" ignores taps while its check is under way; "确认支付" ignores
// them while a payment is under way: from pay_order until its outcome is
// known (gold's answer, the Alipay result, the companion app's return) or
// the user closes the sheet. A payment's outcome reaches the user even when
// the page has gone meanwhile, and its result screen is shown over whatever
// screen is on top at that moment. A "PayResult" address opens a result
// screen only for the page that last opened the companion app for an order
// and still waits for its return.
//
// One popup at a time: a popup opens over the page's one mask only when no
// other is open (an answer that would open one meanwhile opens nothing), and
// closing it takes the mask away.
class GameDetailVC : public BaseVC,
                     public kit::TextFieldDelegate,
                     public GetGiftViewDelegate,
                     public GiftDetailViewDelegate,
                     public GetSuccessViewDelegate,
                     public DiscountDesViewDelegate,
                     public PayViewDelegate,
                     public TipViewDelegate,
                     public LoginVCDelegate,
                     public WhatIsMoneyViewDelegate,
                     public ChooseAccountViewDelegate,
                     public CZXZViewDelegate {
public:
    GameDetailVC();
    ~GameDetailVC() override;
    std::string className() const override { return "GameDetailVC"; }

    // The game client id; read once, when the view loads.
    const std::string& cid() const { return cid_; }
    void setCid(const std::string& cid) { cid_ = cid; }

    // ---- page frame ---------------------------------------------------------
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // get_clients_info
    void getGameDetail();
    // ---- recharge form: history accounts ------------------------------------
    // The page's history request: opens the account list.
    void getHistoryAccount();
    // The history hint: colours the history control when there are accounts.
    void getHistoryAccount1();
    // ---- pricing ------------------------------------------------------------
    // is_first_pay for the account in the field, then prices the order.
    void judge();
    // ---- building -----------------------------------------------------------
    void initSubview();   // the title bar
    void initSubview1();  // header, discount strip, tab strip, bottom bar
    void addCzddView();   // the recharge form
    void addYxjjView();   // the introduction tab
    void addYxlbView();   // the gift tab
    // ---- actions --------------------------------------------------------------
    void back();
    void downGame();
    std::string gettgid() const;
    void play();
    void to_zksm();  // discount explanation popup
    void to_czdd();
    void to_yxjj();
    void to_yxlb();
    void moreAcc();
    void maskClick(kit::GestureRecognizer& recognizer);
    void to_service();
    void to_qq();  // the messages button
    void to_share();
    void moneyDescription();  // currency explanation popup
    void tapHandle(kit::GestureRecognizer& recognizer);  // screenshot tap
    // ---- gift tab -------------------------------------------------------------
    kit::ViewPtr createView(int index, const std::shared_ptr<GiftModel>& giftModel);
    void tapClick(kit::GestureRecognizer& recognizer);
    void lqClick(kit::Button& sender);
    // ---- text fields ----------------------------------------------------------
    bool textFieldShouldBeginEditing(kit::TextField& field) override;
    bool textFieldShouldEndEditing(kit::TextField& field) override;
    bool shouldChangeCharactersInRange(kit::TextField& field, kit::AttributedString::Range range,
                                       const std::string& replacement) override;
    void fingerTapped(kit::GestureRecognizer& recognizer);
    // ---- gift popups (GetGiftViewDelegate, GiftDetailViewDelegate,
    //      GetSuccessViewDelegate, DiscountDesViewDelegate) ----------------------
    void getGiftViewClose() override;
    void duihuan(const std::shared_ptr<GiftModel>& giftModel) override;
    void giftDetailViewClose() override;
    void getSuccessViewClose() override;
    void getSuccessViewCopy(const std::string& code) override;
    void discountDesViewClose() override;
    // ---- order check and payment (PayViewDelegate) -----------------------------
    void containOrder();
    void payViewClose() override;
    void containPay(std::int32_t payType) override;
    void alipayInfo(const std::string& quantity);
    void weixinPay(const std::string& quantity);
    void goldPay(const std::string& quantity);
    void PayResult(const kit::Notification& notification);
    // ---- notifications, sign-in ----------------------------------------------
    void getMessage(const kit::Notification& notification);
    void loginSuccess() override;
    // ---- warning popup (TipViewDelegate), currency popup (WhatIsMoneyViewDelegate)
    void tipViewContinuePay() override;
    void tipViewClose() override;
    void WhatIsMoneyViewClose() override;
    // ---- account list (ChooseAccountViewDelegate) ----------------------------
    void chooseAccount(const nlohmann::json& account) override;
    void deleteAccount(const nlohmann::json& account) override;
    // ---- questions panel (CZXZViewDelegate) ----------------------------------
    void openQuestion1(bool closed, double h) override;
    void openQuestion2(bool closed, double h) override;
    void openQuestion3(bool closed, double h) override;
    void openQuestion4(bool closed, double h) override;

    // ---- what the page holds ----------------------------------------------------
    std::shared_ptr<GameModel> gameModel;
    kit::ViewPtr backView;
    std::shared_ptr<kit::ScrollView> mainScroll;
    kit::ViewPtr btnView;
    std::shared_ptr<kit::Button> czddBtn, yxjjBtn, yxlbBtn;
    std::shared_ptr<kit::Label> redLine;
    kit::ViewPtr czddView, yxjjView, yxlbView;
    kit::ViewPtr downBtnView;
    std::shared_ptr<kit::Label> pointLab;
    double scrollContentH = 0;
    std::vector<std::shared_ptr<kit::ImageView>> imgAry;
    std::vector<std::shared_ptr<GiftModel>> giftAry;

    // Recharge form.
    std::shared_ptr<kit::TextField> accText;
    std::shared_ptr<kit::TextField> moneyText;
    std::shared_ptr<kit::Label> discountText;  // not editable; shows "%@ 折"
    std::shared_ptr<kit::Label> payNumLab;
    std::shared_ptr<kit::Label> saveNumLab;
    std::shared_ptr<kit::Label> historyLab;
    std::shared_ptr<kit::ImageView> historyImg;
    nlohmann::json accAry = nlohmann::json::array();
    std::shared_ptr<ChooseAccountView> chooseView;
    double czddViewH = 0;
    double czxzViewH = 0;
    std::shared_ptr<CZXZView> czxzView;
    // The amount to pay ("85.00"), none until the inputs standing now were priced.
    std::optional<std::string> realPayMoney;

    // Popups: the dimming view of the one that is open (or was, once it has
    // gone), and the popups.
    kit::ViewPtr mask;
    std::shared_ptr<PayView> payView;
    std::shared_ptr<TipView> tipView;
    std::optional<std::string> out_trade_no;
    std::shared_ptr<GetGiftView> getGiftView;
    std::shared_ptr<GiftDetailView> giftDetailView;
    std::shared_ptr<GetSuccessView> getSuccView;
    std::shared_ptr<DiscountDesView> desView;
    std::shared_ptr<WhatIsMoneyView> whatView;

    // Zero-size web views of the download taps and of the companion app's
    // install link; they stay until the page goes.
    std::vector<std::shared_ptr<kit::WebView>> webViews;

    // ---- request state ------------------------------------------------------------
    bool isCheckingOrder() const { return checkOrderPending_; }
    // True while "确认订单" waits for the pricing of the inputs standing.
    bool isPricingForOrder() const { return orderWhenPriced_; }
    // True from pay_order until the payment's outcome is known or its sheet
    // is closed.
    bool isPaying() const { return payPending_ || paymentOpen_; }
    // True from opening the companion app for an order until its return
    // (closing the sheet does not end the wait: the return may still come).
    bool isWaitingForCompanionApp() const { return waitingForCompanion_; }
    // Whether a popup stands over the page's mask.
    bool popupOpen() const;

    // The toast of a sheet or warning that closes because its inputs were
    // edited under it.
    static constexpr const char* kInputsEdited = "订单信息已修改，请重新确认订单";

    // The companion app's address for an order: "VUZERAZ://info=" followed by
    // the order number, the payment link and the return scheme, each
    // percent-encoded, joined by "&".
    static std::string companionAppURL(const std::string& orderNo, const std::string& wxUrl,
                                       const std::string& scheme);
    // Whether a "PayResult" address says paid: the text after the first "///",
    // up to the next one, and in it the text after the first "=", up to the
    // next one, is "0".
    static bool isPaidReturn(const std::string& url);

private:
    std::shared_ptr<GameDetailVC> self();
    // The unread-message badge.
    void countUnread();
    // Form labels back to "no price": discount row with f_pay_discount,
    // "￥0.00", "（已优惠￥0元）", realPayMoney none.
    void clearPrice();
    // Shows the discount text t with its smaller "折".
    void showDiscount(const std::string& t);
    // One popup at a time. showPopup puts `popup` on `parent` (default: the
    // page's view) over a new mask, unless a popup is open already: then it
    // shows nothing and answers false. swapPopup puts `popup` in the place
    // of the open one, over the same mask (or opens it when none is open).
    // closePopup takes `popup` away, and the mask with it when it is the
    // open one.
    bool showPopup(const kit::ViewPtr& popup, const kit::ViewPtr& parent = nullptr);
    void swapPopup(const kit::ViewPtr& popup);
    void closePopup(const kit::ViewPtr& popup);
    // The order summary from the fields as they are now.
    nlohmann::json orderSummary() const;
    // The order sheet with `summary`, over the mask that is open.
    void openPayView(const nlohmann::json& summary);
    // pay_order for one channel. `onOk` runs on an "ok" answer with the page
    // (null when it has gone) and the sheet the order was paid from (null
    // when it has been closed meanwhile). Alipay and WeChat orders whose sheet
    // has been closed are not handed on to be paid: onOk does not run.
    using OrderOk = std::function<void(const nlohmann::json& answer, const std::shared_ptr<GameDetailVC>& page,
                                       const std::shared_ptr<PayView>& sheet)>;
    void createOrder(const std::string& quantity, const std::string& paytype, OrderOk onOk, bool logAnswer);
    // The payment is handed to the Alipay client or the companion app: the
    // sheet takes no further payment until endPayment with the returned
    // ticket (or the sheet closes).
    std::uint64_t beginPayment(const std::shared_ptr<PayView>& sheet);
    void endPayment(std::uint64_t ticket);
    // After a paid order: the sheet goes and the order is priced again.
    void afterPaidOrder();
    // The outcome of an Alipay payment or a companion-app return: when paid,
    // the user refreshed and afterPaidOrder; then the result screen.
    void paymentOutcome(bool paid, const std::optional<std::string>& code, bool animated);
    // The result screen; when it cannot be shown now, at the page's next
    // appearance.
    void presentResult(bool paid, const std::optional<std::string>& code, bool animated);
    void presentLogin(bool asDelegate);
    // The page's side of the questions panel (all four messages alike).
    void openQuestion(bool closed, double h);
    // The tab switch: 0 recharge, 1 introduction, 2 gifts.
    void selectTab(int index);

    std::string cid_;
    kit::NotificationCenter::Token payResultToken_;
    kit::NotificationCenter::Token getMessageToken_;
    bool checkOrderPending_ = false;
    bool payPending_ = false;
    // A payment open in the Alipay client or the companion app, its number,
    // and the hold that keeps its sheet busy.
    bool paymentOpen_ = false;
    std::uint64_t paymentTicket_ = 0;
    std::shared_ptr<void> paymentHold_;
    bool waitingForCompanion_ = false;
    // The number of this page's companion-app order among all the app's, and
    // its payment's ticket.
    std::uint64_t companionOrder_ = 0;
    std::uint64_t companionPayment_ = 0;
    // The popup over the mask.
    kit::ViewPtr openPopup_;
    // A result screen that could not be shown when its outcome came.
    struct Result {
        bool paid = false;
        std::optional<std::string> code;
        bool animated = false;
    };
    std::optional<Result> unshownResult_;
    // The pricing last sent: its number and the inputs' number it was asked
    // for; whether it is under way; whether "确认订单" waits for it.
    std::uint64_t pricingTicket_ = 0;
    std::uint64_t pricingVersion_ = 0;
    bool pricing_ = false;
    bool orderWhenPriced_ = false;
    // Each pricing request carries the number of the inputs it was asked
    // for; an edit of either field moves the number on.
    std::uint64_t inputsVersion_ = 0;
    // The inputs' number when the last order check was sent, and when the
    // open order sheet was made.
    std::uint64_t checkedVersion_ = 0;
    std::uint64_t sheetVersion_ = 0;
    // An edit of the account or quantity field: the shown price goes.
    void inputsEdited();
    // The shown price no longer stands (a chosen account, a paid order):
    // it goes, and the order is priced again when account and quantity
    // allow.
    void priceAgain();
};
