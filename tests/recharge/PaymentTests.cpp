// Pricing, the order check and the three payment roads of the game detail
// page, and the return from the companion payment app.
#include <vector>

#include "kit/clients/AlipayClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/WebView.h"
#include "recharge/FailPayVC.h"
#include "recharge/PayView.h"
#include "recharge/PaymentFixture.h"
#include "recharge/SuccPayVC.h"
#include "recharge/TipView.h"
#include "service/ToolClass.h"
#include "shell/AppDelegate.h"
#include "shell/LoginVC.h"

using namespace rechargetests;

// ---- pricing ----------------------------------------------------------------------

TEST_F(PaymentTest, PricingTable)
{
    struct Discounts {
        std::string f, n, de;
    };
    struct Case {
        std::string firstPay;  // the data of the is_first_pay answer
        std::string quantity;
        std::string discount, pay, save;
    };
    const std::string yes = R"({"is_first_pay":1})", no = R"({"is_first_pay":0})", missing = "{}";
    const std::vector<std::pair<Discounts, std::vector<Case>>> table = {
        {{"8.5", "9.2", "9.5"},
         {
             {yes, "10", "8.5", "￥8.50元", "（已优惠￥1.50元）"},
             {yes, "29", "8.5", "￥24.65元", "（已优惠￥4.35元）"},
             {yes, "30", "8.5", "￥25.50元", "（已优惠￥4.50元）"},
             {yes, "100", "8.5", "￥85.00元", "（已优惠￥15.00元）"},
             {no, "10", "9.5", "￥9.50元", "（已优惠￥0.50元）"},
             {no, "29", "9.5", "￥27.55元", "（已优惠￥1.45元）"},
             {no, "30", "9.2", "￥27.60元", "（已优惠￥2.40元）"},
             {no, "100", "9.2", "￥92.00元", "（已优惠￥8.00元）"},
             {missing, "10", "8.5", "￥8.50元", "（已优惠￥1.50元）"},
             {missing, "29", "8.5", "￥24.65元", "（已优惠￥4.35元）"},
             {missing, "30", "8.5", "￥25.50元", "（已优惠￥4.50元）"},
             {missing, "100", "8.5", "￥85.00元", "（已优惠￥15.00元）"},
         }},
        {{"9.9", "7.3", "0.1"},
         {
             {yes, "10", "9.9", "￥9.90元", "（已优惠￥0.10元）"},
             {yes, "29", "9.9", "￥28.71元", "（已优惠￥0.29元）"},
             {yes, "30", "9.9", "￥29.70元", "（已优惠￥0.30元）"},
             {yes, "100", "9.9", "￥99.00元", "（已优惠￥1.00元）"},
             {no, "10", "0.1", "￥0.10元", "（已优惠￥9.90元）"},
             {no, "29", "0.1", "￥0.29元", "（已优惠￥28.71元）"},
             {no, "30", "7.3", "￥21.90元", "（已优惠￥8.10元）"},
             {no, "100", "7.3", "￥73.00元", "（已优惠￥27.00元）"},
             {missing, "10", "9.9", "￥9.90元", "（已优惠￥0.10元）"},
             {missing, "29", "9.9", "￥28.71元", "（已优惠￥0.29元）"},
             {missing, "30", "9.9", "￥29.70元", "（已优惠￥0.30元）"},
             {missing, "100", "9.9", "￥99.00元", "（已优惠￥1.00元）"},
         }},
    };
    for (const auto& [d, cases] : table) {
        auto g = game();
        g["f_pay_discount"] = d.f;
        g["n_pay_discount"] = d.n;
        g["de_discount"] = d.de;
        openPage(g);
        enterAccount("player01");
        for (const Case& c : cases) {
            SCOPED_TRACE("discounts " + d.f + "/" + d.n + "/" + d.de + ", first pay " + c.firstPay + ", quantity " +
                         c.quantity);
            service.on("is_first_pay", Reply::ok(c.firstPay));
            const std::size_t before = service.count("is_first_pay");
            enterQuantity(c.quantity);
            settle("is_first_pay", before + 1);
            EXPECT_EQ(page->discountText->text(), c.discount + " 折");
            EXPECT_EQ(fontSizeAt(*page->discountText, c.discount.size() + 1), 11);
            EXPECT_EQ(page->payNumLab->text(), c.pay);
            EXPECT_EQ(page->saveNumLab->text(), c.save);
            ASSERT_TRUE(page->realPayMoney);
            EXPECT_EQ("￥" + *page->realPayMoney + "元", c.pay);
            EXPECT_EQ(page->saveNumLab->frame().x(), page->payNumLab->frame().maxX());
            EXPECT_EQ(page->saveNumLab->frame().height(), 15);
            EXPECT_EQ(page->payNumLab->frame().height(), 20);
        }
    }
}

