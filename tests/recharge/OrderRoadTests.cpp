// The recharge road where money and trust are at stake: the amount a sheet
// shows is the amount the service charges, one order per payment, a
// payment's answer reaches the user whether or not its page is still open,
// and no popup leaves the page covered.
#include <functional>
#include <vector>

#include "kit/clients/AlipayClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "recharge/ChooseAccountView.h"
#include "recharge/FailPayVC.h"
#include "recharge/PayView.h"
#include "recharge/PaymentFixture.h"
#include "recharge/SuccPayVC.h"
#include "service/ToolClass.h"

using namespace rechargetests;

namespace {

const char* const kFirst = R"({"is_first_pay":1})";
const char* const kRepeat = R"({"is_first_pay":0})";

// The page's 40 % black masks.
std::vector<kit::ViewPtr> masksOn(const std::shared_ptr<GameDetailVC>& page)
{
    std::vector<kit::ViewPtr> masks;
    for (const auto& v : page->view()->subviews()) {
        const kit::Color c = v->backgroundColor;
        if (c.r == 0 && c.g == 0 && c.b == 0 && std::abs(c.a - 0.4) < 1e-9)
            masks.push_back(v);
    }
    return masks;
}

// One payment channel as the user walks it: the button, what pay_order
// answers, and what tells the page the outcome (nothing for gold, whose
// answer is the outcome).
struct Channel {
    std::string name;
    std::shared_ptr<kit::Button> (PayView::*button)() const;
    std::string orderJson;
    std::function<void(bool paid)> outcome;
    bool resultScreen;
};

std::vector<Channel> channels()
{
    return {
        {"gold", &PayView::yeBtn, R"({"out_trade_no":"NO-G"})", nullptr, false},
        {"Alipay", &PayView::zfbBtn, R"({"out_trade_no":"NO-A","pay_str":"app_id=1"})",
         [](bool paid) {
             ASSERT_TRUE(kit::AlipayClient::shared().deliverResult({{"resultStatus", paid ? "9000" : "6001"}}));
         },
         true},
        {"WeChat", &PayView::wxBtn, R"({"out_trade_no":"NO-W","wx_url":"https://pay.example/wx"})",
         [](bool paid) { companionReturns(paid ? "0" : "1"); }, true},
    };
}

}  // namespace

class OrderRoadTest : public PaymentTest {
protected:
    void SetUp() override
    {
        PaymentTest::SetUp();
        kit::Application::shared().setCanOpenScheme("VUZERAZ", true);
    }

    // Closes whatever popup the user sees on the page, the way the user
    // would, until none is left.
    void closeEveryPopup()
    {
        for (int guard = 0; guard < 5; ++guard) {
            if (page->payView && ui.isVisible(*page->payView)) {
                ASSERT_TRUE(ui.tap(page->payView->subviews().front()));  // its close button
            } else if (ui.byClassName("ChooseAccountView")) {
                ui.tapAt({5, 5});  // the mask beside the list
            } else if (ui.showsText("我知道了")) {
                ASSERT_TRUE(ui.tap("我知道了"));
            } else {
                return;
            }
            ui.advance(0.5);
        }
    }
};

// ---- the amount shown is the amount charged -------------------------------------

TEST_F(OrderRoadTest, PaidFirstPurchaseIsPricedAgainBeforeTheNextSheet)
{
    for (const Channel& c : channels()) {
        SCOPED_TRACE(c.name);
        kit::AlipayClient::shared().reset();
        service.on("pay_order", Reply::ok(c.orderJson));
        auto sheet = openSheet("100");
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(ui.byText("85.00元", sheet), nullptr) << "first purchase at 8.5";
        // Once paid, the service counts this account's next order as a repeat.
        service.on("is_first_pay", Reply::ok(kRepeat));
        payWith(((*sheet).*c.button)());
        settle("pay_order");
        if (c.outcome)
            c.outcome(true);
        ui.pump();
        settle();
        if (c.resultScreen) {
            ASSERT_NE(presented<SuccPayVC>(ui), nullptr);
            dismissResult();
        }
        EXPECT_EQ(page->payView, nullptr);

        auto next = confirmOrder();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(ui.byText("92.00元", next), nullptr) << "the repeat price of 100 at 9.2: " << ui.textsDump(next);
        EXPECT_EQ(ui.byText("85.00元", next), nullptr);
        EXPECT_EQ(page->payNumLab->text(), "￥92.00元");
        page->payViewClose();
    }
}

