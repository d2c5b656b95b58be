// The recharge form of the game detail page: game accounts, quantity rules,
// pricing, the order check and the three payment roads.
#include "recharge/GameDetailVC.h"

#include <cstdio>

#include "kit/clients/AlipayClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Utf8.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "recharge/CZXZView.h"
#include "recharge/ChooseAccountView.h"
#include "recharge/FailPayVC.h"
#include "recharge/PayView.h"
#include "recharge/SuccPayVC.h"
#include "recharge/TipView.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

// URL scheme handed to the Alipay client and packed into the companion-app URL by companionAppURL,
// so each payment route is told the same return scheme.
constexpr const char* kScheme = "vexo";
// Placeholder texts shown while no price stands for the inputs; clearPrice measures them at 12 pt
// to size the amount and saving labels.
constexpr const char* kNoPrice = "￥0.00";
constexpr const char* kNoSaving = "（已优惠￥0元）";

// Runs its action when the last copy of a request's callbacks is released,
// i.e. once the exchange is over, whether an answer came or not (the
// transport calls no callback when the network fails).
struct RequestEnd {
    // Captured by the request's callbacks through a shared_ptr, so it runs once, after the
    // transport has released both the answer and the error callback.
    std::function<void()> action;
    // Runs the action even when neither callback was ever called. The guard makes a RequestEnd
    // whose action was never set do nothing.
    ~RequestEnd()
    {
        if (action)
            action();
    }
};

double screenW() { return kit::Screen::main().bounds().size.width; }
double screenH() { return kit::Screen::main().bounds().size.height; }

// A label with the given frame, text, system font size and hex RGB text colour. Callers tune
// alignment and interaction afterwards.
std::shared_ptr<kit::Label> makeLabel(const Rect& frame, const std::string& text, double size, std::uint32_t color)
{
    auto label = kit::make<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = Color::fromHex(color);
    return label;
}

// The grey caption at the left of each form row: x 5, width 75, height 40, matching the 40-point
// rows that addCzddView stacks.
std::shared_ptr<kit::Label> makeCaption(double y, const std::string& text)
{
    auto label = makeLabel(Rect(5, y, 75, 40), text, 13, 0x666666);
    label->textAlignment = kit::TextAlignment::Center;
    return label;
}

// A light grey divider, drawn as a view of the given frame; a 0.5-point height or width makes a
// hairline.
kit::ViewPtr makeRule(const Rect& frame)
{
    auto rule = kit::make<kit::View>(frame);
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    return rule;
}

// A number held as text, read as the platform's single-precision float
// value (its leading number, 0 when there is none), widened to double.
double floatValue(const std::string& text) { return static_cast<double>(static_cast<float>(kit::leadingDouble(text))); }

// Formats one double into a 64-byte buffer; snprintf truncates longer output rather than
// overflowing, and the formats used here stay far shorter.
std::string format2(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Length in UTF-16 code units.
std::size_t utf16Length(const std::string& text)
{
    // Code points above 0xFFFF take a surrogate pair in UTF-16 and count 2. For example "ab😀"
    // gives 1 + 1 + 2 = 4.
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();)
        n += kit::utf8::next(text, i) > 0xFFFF ? 2 : 1;
    return n;
}

// True only when "state" is present and equals "ok"; a missing state counts as not ok.
bool isOk(const nlohmann::json& answer) { return JsonRead::text(answer, "state") == "ok"; }

// Shows the server's "msg" as a toast when the answer carries one, and nothing otherwise.
void toastMsg(const nlohmann::json& answer)
{
    if (auto msg = JsonRead::text(answer, "msg"))
        ToolClass::showMessage(*msg);
}

void logError(const std::string& error) { kit::Log::line("error " + error); }

}  // namespace

// ---- building the form -----------------------------------------------------------