TEST_F(PaymentTest, FirstPurchaseStateReadsNumbersAndTextsAlike)
{
    struct Case {
        std::string data;
        std::string discount;
    };
    const std::vector<Case> cases = {
        {R"({"is_first_pay":0})", "9.2"},   {R"({"is_first_pay":"0"})", "9.2"}, {R"({"is_first_pay":0.0})", "9.2"},
        {R"({"is_first_pay":1})", "8.5"},   {R"({"is_first_pay":"1"})", "8.5"}, {R"({"is_first_pay":"2"})", "8.5"},
        {R"({"is_first_pay":null})", "8.5"}, {R"({"other":0})", "8.5"},
    };
    openPage();
    enterAccount("player01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        service.on("is_first_pay", Reply::ok(c.data));
        const std::size_t before = service.count("is_first_pay");
        enterQuantity("40");
        settle("is_first_pay", before + 1);
        EXPECT_EQ(page->discountText->text(), c.discount + " 折");
    }
}

TEST_F(PaymentTest, RefusedOrMalformedPricingChangesNothing)
{
    openPage();
    priceOrder("player01", "100");
    ASSERT_EQ(page->realPayMoney, std::optional<std::string>("85.00"));
    for (const Reply& reply : {Reply::answer("fail", "账号不存在"), Reply::ok("null"), Reply::ok(R"("x")")}) {
        service.on("is_first_pay", reply);
        const std::size_t before = service.count("is_first_pay");
        // Leaving the field again without editing it prices again.
        ASSERT_TRUE(ui.tap(page->moneyText));
        ui.dismissKeyboard();
        settle("is_first_pay", before + 1);
        EXPECT_EQ(page->realPayMoney, std::optional<std::string>("85.00"));
        EXPECT_EQ(page->payNumLab->text(), "￥85.00元");
    }
    EXPECT_EQ(ui.toastsShown().front(), "账号不存在");
}

TEST_F(PaymentTest, EditingEitherFieldClearsTheShownPrice)
{
    openPage();
    for (const std::string field : {"account", "quantity"}) {
        SCOPED_TRACE(field);
        priceOrder("player01", "100");
        ASSERT_EQ(page->payNumLab->text(), "￥85.00元");
        const std::size_t before = service.count("is_first_pay");
        ui.type(field == "account" ? page->accText : page->moneyText, "7");
        EXPECT_FALSE(page->realPayMoney);
        EXPECT_EQ(page->payNumLab->text(), "￥0.00");
        EXPECT_EQ(page->saveNumLab->text(), "（已优惠￥0元）");
        EXPECT_EQ(page->discountText->text(), "8.5 折");
        ui.dismissKeyboard();
        settle();
        // Leaving the account field prices nothing; leaving the quantity does.
        EXPECT_EQ(service.count("is_first_pay"), before + (field == "account" ? 0 : 1));
    }
    EXPECT_EQ(service.count("check_order"), 0u);
}

TEST_F(PaymentTest, ConfirmPricesAnEditedOrderBeforeItsCheck)
{
    signIn();
    openPage();
    priceOrder("player01", "100");
    ui.type(page->accText, "7");
    ui.dismissKeyboard();
    service.on("is_first_pay", Reply::ok(R"({"is_first_pay":0})"));
    service.on("check_order", Reply::ok());
    service.clear();
    ASSERT_TRUE(ui.tap("确认订单"));
    settle("check_order");
    settle("get_user_info");
    ASSERT_EQ(service.count("is_first_pay"), 1u);
    EXPECT_EQ(service.lastRequest("is_first_pay")->param("plat_username"), "player017");
    EXPECT_EQ(service.lastRequest("check_order")->param("plat_username"), "player017");
    ASSERT_NE(page->payView, nullptr);
    EXPECT_NE(ui.byText("92.00元", page->payView), nullptr);

    // A refused pricing stops there, with its message.
    page->payViewClose();
    ui.type(page->accText, "8");
    ui.dismissKeyboard();
    service.on("is_first_pay", Reply::answer("fail", "账号不存在"));
    ASSERT_TRUE(ui.tap("确认订单"));
    settle("is_first_pay", 2);
    EXPECT_EQ(ui.lastToast(), "账号不存在");
    EXPECT_EQ(service.count("check_order"), 1u);
    EXPECT_EQ(page->payView, nullptr);
}