TEST_F(OrderRoadTest, ChosenHistoryAccountIsPricedAgainByConfirm)
{
    signIn();
    openPage();
    priceOrder("player01", "100", kFirst);
    service.on("get_history_account", Reply::ok(accounts(2).dump()));
    ASSERT_TRUE(ui.tap("历史账号"));
    settle();
    service.on("is_first_pay", Reply::ok(kRepeat).held());
    service.on("check_order", Reply::ok());
    service.clear();
    ASSERT_TRUE(ui.tap("account02"));
    EXPECT_EQ(page->accText->text(), "account02");
    // Confirmed before the new price is known: the sheet waits for it.
    ASSERT_TRUE(ui.tap("确认订单"));
    service.release("is_first_pay");
    settle("check_order");
    settle("get_user_info");

    EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{}) << "no 请输入购买数量 with a quantity typed";
    ASSERT_EQ(service.count("is_first_pay"), 1u) << "one pricing for the chosen account";
    EXPECT_EQ(service.lastRequest("is_first_pay")->param("plat_username"), "account02");
    ASSERT_NE(page->payView, nullptr);
    EXPECT_NE(ui.byText("account02", page->payView), nullptr);
    EXPECT_NE(ui.byText("92.00元", page->payView), nullptr) << ui.textsDump(page->payView);
    EXPECT_EQ(page->payNumLab->text(), "￥92.00元");
}

// ---- one order per payment ------------------------------------------------------------

TEST_F(OrderRoadTest, NoSecondOrderWhileAPaymentIsOpen)
{
    for (const Channel& c : channels()) {
        if (!c.outcome)
            continue;  // gold's answer is its outcome
        SCOPED_TRACE(c.name);
        kit::AlipayClient::shared().reset();
        auto second = nlohmann::json::parse(c.orderJson);
        second["out_trade_no"] = "NO-2";
        service.on("pay_order", std::vector<Reply>{Reply::ok(c.orderJson).held(), Reply::ok(second.dump())});
        auto sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        service.clear();
        payWith(((*sheet).*c.button)());
        // While pay_order is under way, while the payment is open.
        ui.tap("确认支付");
        service.release("pay_order");
        settle("pay_order");
        ui.tap("确认支付");
        page->containPay(sheet->payType());
        settle();
        EXPECT_EQ(service.count("pay_order"), 1u);

        // Not paid: the failure screen names the first order, the sheet
        // stays, and it may be paid again.
        c.outcome(false);
        ui.pump();
        settle();
        ui.advance(1);
        auto fail = presented<FailPayVC>(ui);
        ASSERT_NE(fail, nullptr);
        EXPECT_NE(fail->code(), "NO-2");
        EXPECT_EQ(fail->code(), nlohmann::json::parse(c.orderJson)["out_trade_no"]);
        dismissResult();
        ASSERT_TRUE(ui.tap("确认支付"));
        settle("pay_order", 2);
        EXPECT_EQ(service.count("pay_order"), 2u);
        c.outcome(true);
        ui.pump();
        settle();
        ui.advance(1);
        auto succ = presented<SuccPayVC>(ui);
        ASSERT_NE(succ, nullptr);
        EXPECT_EQ(succ->code(), "NO-2");
        dismissResult();
    }
}

TEST_F(OrderRoadTest, ClosingTheSheetEndsTheWaitButTheResultStillComes)
{
    service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-W","wx_url":"https://pay.example/wx"})"));
    auto sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    payWith(sheet->wxBtn());
    settle("pay_order");
    ASSERT_TRUE(page->isWaitingForCompanionApp());
    ASSERT_TRUE(ui.tap(sheet->subviews().front()));  // the close button
    EXPECT_TRUE(masksOn(page).empty());
    // A new sheet takes a new order.
    service.on("pay_order", Reply::answer("fail", "稍后再试"));
    auto again = confirmOrder();
    ASSERT_NE(again, nullptr);
    payWith(again->zfbBtn());
    settle("pay_order", 2);
    EXPECT_EQ(service.count("pay_order"), 2u);
    again->close();

    companionReturns("0");
    ui.advance(1);
    settle();
    auto succ = presented<SuccPayVC>(ui);
    ASSERT_NE(succ, nullptr);
    EXPECT_EQ(succ->code(), "NO-W");
}