void GameDetailVC::addCzddView()
{
    // Needs the game and the button row, since the form is placed right under btnView inside
    // mainScroll.
    if (!gameModel || !btnView)
        return;
    const double W = screenW();
    auto me = self();
    const std::string currency = gameModel->plat_currency.value_or("");

    czddViewH = 400;
    czddView = kit::make<kit::View>(Rect(0, btnView->frame().maxY(), W, czddViewH));
    mainScroll->addSubview(czddView);

    // Account row.
    czddView->addSubview(makeCaption(0, "游戏账号："));
    // The account field; its EditingChanged target below invalidates any price, because a price
    // depends on the account's first-purchase state.
    accText = kit::make<kit::TextField>(Rect(80, 0, W - 110, 40));
    accText->setDelegate(std::static_pointer_cast<kit::TextFieldDelegate>(me));
    accText->font = kit::Font::system(13);
    accText->keyboardType = kit::KeyboardType::ASCIICapable;
    accText->placeholder = "请输入游戏账号";
    czddView->addSubview(accText);
    // Vertical hairline separating the account field from the history button.
    czddView->addSubview(makeRule(Rect(W - 80, 5, 0.5, 30)));
    // Its label and arrow refuse interaction, so taps fall through to the button and reach
    // moreAcc.
    auto history = kit::make<kit::Button>(Rect(W - 75, 0, 70, 40));
    history->addTarget(me, &GameDetailVC::moreAcc, kit::ControlEvent::TouchUpInside);
    historyLab = makeLabel(Rect(0, 0, 50, 40), "历史账号", 12, 0x999999);
    historyLab->textAlignment = kit::TextAlignment::Center;
    historyLab->userInteractionEnabled = false;
    history->addSubview(historyLab);
    // Grey arrow by default; getHistoryAccount1 switches it and the label to blue when the user
    // has saved accounts for this platform.
    historyImg = kit::make<kit::ImageView>(Rect(55, 17.5, 10, 5));
    historyImg->setImageNamed("qv_game_down");
    historyImg->userInteractionEnabled = false;
    history->addSubview(historyImg);
    czddView->addSubview(history);
    czddView->addSubview(makeRule(Rect(0, 40, W, 0.5)));

    // Quantity row.
    czddView->addSubview(makeCaption(40.5, "购买数量："));
    moneyText = kit::make<kit::TextField>(Rect(80, 40.5, 80, 40));
    moneyText->setDelegate(std::static_pointer_cast<kit::TextFieldDelegate>(me));
    moneyText->font = kit::Font::system(13);
    moneyText->keyboardType = kit::KeyboardType::NumberPad;
    moneyText->placeholder = "请输入数量";
    czddView->addSubview(moneyText);
    // Weak capture, so the fields' edit targets do not keep the page alive.
    std::weak_ptr<GameDetailVC> weak = me;
    // Any keystroke in either field goes through inputsEdited, which bumps the inputs version and
    // drops a shown price.
    for (const auto& input : {accText, moneyText})
        input->addTarget(
            [weak](kit::Control&) {
                if (auto vc = weak.lock())
                    vc->inputsEdited();
            },
            kit::ControlEvent::EditingChanged);
    // The platform currency name shown after the quantity.
    czddView->addSubview(makeLabel(Rect(165, 40.5, 40, 40), currency, 13, 0x000000));
    // Opens moneyDescription. The link text is underlined over its whole length and followed by a
    // help icon, both passive so the button gets the tap.
    auto about = kit::make<kit::Button>(Rect(W - 105, 50.5, 90, 20));
    about->addTarget(me, &GameDetailVC::moneyDescription, kit::ControlEvent::TouchUpInside);
    {
        const std::string text = "关于" + currency;
        auto link = makeLabel(Rect(5, 0, 75, 20), "", 12, 0x77A7FF);
        kit::AttributedString styled(text);
        styled.addUnderline(0, kit::utf8Length(text));
        link->setAttributedText(styled);
        link->userInteractionEnabled = false;
        about->addSubview(link);
        auto help = kit::make<kit::ImageView>(Rect(80, 2, 16, 16));
        help->setImageNamed("qv_game_help");
        help->userInteractionEnabled = false;
        about->addSubview(help);
    }
    czddView->addSubview(about);
    czddView->addSubview(makeRule(Rect(0, 80.5, W, 0.5)));

    // Discount row.
    czddView->addSubview(makeCaption(81, "充值折扣："));
    // Filled by showDiscount, first with the first-purchase discount from clearPrice, later with
    // whatever judge chose.
    discountText = makeLabel(Rect(80, 81, W - 90, 40), "", 14, 0x000000);
    discountText->userInteractionEnabled = false;
    czddView->addSubview(discountText);
    czddView->addSubview(makeRule(Rect(0, 121, W, 0.5)));

    // Amount row.
    czddView->addSubview(makeCaption(121.5, "实付金额："));
    // Width 0 until clearPrice or judge measures the text. saveNumLab is then placed at
    // payNumLab's right edge, 5 points lower, since its font is smaller.
    payNumLab = makeLabel(Rect(80, 131.5, 0, 20), "", 14, 0xFF5151);
    czddView->addSubview(payNumLab);
    saveNumLab = makeLabel(Rect(80, 136.5, 0, 13), "", 12, 0xFF5151);
    czddView->addSubview(saveNumLab);
    czddView->addSubview(makeRule(Rect(0, 161.5, W, 0.5)));
    // Fills the amount row with the zero placeholders and the default discount before any pricing.
    clearPrice();

    // Recharge questions.
    czxzViewH = 160;
    // The questions panel sits at y 182, below the last divider at 161.5, inset 10 points on each
    // side.
    czxzView = std::make_shared<CZXZView>(Rect(10, 182, W - 20, czxzViewH));
    czxzView->borderWidth = 1;
    czxzView->borderColor = Color::fromHex(0xE8E8E8);
    czxzView->backgroundColor = Color::white();
    czxzView->setDelegate(std::static_pointer_cast<CZXZViewDelegate>(me));
    czddView->addSubview(czxzView);

    // Fixed scroll height for the form, whatever the heights set above.
    scrollContentH = 620;
    mainScroll->setContentSize(kit::Size(0, scrollContentH));
    // Only a probe: it recolours the history button and opens nothing.
    getHistoryAccount1();
}

void GameDetailVC::showDiscount(const std::string& t)
{
    if (!discountText)
        return;
    // Appends " 折" and sets just that character in 11 pt. The range starts at the text's length
    // plus one to skip the space: t "9.5" gives a range at 4, length 1.
    kit::AttributedString styled(t + " 折");
    styled.addFont(kit::utf8Length(t) + 1, 1, kit::Font::system(11));
    discountText->setAttributedText(styled);
}

void GameDetailVC::clearPrice()
{
    // Dropped even when the labels are absent, so containOrder will ask for a fresh price.
    realPayMoney.reset();
    if (!payNumLab)
        return;
    // The first-purchase discount is the default shown until an answer says otherwise.
    showDiscount(gameModel ? gameModel->f_pay_discount.value_or("") : "");
    const double W = screenW();
    const double w1 = ToolClass::getSpaceLabelHeight(kNoPrice, kit::Font::system(12), W, 0).width;
    const double w2 = ToolClass::getSpaceLabelHeight(kNoSaving, kit::Font::system(12), W, 0).width;
    payNumLab->setText(kNoPrice);
    payNumLab->setFrame(Rect(80, 131.5, w1, 20));
    saveNumLab->setText(kNoSaving);
    saveNumLab->setFrame(Rect(payNumLab->frame().maxX(), 136.5, w2, 13));
}