TEST_F(PaymentTest, QuantityBelowTenAfterAPricingLeavesNoPrice)
{
    openPage();
    priceOrder("player01", "100");
    ui.replaceText(page->moneyText, "5");
    ui.dismissKeyboard();
    EXPECT_EQ(ui.lastToast(), "元宝数量，10个起售");
    EXPECT_FALSE(page->realPayMoney);
    EXPECT_EQ(page->payNumLab->text(), "￥0.00");
}

TEST_F(PaymentTest, PricingAnswerForEditedInputsIsDropped)
{
    openPage();
    enterAccount("player01");

    // The account changes while the first pricing is under way.
    service.on("is_first_pay", Reply::ok(R"({"is_first_pay":1})").held());
    enterQuantity("100");
    ui.pumpUntil([&] { return service.count("is_first_pay") == 1; });
    ui.type(page->accText, "x");
    service.release("is_first_pay");
    settle();
    EXPECT_FALSE(page->realPayMoney) << "the price was asked for player01, not player01x";
    EXPECT_EQ(page->payNumLab->text(), "￥0.00");

    // The quantity changes: the earlier, slower answer must not win over
    // the later one.
    ui.dismissKeyboard();
    service.on("is_first_pay", std::vector<Reply>{Reply::ok(R"({"is_first_pay":1})").held(),
                                                  Reply::ok(R"({"is_first_pay":1})")});
    service.clear();
    enterQuantity("100");
    ui.pumpUntil([&] { return service.count("is_first_pay") == 1; });
    enterQuantity("50");
    // The later answer is in; then the earlier one comes.
    ui.pumpUntil([&] { return service.count("is_first_pay") == 2 && kit::HttpClient::shared().inFlight() == 1; });
    service.release("is_first_pay");
    settle("is_first_pay", 2);
    EXPECT_EQ(page->realPayMoney, std::optional<std::string>("42.50"));
    EXPECT_EQ(page->payNumLab->text(), "￥42.50元");
    EXPECT_EQ(page->moneyText->text(), "50");
}

// ---- order checks ---------------------------------------------------------------------

TEST_F(PaymentTest, OrderChecksInTheirOrder)
{
    struct Case {
        std::string name;
        bool signedIn;
        std::string account, quantity, firstDiscount;
        std::string toast;  // "" for none
        bool signInShown, checkSent;
    };
    const std::vector<Case> cases = {
        {"empty account", true, "", "", "8.5", "请输入游戏账号", false, false},
        {"empty account, priced", true, "", "100", "8.5", "请输入游戏账号", false, false},
        {"no price", true, "player01", "", "8.5", "请输入购买数量", false, false},
        {"no price, signed out", false, "player01", "", "8.5", "请输入购买数量", false, false},
        {"signed out before the account length", false, "abc", "100", "8.5", "", true, false},
        {"five characters", true, "abcde", "100", "8.5", "请输入正确的游戏充值账号", false, false},
        {"five wide characters", true, "玩家一二三", "100", "8.5", "请输入正确的游戏充值账号", false, false},
        {"six characters pass", true, "abcdef", "100", "8.5", "", false, true},
        {"amount 0.99", true, "player01", "10", "0.99", "一次性只能购买1 - 100000", false, false},
        {"amount 0 from a discount without a number", true, "player01", "10", "abc", "一次性只能购买1 - 100000",
         false, false},
        {"amount 1.00 passes", true, "player01", "10", "1", "", false, true},
    };
    service.on("is_first_pay", Reply::ok(R"({"is_first_pay":1})"));
    service.on("check_order", Reply::answer("fail", "检查过了"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempData::setuserdata(nullptr);
        if (c.signedIn)
            signIn();
        auto g = game();
        g["f_pay_discount"] = c.firstDiscount;
        openPage(g);
        service.clear();
        if (!c.account.empty())
            enterAccount(c.account);
        if (!c.quantity.empty()) {
            enterQuantity(c.quantity);
            settle("is_first_pay");
        }
        ToolClass::resetShown();
        ASSERT_TRUE(ui.tap("确认订单"));
        settle();
        ui.advance(1);
        const auto& messages = ToolClass::shown().messages;
        if (c.toast.empty() && !c.checkSent) {
            EXPECT_TRUE(messages.empty());
        }
        if (!c.toast.empty()) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages.front(), c.toast);
        }
        EXPECT_EQ(presented<LoginVC>(ui) != nullptr, c.signInShown);
        EXPECT_EQ(service.count("check_order"), c.checkSent ? 1u : 0u);
        if (auto login = presented<LoginVC>(ui)) {
            EXPECT_EQ(login->delegate(), nullptr);
            login->dismiss(false);
            ui.advance(1);
        }
    }
}

