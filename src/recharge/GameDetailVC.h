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
// changed meanwhile is dropped. "确认订单" and paying ignore taps while their
// request is under way. A "PayResult" address opens a result screen only on
// the page that opened the companion app for an order and still waits for
// its return.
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

    // Popups: the dimming view of the one that is open, and the popups.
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
    bool isPaying() const { return payPending_; }
    // True from opening the companion app for an order until its return.
    bool isWaitingForCompanionApp() const { return waitingForCompanion_; }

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
    // A new 40 % black mask over the page's own view.
    void openMask();
    void removeMaskAnd(const kit::ViewPtr& popup);
    // The order summary from the fields as they are now.
    nlohmann::json orderSummary() const;
    // The order sheet with `summary`, over the mask that is open.
    void openPayView(const nlohmann::json& summary);
    // pay_order for one channel; `onOk` runs on an "ok" answer.
    void createOrder(const std::string& quantity, const std::string& paytype,
                     std::function<void(const nlohmann::json& answer)> onOk, bool logAnswer);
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
    bool waitingForCompanion_ = false;
    // Each pricing request carries the number of the inputs it was asked
    // for; an edit of either field moves the number on.
    std::uint64_t inputsVersion_ = 0;
    // The inputs' number when the last order check was sent, and when the
    // open order sheet was made.
    std::uint64_t checkedVersion_ = 0;
    std::uint64_t sheetVersion_ = 0;
    // An edit of the account or quantity field: the shown price goes.
    void inputsEdited();
};