void GameDetailVC::inputsEdited()
{
    // The version bump makes any pricing or order-check answer for the old inputs drop itself. It
    // also cancels an order that was waiting for a price.
    ++inputsVersion_;
    orderWhenPriced_ = false;
    // Resets the labels only when a price was shown; otherwise they already show the placeholders.
    if (realPayMoney)
        clearPrice();
}

void GameDetailVC::priceAgain()
{
    inputsEdited();
    // Reprices at once only when the form could be priced: an account is present and the quantity
    // is at least 10, the same floor textFieldShouldEndEditing enforces.
    if (accText && !accText->text().empty() && moneyText && kit::leadingInt(moneyText->text()) >= 10)
        judge();
}

// ---- history accounts ---------------------------------------------------------------

void GameDetailVC::getHistoryAccount1()
{
    // Silent when logged out; the full list is fetched again by getHistoryAccount when the user
    // asks.
    auto user = TempData::getuserdata();
    if (!user || !gameModel)
        return;
    std::weak_ptr<GameDetailVC> weak = self();
    ServerController::getHistoryAcc(
        user->username, user->token, std::string(), gameModel->plat_id, std::string(), std::string(),
        [weak](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || !vc->historyLab)
                return;
            // A non-null "data" in an ok answer is taken as "there are saved accounts".
            if (isOk(answer) && !JsonRead::member(answer, "data").is_null()) {
                vc->historyLab->textColor = Color::fromHex(0x77A7FF);
                vc->historyImg->setImageNamed("qv_game_down_blue");
            }
        },
        logError);
}

// Logged-out users are sent to the login screen instead of the list.
void GameDetailVC::moreAcc()
{
    if (!TempData::getuserdata()) {
        presentLogin(false);
        return;
    }
    getHistoryAccount();
}

void GameDetailVC::getHistoryAccount()
{
    // Ending the quantity edit first may itself start a pricing through textFieldShouldEndEditing.
    if (moneyText)
        moneyText->resignFirstResponder();
    if (accText)
        accText->resignFirstResponder();
    auto user = TempData::getuserdata();
    if (!user || !gameModel)
        return;
    std::weak_ptr<GameDetailVC> weak = self();
    ServerController::getHistoryAcc(
        user->username, user->token, std::string(), gameModel->plat_id, std::string(), std::string(),
        [weak](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            const nlohmann::json& data = JsonRead::member(answer, "data");
            // A failed answer is only acted on when it is a not-logged-in answer, which hands over
            // to the login flow with this page as delegate; other failures are silent.
            if (!isOk(answer)) {
                if (UserHelper::isNoLogin(answer)) {
                    UserHelper::NoLoginOptions options;
                    options.delegate = std::static_pointer_cast<LoginVCDelegate>(vc);
                    UserHelper::handleNoLogin(answer, vc, options);
                }
                return;
            }
            if (data.is_null()) {
                ToolClass::showMessage("无历史账号");
                return;
            }
            if (!data.is_array()) {
                kit::Log::line("history accounts: no list in the answer");
                return;
            }
            // An answer that arrives while another popup is up opens nothing, so the list never
            // stacks over a warning or payment sheet.
            if (vc->popupOpen()) {
                kit::Log::line("history accounts answered while a popup is open: no list");
                return;
            }
            vc->accAry = data;
            const double W = screenW();
            const double H = screenH();
            const std::size_t n = data.size();
            // Height grows 40 per account plus 80 of chrome, capped at 400: 3 accounts give 200,
            // and 8 or more give 400.
            const double L = n < 8 ? static_cast<double>(n) * 40 + 80 : 400;
            // Centred vertically, inset 20 points from each side.
            vc->chooseView = ChooseAccountView::create(Rect(20, (H - L) / 2, W - 40, L), vc->gameModel);
            vc->chooseView->setDelegate(std::static_pointer_cast<ChooseAccountViewDelegate>(vc));
            vc->showPopup(vc->chooseView);
            // A tap on the popup mask closes the list through maskClick.
            auto tap = std::make_shared<kit::TapGestureRecognizer>();
            tap->addTarget(vc, &GameDetailVC::maskClick);
            vc->mask->addGestureRecognizer(tap);
        },
        logError);
}

void GameDetailVC::maskClick(kit::GestureRecognizer&) { closePopup(chooseView); }

void GameDetailVC::chooseAccount(const nlohmann::json& account)
{
    // The chosen account is written in code, so priceAgain stands in for the edit: it bumps the
    // version and reprices when the quantity allows.
    closePopup(chooseView);
    if (accText) {
        accText->setText(JsonRead::text(account, "plat_username").value_or(""));
        priceAgain();
    }
}