TEST_F(PaymentTest, CheckOrderOkOpensTheSheetWithTheSummary)
{
    auto sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto request = service.lastRequest("check_order");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("username"), "13800000000");
    EXPECT_EQ(request->param("token"), "tok-1");
    EXPECT_EQ(request->param("cid"), "9");
    EXPECT_EQ(request->param("plat_username"), "player01");
    EXPECT_TRUE(onPage(sheet, page));
    EXPECT_TRUE(onPage(page->mask, page));
    EXPECT_TRUE(sameRect(sheet->frame(), {20, (screenH() - 370) / 2, screenW() - 40, 370}));
    for (const char* text : {"星河战记", "Kivra", "player01", "100元宝", "85.00元"})
        EXPECT_NE(ui.byText(text, sheet), nullptr) << text;
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(PaymentTest, CheckOrderRefusedShowsItsMessageOnly)
{
    for (const Reply& reply : {Reply::answer("fail", "该账号不能充值"), Reply::answer("fail", "该账号不能充值", R"("no_login")")}) {
        signIn();
        openPage();
        priceOrder();
        service.on("check_order", reply);
        service.clear();
        ASSERT_TRUE(ui.tap("确认订单"));
        settle("check_order");
        ui.advance(1);
        EXPECT_EQ(ui.lastToast(), "该账号不能充值");
        EXPECT_EQ(page->mask, nullptr);
        EXPECT_EQ(page->payView, nullptr);
        EXPECT_EQ(ui.presentedViewController(), nullptr);
        EXPECT_EQ(service.count("login_by_auth"), 0u) << "no expired-sign-in handling here";
    }
}

TEST_F(PaymentTest, ConfirmIgnoresTapsWhileTheCheckIsUnderWay)
{
    signIn();
    openPage();
    priceOrder();
    service.on("check_order", Reply::ok().held());
    ASSERT_TRUE(ui.tap("确认订单"));
    EXPECT_TRUE(page->isCheckingOrder());
    ASSERT_TRUE(ui.tap("确认订单"));
    ASSERT_TRUE(ui.tap("确认订单"));
    service.release("check_order");
    settle("check_order");
    settle();
    EXPECT_EQ(service.count("check_order"), 1u);
    EXPECT_FALSE(page->isCheckingOrder());
    EXPECT_EQ(ui.allByClassName("PayView").size(), 1u);

    // After a failed exchange the button takes taps again.
    page->payViewClose();
    service.on("check_order", Reply::dropped());
    ASSERT_TRUE(ui.tap("确认订单"));
    settle();
    EXPECT_FALSE(page->isCheckingOrder());
    ASSERT_TRUE(ui.tap("确认订单"));
    settle();
    EXPECT_EQ(service.count("check_order"), 3u);
}

TEST_F(PaymentTest, CheckAnswerForEditedInputsOpensNothing)
{
    signIn();
    openPage();
    priceOrder();
    service.on("check_order", Reply::ok().held());
    ASSERT_TRUE(ui.tap("确认订单"));
    ui.type(page->accText, "2");
    service.release("check_order");
    settle("check_order");
    EXPECT_EQ(page->payView, nullptr);
    EXPECT_EQ(page->mask, nullptr);
    EXPECT_EQ(ui.lastToast(), "订单信息已修改，请重新确认订单");
}