// ---- a payment's answer reaches the user ---------------------------------------------

TEST_F(OrderRoadTest, PaymentAnswerReachesTheUserAfterThePageHasGone)
{
    for (const Channel& c : channels()) {
        SCOPED_TRACE(c.name);
        kit::AlipayClient::shared().reset();
        ToolClass::resetShown();
        service.on("pay_order", Reply::ok(c.orderJson).held());
        auto sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        payWith(((*sheet).*c.button)());
        if (c.outcome) {
            service.release("pay_order");
            settle("pay_order");  // the payment is open in the other app
        }
        // The user closes the sheet and leaves the page.
        ASSERT_TRUE(ui.tap(sheet->subviews().front()));
        ASSERT_TRUE(ui.tapAt({30, 41}));  // the title bar's back button
        ui.advance(1);
        ASSERT_EQ(nav->viewControllers().size(), 1u);
        std::weak_ptr<GameDetailVC> gone = page;
        page.reset();
        sheet.reset();
        EXPECT_TRUE(gone.expired());

        const std::size_t refreshes = service.count("get_user_info");
        service.release("pay_order");  // gold's answer comes now
        if (c.outcome)
            c.outcome(true);
        ui.pump();
        settle();
        ui.advance(1);
        if (c.resultScreen) {
            auto succ = presented<SuccPayVC>(ui);
            ASSERT_NE(succ, nullptr);
            EXPECT_EQ(succ->code(), nlohmann::json::parse(c.orderJson)["out_trade_no"]);
            dismissResult();
        } else {
            EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{"支付成功"});
        }
        EXPECT_GT(service.count("get_user_info"), refreshes) << "the balance is refreshed";
    }
}

TEST_F(OrderRoadTest, ResultIsShownOverAScreenPresentedMeanwhile)
{
    for (const Channel& c : channels()) {
        if (!c.outcome)
            continue;
        SCOPED_TRACE(c.name);
        kit::AlipayClient::shared().reset();
        service.on("pay_order", Reply::ok(c.orderJson));
        auto sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        payWith(((*sheet).*c.button)());
        settle("pay_order");
        auto other = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        page->present(other, false);
        ui.advance(1);
        ASSERT_EQ(ui.presentedViewController(), other);

        c.outcome(true);
        ui.pump();
        settle();
        ui.advance(1);
        auto succ = std::dynamic_pointer_cast<SuccPayVC>(ui.topViewController());
        ASSERT_NE(succ, nullptr) << "the result over the screen that was there";
        EXPECT_EQ(succ->code(), nlohmann::json::parse(c.orderJson)["out_trade_no"]);
        EXPECT_FALSE(page->isWaitingForCompanionApp());
        nav->dismiss(false);  // both screens
        ui.advance(1);
    }
}

// ---- no page left frozen ----------------------------------------------------------------

TEST_F(OrderRoadTest, PopupOpenedWhileARequestIsUnderWayLeavesNoMaskBehind)
{
    struct Case {
        std::string what, api, trigger;
        Reply reply;
    };
    const std::vector<Case> cases = {
        {"order check", "check_order", "确认订单", Reply::ok().held()},
        {"account request", "get_history_account", "历史账号", Reply::ok(accounts(3).dump()).held()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signIn();
        openPage();
        priceOrder();
        service.on(c.api, c.reply);
        ASSERT_TRUE(ui.tap(c.trigger));
        // The loading indicator lets the touch through to the form.
        ASSERT_TRUE(ui.tap("关于元宝"));
        EXPECT_EQ(masksOn(page).size(), 1u);
        service.release(c.api);
        settle();
        EXPECT_LE(masksOn(page).size(), 1u) << "at most one mask at any time";

        closeEveryPopup();
        EXPECT_TRUE(masksOn(page).empty());
        ASSERT_TRUE(ui.tapAt({30, 41}));  // the back button is not covered
        ui.advance(1);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
}