void GameDetailVC::deleteAccount(const nlohmann::json& account)
{
    auto user = TempData::getuserdata();
    const std::string name = JsonRead::text(account, "plat_username").value_or("");
    auto alert = kit::AlertController::create("提示", "是否删除" + name, kit::AlertController::Style::Alert);
    alert->addAction(kit::AlertAction::create("取消", kit::AlertAction::Style::Cancel));
    std::weak_ptr<GameDetailVC> weak = self();
    // The user is captured when the alert is built. If no one is logged in, the request goes with
    // empty credentials.
    alert->addAction(kit::AlertAction::create("确认", kit::AlertAction::Style::Default, [weak, user, name](kit::AlertAction&) {
        auto vc = weak.lock();
        if (!vc || !vc->gameModel)
            return;
        ServerController::deleteHistoryAcc(
            user ? user->username : std::nullopt, user ? user->token : std::nullopt, vc->gameModel->plat_id, name,
            [weak](const nlohmann::json& answer) {
                auto vc = weak.lock();
                if (!vc)
                    return;
                // On success the list popup closes rather than being refreshed; a failure shows
                // the server message.
                if (isOk(answer))
                    vc->closePopup(vc->chooseView);
                else
                    toastMsg(answer);
            },
            logError);
    }));
    present(alert, true);
}

// ---- text fields -----------------------------------------------------------------------

bool GameDetailVC::textFieldShouldBeginEditing(kit::TextField&)
{
    // Scrolls the form up by 140 points, animated, whenever either field starts editing.
    if (mainScroll)
        mainScroll->setContentOffset(kit::Point(0, 140), true);
    return true;
}

bool GameDetailVC::textFieldShouldEndEditing(kit::TextField& field)
{
    // Only the quantity field has an end-of-edit rule; the account field always ends freely.
    if (&field != moneyText.get())
        return true;
    // Editing still ends below 10 and the user only sees a toast, so no pricing is started. For
    // example "9" warns and "10" prices.
    if (kit::leadingInt(field.text()) < 10) {
        const std::string currency = gameModel ? gameModel->plat_currency.value_or("") : "";
        ToolClass::showMessage(currency + "数量，10个起售");
        return true;
    }
    judge();
    return true;
}

// Limits typing in the quantity field; the account field is not filtered.
bool GameDetailVC::shouldChangeCharactersInRange(kit::TextField& field, kit::AttributedString::Range range,
                                                 const std::string& replacement)
{
    if (&field != moneyText.get())
        return true;
    // Any change placed at index 5 or later is refused, so typing at the end stops at five
    // characters; "12345" accepts no sixth digit.
    if (range.location >= 5)
        return false;
    // An empty replacement is a deletion and is always allowed.
    if (replacement.empty())
        return true;
    // Only the replacement's first character is tested, and a first '0' into an empty field is
    // refused, so the number never starts with zero.
    const char first = replacement.front();
    if (first == '0' && field.text().empty())
        return false;  // no leading zero
    // Digits (and a pasted decimal point) only: the number pad offers nothing else.
    return (first >= '0' && first <= '9') || first == '.';
}

// Ending editing runs textFieldShouldEndEditing, so a tap outside the fields can also start a
// pricing.
void GameDetailVC::fingerTapped(kit::GestureRecognizer&) { view()->endEditing(true); }

// ---- pricing -------------------------------------------------------------------------------

void GameDetailVC::judge()
{
    if (!accText || !moneyText)
        return;
    // asked pins the inputs this answer is for. ticket identifies this pricing, so only the latest
    // judge's end clears the shared flags.
    const std::uint64_t asked = inputsVersion_;
    const std::uint64_t ticket = ++pricingTicket_;
    // containOrder compares pricingVersion_ with the inputs version to avoid asking twice for the
    // same inputs.
    pricingVersion_ = asked;
    pricing_ = true;
    std::weak_ptr<GameDetailVC> weak = self();
    // However this pricing ends, an order waiting for it waits no more
    // (unless the answer priced it, and the order went on).
    auto end = std::make_shared<RequestEnd>();
    end->action = [weak, ticket] {
        auto vc = weak.lock();
        // An earlier pricing ending late must not clear the flags of a newer one still in flight.
        if (!vc || vc->pricingTicket_ != ticket)
            return;
        vc->pricing_ = false;
        vc->orderWhenPriced_ = false;
    };
    ServerController::judgeAccount(
        cid_, accText->text(),
        [weak, asked, end](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || !vc->moneyText)
                return;
            // Inputs edited since the request: the answer would price something no longer shown.
            if (asked != vc->inputsVersion_) {
                kit::Log::line("pricing answer for inputs edited since: dropped");
                return;
            }
            if (!isOk(answer)) {
                toastMsg(answer);
                return;
            }
            const nlohmann::json& data = JsonRead::member(answer, "data");
            if (!data.is_object()) {
                kit::Log::line("pricing answer without data: not priced");
                return;
            }
            // Quantity as the float the platform reads: "100" gives 100, and text with no leading
            // number gives 0.
            const double q = floatValue(vc->moneyText->text());
            // A missing flag becomes "(null)", which is not "0", so the first-purchase discount
            // applies.
            const std::string f = JsonRead::text(data, "is_first_pay").value_or("(null)");
            const GameModel& game = *vc->gameModel;
            std::string t;
            // Not a first purchase: a quantity of 30 or more takes n_pay_discount, anything less
            // takes de_discount. Otherwise f_pay_discount applies.
            if (f == "0")
                t = static_cast<float>(q) >= 30.0f ? game.n_pay_discount.value_or("") : game.de_discount.value_or("");
            else
                t = game.f_pay_discount.value_or("");
            const double d = floatValue(t);
            // Discounts are in tenths. For q 100 and t "9.5": paid 95 and saved 5, shown as
            // "￥95.00元" and "（已优惠￥5.00元）".
            const double paid = q * d / 10;
            const double saved = q - paid;

            vc->showDiscount(t);
            const std::string payText = format2("￥%.2f元", paid);
            const std::string saveText = format2("（已优惠￥%.2f元）", saved);
            const double W = screenW();
            const double w1 = ToolClass::getSpaceLabelHeight(payText, kit::Font::system(12), W, 0).width;
            const double w2 = ToolClass::getSpaceLabelHeight(saveText, kit::Font::system(12), W, 0).width;
            // Keeps payNumLab's position and only resizes it to the measured text.
            const Rect p = vc->payNumLab->frame();
            vc->payNumLab->setText(payText);
            vc->payNumLab->setFrame(Rect(p.x(), p.y(), w1, 20));
            vc->saveNumLab->setText(saveText);
            vc->saveNumLab->setFrame(Rect(vc->payNumLab->frame().maxX(), vc->saveNumLab->frame().y(), w2, 15));
            // The two-decimal amount is what containOrder checks for and what orderSummary shows;
            // its presence marks the inputs as priced.
            vc->realPayMoney = format2("%.2f", paid);
            // The flag is cleared before containOrder runs, so an order waiting for this price
            // goes on exactly once.
            if (vc->orderWhenPriced_) {
                vc->orderWhenPriced_ = false;
                vc->containOrder();
            }
        },
        [end](const std::string& error) { logError(error); });
}