TEST_F(PaymentTest, WarningLeadsToTheSheetOverTheSameMask)
{
    signIn();
    openPage();
    priceOrder();
    service.on("check_order", Reply::answer("warn", ""));
    ASSERT_TRUE(ui.tap("确认订单"));
    settle("check_order");
    settle("kefu_info");
    auto tip = page->tipView;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(onPage(tip, page));
    EXPECT_TRUE(sameRect(tip->frame(), {20, (screenH() - 320) / 2, screenW() - 40, 320}));
    EXPECT_EQ(page->payView, nullptr);
    shot("warning");

    ui.advance(10);
    const auto mask = page->mask;
    ASSERT_TRUE(ui.tap("继续充值"));
    settle("get_user_info");
    EXPECT_EQ(tip->superview(), nullptr);
    ASSERT_NE(page->payView, nullptr);
    EXPECT_TRUE(onPage(page->payView, page));
    EXPECT_EQ(page->mask, mask) << "the sheet over the same mask";
    EXPECT_TRUE(onPage(mask, page));
    EXPECT_NE(ui.byText("85.00元", page->payView), nullptr);
}

TEST_F(PaymentTest, WarningLaterRemovesWarningAndMask)
{
    signIn();
    openPage();
    priceOrder();
    service.on("check_order", Reply::answer("warn", ""));
    ASSERT_TRUE(ui.tap("确认订单"));
    settle("kefu_info");
    ui.advance(10);
    ASSERT_TRUE(ui.tap("等会再说"));
    EXPECT_EQ(page->mask->superview(), nullptr);
    EXPECT_EQ(page->tipView, nullptr);
    EXPECT_EQ(page->payView, nullptr);
    EXPECT_EQ(ui.allByClassName("TipView").size(), 0u);
}

// ---- paying ---------------------------------------------------------------------------------

TEST_F(PaymentTest, PayOrderCarriesTheChannelAndTheTypedQuantity)
{
    struct Case {
        std::shared_ptr<kit::Button> (PayView::*channel)() const;
        std::string paytype;
    };
    const std::vector<Case> cases = {{&PayView::zfbBtn, "2"}, {&PayView::wxBtn, "4"}, {&PayView::yeBtn, "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("paytype " + c.paytype);
        service.on("pay_order", Reply::answer("fail", "下单失败"));
        auto sheet = openSheet("100");
        service.clear();
        payWith(((*sheet).*c.channel)());
        settle("pay_order");
        auto request = service.lastRequest("pay_order");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->param("paytype"), c.paytype);
        EXPECT_EQ(request->param("amount"), "100") << "the quantity, not the 85.00 to pay";
        EXPECT_EQ(request->param("plat_username"), "player01");
        EXPECT_EQ(request->param("cid"), "9");
        EXPECT_EQ(request->param("username"), "13800000000");
        EXPECT_EQ(ui.lastToast(), "下单失败");
        EXPECT_TRUE(onPage(sheet, page)) << "a refused order leaves the sheet open";
        EXPECT_TRUE(onPage(page->mask, page));
        // ... and lets it be paid again.
        ASSERT_TRUE(ui.tap("确认支付"));
        settle("pay_order", 2);
        EXPECT_EQ(service.count("pay_order"), 2u);
    }
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(PaymentTest, PayingWithoutAChannelAsksForOne)
{
    openSheet();
    ASSERT_TRUE(ui.tap("确认支付"));
    EXPECT_EQ(ui.lastToast(), "您还未选择支付方式");
    settle();
    EXPECT_EQ(service.count("pay_order"), 0u);
}

TEST_F(PaymentTest, ExpiredSignInWhilePaying)
{
    auto sheet = openSheet();
    service.on("pay_order", Reply::answer("fail", "请重新登录", R"("no_login")"));
    service.on("login_by_auth", Reply::answer("fail", "账号异常"));
    payWith(sheet->yeBtn());
    settle("pay_order");
    ui.advance(1);
    EXPECT_EQ(service.count("login_by_auth"), 1u);
    auto login = presented<LoginVC>(ui);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->delegate(), nullptr);
    EXPECT_EQ(ui.lastToast(), "请重新登录") << "the msg of the pay_order answer";
    EXPECT_TRUE(onPage(sheet, page));
}