// ---- popups ------------------------------------------------------------------------------------

nlohmann::json GameDetailVC::orderSummary() const
{
    // A snapshot of the form for the payment sheet. "num" is the quantity text with the currency
    // name appended, and "money" is empty when unpriced.
    const std::string currency = gameModel ? gameModel->plat_currency.value_or("") : "";
    return {
        {"gamename", gameModel ? gameModel->gamename.value_or("") : ""},
        {"plat", gameModel ? gameModel->plat_name.value_or("") : ""},
        {"account", accText ? accText->text() : ""},
        {"num", (moneyText ? moneyText->text() : "") + currency},
        {"money", realPayMoney.value_or("")},
    };
}

void GameDetailVC::openPayView(const nlohmann::json& summary)
{
    const double W = screenW();
    const double H = screenH();
    // Stamps the sheet with the inputs version that was order-checked; containPay refuses to pay
    // once the form has moved past it.
    sheetVersion_ = checkedVersion_;
    payView = PayView::create(Rect(20, (H - 370) / 2, W - 40, 370), summary);
    payView->setDelegate(std::static_pointer_cast<PayViewDelegate>(self()));
    // swapPopup puts the sheet where the open popup was, as tipViewContinuePay relies on when
    // replacing the warning.
    swapPopup(payView);
}

// ---- order check -----------------------------------------------------------------------------------

void GameDetailVC::containOrder()
{
    // One check at a time: a second tap while a check is in flight does nothing.
    if (checkOrderPending_ || !accText || !moneyText)
        return;
    if (accText->text().empty()) {
        ToolClass::showMessage("请输入游戏账号");
        return;
    }
    // Not priced: with a valid quantity, the order is queued on a price, and judge's answer calls
    // containOrder again.
    if (!realPayMoney) {
        if (kit::leadingInt(moneyText->text()) < 10) {
            ToolClass::showMessage("请输入购买数量");
            return;
        }
        // A quantity with no price for the inputs standing (an edited or
        // chosen account, a paid order): price it, then go on from here.
        orderWhenPriced_ = true;
        // Skips judge when a pricing for exactly these inputs is already in flight; its answer
        // will resume the order.
        if (!pricing_ || pricingVersion_ != inputsVersion_)
            judge();
        return;
    }
    const nlohmann::json summary = orderSummary();
    auto user = TempData::getuserdata();
    if (!user) {
        presentLogin(false);
        return;
    }
    const std::string account = accText->text();
    // Accounts of five UTF-16 units or fewer are refused: "abcde" is refused, "abcdef" passes.
    if (utf16Length(account) <= 5) {
        ToolClass::showMessage("请输入正确的游戏充值账号");
        return;
    }
    // An amount under 1, e.g. "0.95", is refused with the purchase-range message.
    if (static_cast<float>(kit::leadingDouble(*realPayMoney)) < 1.0f) {
        ToolClass::showMessage("一次性只能购买1 - 100000");
        return;
    }

    checkOrderPending_ = true;
    // The version this check is for; tipViewContinuePay and openPayView use it to tell whether the
    // form changed under a warning or sheet.
    checkedVersion_ = inputsVersion_;
    std::weak_ptr<GameDetailVC> weak = self();
    auto end = std::make_shared<RequestEnd>();
    end->action = [weak] {
        if (auto vc = weak.lock())
            vc->checkOrderPending_ = false;
    };
    const std::uint64_t asked = inputsVersion_;
    ServerController::checkOrder(
        user->username, user->token, gameModel->cid, account,
        [weak, end, summary, asked](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            const auto state = JsonRead::text(answer, "state");
            // "ok" opens the payment sheet, "warn" shows the warning first, and any other state
            // shows the server message.
            if (state == "ok" || state == "warn") {
                // Edited while the check was out: nothing opens and the user is told the inputs
                // changed.
                if (asked != vc->inputsVersion_) {
                    kit::Log::line("order check for inputs edited since: dropped");
                    ToolClass::showMessage(kInputsEdited);
                    return;
                }
                if (vc->popupOpen()) {
                    kit::Log::line("order check answered while a popup is open: nothing opened");
                    return;
                }
                if (state == "ok") {
                    vc->openPayView(summary);
                } else {
                    const double W = screenW();
                    const double H = screenH();
                    // The warning popup, 320 high and centred; continuing from it goes through
                    // tipViewContinuePay.
                    vc->tipView = TipView::create(Rect(20, (H - 320) / 2, W - 40, 320));
                    vc->tipView->setDelegate(std::static_pointer_cast<TipViewDelegate>(vc));
                    vc->showPopup(vc->tipView);
                }
                return;
            }
            toastMsg(answer);
        },
        [end](const std::string& error) { logError(error); });
}

void GameDetailVC::tipViewContinuePay()
{
    // Compared with the version checked before the warning appeared.
    if (checkedVersion_ != inputsVersion_) {
        // The form changed under the warning: the checked order no longer stands.
        tipViewClose();
        ToolClass::showMessage(kInputsEdited);
        return;
    }
    // The warning is taken out of tipView first. If it is no longer the open popup, it is just
    // closed and no sheet opens.
    auto warning = tipView;
    tipView.reset();
    if (!warning || warning != openPopup_) {
        closePopup(warning);
        return;
    }
    // The summary is rebuilt from the current form, which the version check above keeps equal to
    // what was checked.
    openPayView(orderSummary());  // in the warning's place, over its mask
}

void GameDetailVC::tipViewClose()
{
    // closePopup is given the view, then the reference is dropped.
    closePopup(tipView);
    tipView.reset();
}

void GameDetailVC::payViewClose()
{
    closePopup(payView);
    payView.reset();
    // A payment open in the other app is no longer waited for here; the
    // companion app's return, should it still come, is.
    endPayment(paymentTicket_);
}

// ---- payment ---------------------------------------------------------------------------------------------

namespace {

// The window that shows `vc` (through its root-most ancestor), else the key
// window.
std::shared_ptr<kit::Window> windowFor(const std::shared_ptr<kit::ViewController>& vc)
{
    // Uses the window of the controller's root-most ancestor, falling back to the key window when
    // there is no controller or window.
    std::shared_ptr<kit::Window> window = vc ? vc->rootAncestor()->window() : nullptr;
    return window ? window : kit::Application::shared().keyWindow();
}

// The result screen of a payment, presented over whatever is on top of
// `window`, so that no screen presented meanwhile keeps it from the user.
// False when it cannot be shown.
bool presentResultScreen(const std::shared_ptr<kit::Window>& window, bool paid, const std::optional<std::string>& code,
                         bool animated)
{
    // Success is judged by whether the wrapped screen got a presenting controller after present.
    auto top = window ? window->topViewController() : nullptr;
    if (!top)
        return false;
    std::shared_ptr<BaseVC> screen;
    // Paid goes to the success screen and otherwise to the failure screen; either gets the order
    // code, or an empty string when there is none.
    if (paid) {
        auto succ = std::make_shared<SuccPayVC>();
        succ->setCode(code.value_or(""));
        screen = succ;
    } else {
        auto fail = std::make_shared<FailPayVC>();
        fail->setCode(code.value_or(""));
        screen = fail;
    }
    auto nav = std::make_shared<BaseNavVC>(screen);
    top->present(nav, animated);
    return nav->presentingViewController() != nullptr;
}

// A payment's outcome whose page has gone: the balance refresh when it is
// paid, and its result screen over whatever is on top of `window`.
void tellOutcome(const std::shared_ptr<kit::Window>& window, bool paid, const std::optional<std::string>& code,
                 bool animated)
{
    // Refreshes the user's balance only on a paid outcome, before showing the screen.
    if (paid)
        UserHelper::getUserInfo();
    if (!presentResultScreen(window, paid, code, animated))
        kit::Log::line("payment outcome with no window to show it in");
}

// The companion app takes one payment at a time: its return belongs to the
// order it was opened for last, of whichever page.
std::uint64_t lastCompanionOrder = 0;

// A companion-app order whose page has gone while it waited for the return:
// the return still reaches the user.
struct OrphanReturn {
    // Companion order number this return is tied to; compared with lastCompanionOrder when the
    // return arrives.
    std::uint64_t order = 0;
    std::optional<std::string> code;
    // Weak, so a window that goes meanwhile leaves the outcome with no place to show, which
    // tellOutcome logs.
    std::weak_ptr<kit::Window> window;  // where the page was shown
    kit::NotificationCenter::Token token;
};
// At most one orphaned return is kept; adopting another replaces it.
std::unique_ptr<OrphanReturn> orphanReturn;

void adoptOrphanReturn(std::uint64_t order, const std::optional<std::string>& code)
{
    // The key window at the time the page went is remembered as where to show the result.
    orphanReturn = std::make_unique<OrphanReturn>();
    orphanReturn->order = order;
    orphanReturn->code = code;
    orphanReturn->window = kit::Application::shared().keyWindow();
    orphanReturn->token =
        kit::NotificationCenter::defaultCenter().addObserver("PayResult", [](const kit::Notification& n) {
            // The first PayResult moves the record out, so a return is told at most once. The
            // record is dropped when another order holds the companion app.
            std::unique_ptr<OrphanReturn> mine = std::move(orphanReturn);
            if (!mine || mine->order != lastCompanionOrder)
                return;  // another order has taken the companion app since
            const bool paid = GameDetailVC::isPaidReturn(JsonRead::text(n.userInfo, "result").value_or(""));
            tellOutcome(mine->window.lock(), paid, mine->code, true);
        });
}

}  // namespace