TEST_F(PaymentTest, SheetOrWarningForEditedInputsClosesWithItsReason)
{
    for (const bool warning : {false, true}) {
        SCOPED_TRACE(warning ? "warning" : "sheet");
        signIn();
        openPage();
        priceOrder();
        service.on("check_order", warning ? Reply::answer("warn", "") : Reply::ok());
        ASSERT_TRUE(ui.tap("确认订单"));
        settle();
        ui.advance(10);
        kit::ViewPtr popup = warning ? kit::ViewPtr(page->tipView) : kit::ViewPtr(page->payView);
        ASSERT_NE(popup, nullptr);
        // A field still being edited under the popup changes the order.
        page->accText->becomeFirstResponder();
        page->accText->typeText("9");
        page->accText->resignFirstResponder();
        ToolClass::resetShown();
        if (warning) {
            ASSERT_TRUE(ui.tap("继续充值"));
        } else {
            ASSERT_TRUE(ui.tap(page->payView->yeBtn()));
            ASSERT_TRUE(ui.tap("确认支付"));
        }
        settle();
        EXPECT_EQ(service.count("pay_order"), 0u);
        EXPECT_EQ(popup->superview(), nullptr);
        EXPECT_EQ(page->payView, nullptr);
        EXPECT_EQ(page->mask->superview(), nullptr);
        EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{"订单信息已修改，请重新确认订单"});
    }
}

TEST_F(PaymentTest, AlipayResultDecidesTheScreen)
{
    struct Case {
        nlohmann::json result;
        bool paid;
    };
    const std::vector<Case> cases = {
        {{{"resultStatus", 9000}}, true},    {{{"resultStatus", "9000"}}, true}, {{{"resultStatus", "6001"}}, false},
        {{{"resultStatus", 4000}}, false},   {nlohmann::json::object(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.dump());
        kit::AlipayClient::shared().reset();
        service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-1","pay_str":"app_id=1&sign=x"})"));
        auto sheet = openSheet();
        payWith(sheet->zfbBtn());
        settle("pay_order");
        ASSERT_EQ(kit::AlipayClient::shared().orders().size(), 1u);
        EXPECT_EQ(kit::AlipayClient::shared().orders().back().orderString, "app_id=1&sign=x");
        EXPECT_EQ(kit::AlipayClient::shared().orders().back().scheme, "vexo");
        const std::size_t refreshes = service.count("get_user_info");
        ASSERT_TRUE(kit::AlipayClient::shared().deliverResult(c.result));
        ui.pump();
        settle();
        if (c.paid) {
            auto succ = presented<SuccPayVC>(ui);
            ASSERT_NE(succ, nullptr);
            EXPECT_EQ(succ->code(), "NO-1");
            EXPECT_EQ(sheet->superview(), nullptr);
            EXPECT_EQ(page->mask->superview(), nullptr);
            EXPECT_GT(service.count("get_user_info"), refreshes) << "the user is refreshed";
        } else {
            auto fail = presented<FailPayVC>(ui);
            ASSERT_NE(fail, nullptr);
            EXPECT_EQ(fail->code(), "NO-1");
            EXPECT_TRUE(onPage(sheet, page)) << "the sheet waits under the failure screen";
            EXPECT_TRUE(onPage(page->mask, page));
        }
        ui.presentedViewController()->dismiss(false);
        ui.advance(1);
    }
}

// The Alipay app returns through an address of any bytes while the page
// waits for its payment: the result it carries decides the screen, logged
// as UTF-8, and nothing in it ends the app.
TEST_F(PaymentTest, AlipayReturnAddressOfAnyBytesDecidesTheScreen)
{
    struct Case {
        std::string url;
        bool paid;
    };
    const std::vector<Case> cases = {
        {"vexo://safepay/?a=%FF", false},
        {"vexo://safepay/?%FF=1", false},
        {"vexo://safepay/?resultStatus=9000&memo=%E4%BD", true},
        {"vexo://safepay/?resultStatus=9000&memo=\xFF\xFE", true},
        {"vexo://safepay/?%7B%22resultStatus%22%3A9000%2C%22memo%22%3A%22%ED%A0%80%22%7D", true},
        {"vexo://safepay/?resultStatus=9000%FF", false},
        {"\xFF://safepay/?\xFF%FF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.url));
        kit::Application::shared().setDelegate(std::make_shared<AppDelegate>());
        kit::AlipayClient::shared().reset();
        service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-1","pay_str":"app_id=1&sign=x"})"));
        auto sheet = openSheet();
        payWith(sheet->zfbBtn());
        settle("pay_order");
        ASSERT_TRUE(kit::AlipayClient::shared().hasPendingPayment());
        kit::Log::clearRecent();
        EXPECT_TRUE(kit::Application::shared().deliverURL(c.url, "com.alipay.iphoneclient"));
        ui.pump();
        settle();
        EXPECT_FALSE(kit::AlipayClient::shared().hasPendingPayment());
        if (c.paid) {
            auto succ = presented<SuccPayVC>(ui);
            ASSERT_NE(succ, nullptr);
            EXPECT_EQ(succ->code(), "NO-1");
        } else {
            auto fail = presented<FailPayVC>(ui);
            ASSERT_NE(fail, nullptr);
            EXPECT_EQ(fail->code(), "NO-1");
        }
        EXPECT_TRUE(kit::Log::contains("reslut = {")) << ::testing::PrintToString(kit::Log::recent());
        for (const std::string& line : kit::Log::recent())
            EXPECT_TRUE(kit::isValidUtf8(line)) << ::testing::PrintToString(line);
        dismissResult();
    }
}

TEST_F(PaymentTest, FailureScreenBackToStartPopsThePage)
{
    service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-2","pay_str":"s"})"));
    auto sheet = openSheet();
    payWith(sheet->zfbBtn());
    settle("pay_order");
    kit::AlipayClient::shared().deliverResult({{"resultStatus", "6001"}});
    ui.pump();
    ui.advance(1);
    ASSERT_NE(presented<FailPayVC>(ui), nullptr);
    ASSERT_TRUE(ui.tap("返回首页"));
    ui.advance(2);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the page returned to the root of its stack";
}

TEST_F(PaymentTest, GoldPaymentSucceedsWithoutAResultScreen)
{
    service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-3"})"));
    auto sheet = openSheet();
    const std::size_t refreshes = service.count("get_user_info");
    payWith(sheet->yeBtn());
    settle("pay_order");
    settle();
    EXPECT_EQ(ui.lastToast(), "支付成功");
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(page->mask->superview(), nullptr);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_GT(service.count("get_user_info"), refreshes);
}

// ---- the companion app ---------------------------------------------------------------------

TEST_F(PaymentTest, CompanionAppAddressHasItsPartsEncoded)
{
    kit::Application::shared().setCanOpenScheme("VUZERAZ", true);
    service.on("pay_order",
               Reply::ok(R"({"out_trade_no":"NO 4&x","wx_url":"https://pay.example/wx?a=1&b=2"})"));
    auto sheet = openSheet();
    payWith(sheet->wxBtn());
    settle("pay_order");
    const auto& opened = kit::Application::shared().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "VUZERAZ://info=NO%204%26x&https%3A%2F%2Fpay.example%2Fwx%3Fa%3D1%26b%3D2&vexo");
    EXPECT_EQ(kit::split(opened.back().substr(15), "&").size(), 3u) << "three parts, whatever they hold";
    EXPECT_EQ(page->out_trade_no, std::optional<std::string>("NO 4&x"));
    EXPECT_TRUE(page->isWaitingForCompanionApp());
    EXPECT_TRUE(onPage(sheet, page));
    EXPECT_EQ(GameDetailVC::companionAppURL("1", "", "vexo"), "VUZERAZ://info=1&&vexo");
    // The payment link is a secret in the line of the app opened as in the answer's.
    EXPECT_TRUE(kit::Log::contains("another app opens VUZERAZ://info=***"));
    EXPECT_FALSE(kit::Log::contains("pay.example")) << ::testing::PrintToString(kit::Log::recent());
}

TEST_F(PaymentTest, MissingCompanionAppOffersItsInstall)
{
    service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-5","wx_url":"https://pay.example/wx"})"));
    auto sheet = openSheet();
    payWith(sheet->wxBtn());
    settle("pay_order");
    ui.advance(1);
    auto alert = ui.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "提示");
    EXPECT_EQ(alert->message, "请安装微信安全支付控件并信任");
    EXPECT_EQ(alert->actions, (std::vector<std::string>{"取消", "确认"}));
    EXPECT_FALSE(page->isWaitingForCompanionApp());
    ASSERT_TRUE(ui.tapAlertAction("取消"));
    ui.advance(1);
    EXPECT_TRUE(page->webViews.empty());
    EXPECT_TRUE(onPage(sheet, page));

    ASSERT_TRUE(ui.tap("确认支付"));
    settle("pay_order", 2);
    ui.advance(1);
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    ui.advance(1);
    ASSERT_EQ(page->webViews.size(), 1u);
    EXPECT_EQ(page->webViews.back()->frame().width(), 0);
    const auto& opened = kit::Application::shared().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_TRUE(kit::startsWith(opened.back(), "itms-services://?action=download-manifest&url=https://"))
        << opened.back();
    EXPECT_TRUE(onPage(sheet, page));
}