void GameDetailVC::containPay(std::int32_t payType)
{
    // A payment already open blocks another order, so a second tap cannot pay twice.
    if (isPaying()) {
        kit::Log::line("a payment is under way: no second order");
        return;
    }
    // The sheet was opened for a checked version that no longer matches, so it closes instead of
    // paying.
    if (sheetVersion_ != inputsVersion_) {
        // The sheet shows an order whose inputs have been edited since.
        kit::Log::line("order sheet for inputs edited since: closed");
        payViewClose();
        ToolClass::showMessage(kInputsEdited);
        return;
    }
    // The raw quantity text is sent as is; it passed the checks when the order was checked.
    const std::string q = moneyText ? moneyText->text() : "";
    // Channel codes come from PayView; an unknown code means no channel was chosen.
    switch (payType) {
    case PayView::kAlipay:
        alipayInfo(q);
        break;
    case PayView::kWeChat:
        weixinPay(q);
        break;
    case PayView::kGold:
        goldPay(q);
        break;
    default:
        ToolClass::showMessage("您还未选择支付方式");
    }
}

void GameDetailVC::createOrder(const std::string& quantity, const std::string& paytype, OrderOk onOk,
                               bool logAnswer)
{
    if (!gameModel || !accText)
        return;
    auto user = TempData::getuserdata();
    // payPending_ stays set until the shared end runs after both callbacks are released.
    payPending_ = true;
    std::weak_ptr<GameDetailVC> weak = self();
    auto end = std::make_shared<RequestEnd>();
    end->action = [weak] {
        if (auto vc = weak.lock())
            vc->payPending_ = false;
    };
    // The sheet is held weakly to tell later whether it was closed or replaced. hold keeps it busy
    // for as long as a callback copy lives.
    std::weak_ptr<PayView> weakSheet = payView;
    std::shared_ptr<void> hold = payView ? payView->holdBusy() : nullptr;
    // Gold is paid by this request; the other channels pay in another app.
    const bool paysElsewhere = paytype != "6";
    ServerController::pay(
        user ? user->username : std::nullopt, user ? user->token : std::nullopt, gameModel->cid, accText->text(),
        paytype, quantity,
        [weak, weakSheet, end, hold, onOk, logAnswer, paysElsewhere](const nlohmann::json& answer) {
            if (logAnswer)
                kit::Log::line(kit::jsonText(answer));
            // The answer is the user's whether or not the page is still there.
            auto vc = weak.lock();
            if (isOk(answer)) {
                auto sheet = weakSheet.lock();
                // A gone page or a different sheet counts as a closed sheet.
                if (!vc || !sheet || sheet != vc->payView)
                    sheet = nullptr;  // closed while the order was made
                // Only gold reaches onOk without a sheet. Alipay and WeChat handlers therefore
                // always get a live page and its current sheet.
                if (!sheet && paysElsewhere) {
                    // Not handed to the other app: the user has left the sheet.
                    kit::Log::line("order made after its sheet was closed: not paid");
                    return;
                }
                onOk(answer, vc, sheet);
                return;
            }
            // A failure with no data shows the server message; one with data is handled only as a
            // not-logged-in answer, and only while the page exists.
            const nlohmann::json& data = JsonRead::member(answer, "data");
            if (data.is_null())
                toastMsg(answer);
            else if (vc && UserHelper::isNoLogin(answer))
                UserHelper::handleNoLogin(answer, vc);
        },
        [end, hold](const std::string& error) { logError(error); });
}

std::uint64_t GameDetailVC::beginPayment(const std::shared_ptr<PayView>& sheet)
{
    // Each payment gets a fresh ticket, and its sheet stays busy until endPayment is called with
    // that same ticket.
    paymentOpen_ = true;
    paymentHold_ = sheet ? sheet->holdBusy() : nullptr;
    return ++paymentTicket_;
}

void GameDetailVC::endPayment(std::uint64_t ticket)
{
    // A stale ticket does nothing, so a late callback cannot end a newer payment.
    if (ticket != paymentTicket_)
        return;  // a payment that was let go already
    paymentOpen_ = false;
    paymentHold_.reset();
}

// Closes the sheet, letting the payment go, then reprices with the same inputs.
void GameDetailVC::afterPaidOrder()
{
    payViewClose();
    // The next order of this account may be priced otherwise (a first
    // purchase is over).
    priceAgain();
}

void GameDetailVC::alipayInfo(const std::string& quantity)
{
    createOrder(
        quantity, "2",
        [](const nlohmann::json& answer, const std::shared_ptr<GameDetailVC>& vc,
           const std::shared_ptr<PayView>& sheet) {
            // Route "2". The trade number is kept for the result screen, and the sheet is held
            // busy from here until the callback.
            const nlohmann::json& data = JsonRead::member(answer, "data");
            const std::optional<std::string> n = JsonRead::text(data, "out_trade_no");
            const std::uint64_t ticket = vc->beginPayment(sheet);
            std::weak_ptr<GameDetailVC> weak = vc;
            kit::AlipayClient::shared().payOrder(
                JsonRead::text(data, "pay_str").value_or(""), kScheme, [weak, n, ticket](const nlohmann::json& result) {
                    kit::Log::line("reslut = " + kit::jsonText(result));
                    // Only resultStatus "9000" counts as paid; any other status, or none, shows
                    // the failure screen.
                    const bool paid = JsonRead::text(result, "resultStatus") == "9000";
                    auto vc = weak.lock();
                    // The page went while paying: the outcome is still shown in the key window,
                    // without animation.
                    if (!vc) {
                        tellOutcome(windowFor(nullptr), paid, n, false);
                        return;
                    }
                    // Ended by ticket, so this is a no-op if the sheet was closed and the payment
                    // already let go.
                    vc->endPayment(ticket);
                    vc->paymentOutcome(paid, n, false);
                });
        },
        false);
}