TEST_F(PaymentTest, ReturnAddressTable)
{
    struct Case {
        std::string url;
        bool paid;
    };
    const std::vector<Case> cases = {
        {"vexo:///status=0", true},
        {"vexo:///status=1", false},
        {"vexo:///status=0&x", false},
        {"vexo:///status=0=1", true},
        {"vexo:///status=0///more", true},
        {"vexo:///status=", false},
        {"vexo:///status", false},
        {"vexo://status=0", false},
        {"vexo:///=0", true},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameDetailVC::isPaidReturn(c.url), c.paid) << c.url;
}

TEST_F(PaymentTest, ReturnOpensTheResultOnlyOnTheWaitingPage)
{
    kit::Application::shared().setCanOpenScheme("VUZERAZ", true);
    for (const bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "paid" : "not paid");
        service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-6","wx_url":"https://pay.example/wx"})"));
        auto sheet = openSheet();

        // No order of this page is waiting yet: a return opens nothing.
        kit::NotificationCenter::defaultCenter().post("PayResult", {{"result", "vexo:///status=0"}});
        ui.advance(1);
        EXPECT_EQ(ui.presentedViewController(), nullptr);
        EXPECT_TRUE(onPage(sheet, page));

        payWith(sheet->wxBtn());
        settle("pay_order");
        ASSERT_TRUE(page->isWaitingForCompanionApp());
        const std::size_t refreshes = service.count("get_user_info");
        kit::NotificationCenter::defaultCenter().post("PayResult",
                                                      {{"result", paid ? "vexo:///status=0" : "vexo:///status=1"}});
        ui.advance(1);
        settle();
        EXPECT_FALSE(page->isWaitingForCompanionApp());
        if (paid) {
            auto succ = presented<SuccPayVC>(ui);
            ASSERT_NE(succ, nullptr);
            EXPECT_EQ(succ->code(), "NO-6");
            EXPECT_EQ(sheet->superview(), nullptr);
            EXPECT_GT(service.count("get_user_info"), refreshes);
        } else {
            auto fail = presented<FailPayVC>(ui);
            ASSERT_NE(fail, nullptr);
            EXPECT_EQ(fail->code(), "NO-6");
            EXPECT_TRUE(onPage(sheet, page));
        }
        ui.presentedViewController()->dismiss(false);
        ui.advance(1);

        // A second return for the same order opens nothing more.
        kit::NotificationCenter::defaultCenter().post("PayResult", {{"result", "vexo:///status=0"}});
        ui.advance(1);
        EXPECT_EQ(ui.presentedViewController(), nullptr);
    }
}

TEST_F(PaymentTest, FailedWarningContentUncoversThePageAndShowsWhy)
{
    signIn();
    openPage();
    priceOrder();
    service.on("check_order", Reply::answer("warn", ""));
    service.on("kefu_info", Reply::answer("fail", "客服信息暂不可用"));
    ASSERT_TRUE(ui.tap("确认订单"));
    settle("kefu_info");
    EXPECT_EQ(ui.lastToast(), "客服信息暂不可用");
    EXPECT_EQ(page->tipView, nullptr);
    ASSERT_NE(page->mask, nullptr);
    EXPECT_EQ(page->mask->superview(), nullptr);
    EXPECT_EQ(ui.allByClassName("TipView").size(), 0u);
    // The page is usable again: the order can be confirmed anew.
    service.on("check_order", Reply::answer("ok", ""));
    ASSERT_TRUE(ui.tap("确认订单"));
    settle("check_order", 2);
    EXPECT_NE(page->payView, nullptr);
}