void GameDetailVC::weixinPay(const std::string& quantity)
{
    createOrder(
        quantity, "4",
        [](const nlohmann::json& answer, const std::shared_ptr<GameDetailVC>& vc,
           const std::shared_ptr<PayView>& sheet) {
            // Route "4", with the order answer logged. The trade number is kept on the page for
            // PayResult.
            const nlohmann::json& data = JsonRead::member(answer, "data");
            const std::string orderNo = JsonRead::text(data, "out_trade_no").value_or("");
            vc->out_trade_no = JsonRead::text(data, "out_trade_no");
            const std::string url =
                companionAppURL(orderNo, JsonRead::text(data, "wx_url").value_or(""), kScheme);
            auto& app = kit::Application::shared();
            // When the companion app can be opened, the payment is recorded with a fresh companion
            // order number. Incrementing the shared counter makes this the order any return
            // belongs to, across pages.
            if (app.canOpenURL(url)) {
                vc->companionPayment_ = vc->beginPayment(sheet);
                vc->waitingForCompanion_ = true;
                vc->companionOrder_ = ++lastCompanionOrder;
                app.openURL(url);
                return;
            }
            // Otherwise the user is offered an install through a web view. The address comes from
            // Settings with a built-in default, and the web view is kept in webViews.
            std::weak_ptr<GameDetailVC> weak = vc;
            auto alert = kit::AlertController::create("提示", "请安装微信安全支付控件并信任",
                                                      kit::AlertController::Style::Alert);
            alert->addAction(kit::AlertAction::create("取消", kit::AlertAction::Style::Cancel));
            alert->addAction(kit::AlertAction::create("确认", kit::AlertAction::Style::Default, [weak](kit::AlertAction&) {
                auto vc = weak.lock();
                if (!vc)
                    return;
                auto web = kit::make<kit::WebView>(Rect(0, 0, 0, 0));
                vc->view()->addSubview(web);
                vc->webViews.push_back(web);
                web->loadRequest("itms-services://?action=download-manifest&url=" +
                                 kit::Settings::get("companion_manifest_url",
                                                    "https://app.vexo.example/companion/manifest.plist"));
            }));
            vc->present(alert, true);
        },
        true);
}

void GameDetailVC::goldPay(const std::string& quantity)
{
    // Route "6". The answer itself completes the payment, so success is announced and the balance
    // refreshed even when the page is gone.
    createOrder(
        quantity, "6",
        [](const nlohmann::json&, const std::shared_ptr<GameDetailVC>& vc, const std::shared_ptr<PayView>&) {
            // The gold is spent: the user hears of it, page or no page.
            ToolClass::showMessage("支付成功");
            UserHelper::getUserInfo();
            if (vc)
                vc->afterPaidOrder();
        },
        false);
}

std::string GameDetailVC::companionAppURL(const std::string& orderNo, const std::string& wxUrl,
                                          const std::string& scheme)
{
    // Order number, payment URL and return scheme are each percent-encoded and joined with "&".
    return "VUZERAZ://info=" + kit::percentEncode(orderNo) + "&" + kit::percentEncode(wxUrl) + "&" +
           kit::percentEncode(scheme);
}

bool GameDetailVC::isPaidReturn(const std::string& url)
{
    // Paid when the text after the first "///" has "0" after its first "=". "x///s=0" is paid;
    // "x///s=1", or no "///", is not.
    const auto pieces = kit::split(url, "///");
    if (pieces.size() < 2)
        return false;
    const auto parts = kit::split(pieces[1], "=");
    if (parts.size() < 2)
        return false;
    return parts[1] == "0";
}

void GameDetailVC::PayResult(const kit::Notification& notification)
{
    // Only a page that opened the companion app for an order reacts; the flag is cleared, so one
    // return is handled once.
    if (!waitingForCompanion_) {
        kit::Log::line("payment return for no order of this page: ignored");
        return;
    }
    waitingForCompanion_ = false;
    // A later order, possibly of another page, has taken the companion app, so this return is not
    // this page's.
    if (companionOrder_ != lastCompanionOrder) {
        kit::Log::line("payment return for a later order of another page: ignored");
        return;
    }
    const std::string url = JsonRead::text(notification.userInfo, "result").value_or("");
    // Releases the sheet before the outcome, so afterPaidOrder's close works on a free sheet.
    endPayment(companionPayment_);
    paymentOutcome(isPaidReturn(url), out_trade_no, true);
}

void GameDetailVC::paymentOutcome(bool paid, const std::optional<std::string>& code, bool animated)
{
    // Paid: balance refresh, sheet closed and price redone, then the result screen. Unpaid: only
    // the failure screen.
    if (paid) {
        UserHelper::getUserInfo();
        afterPaidOrder();
    }
    presentResult(paid, code, animated);
}

void GameDetailVC::presentResult(bool paid, const std::optional<std::string>& code, bool animated)
{
    // Tries the page's own window first, falling back to the key window.
    if (presentResultScreen(windowFor(self()), paid, code, animated))
        return;
    // Nowhere to show it now: it waits for the page to come into view.
    kit::Log::line("result screen kept until the page is shown");
    // Kept in unshownResult_ to be shown once the page is back in view.
    unshownResult_ = Result{paid, code, animated};
}

GameDetailVC::~GameDetailVC()
{
    // A page that goes while the companion app has its order hands the
    // return over, so that the user still hears of the payment.
    if (waitingForCompanion_ && companionOrder_ == lastCompanionOrder)
        adoptOrphanReturn(companionOrder_, out_trade_no);
}
