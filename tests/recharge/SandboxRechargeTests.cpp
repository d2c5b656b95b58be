// The recharge road against the sandbox's answering logic: a WeChat order is
// paid only once the companion app has paid it, and a sample game is
// recharged through the companion app on the real screens, then priced at
// its repeat discount for the next order.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/clients/CompanionPayClient.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "recharge/CompanionAppPlayer.h"
#include "recharge/FailPayVC.h"
#include "recharge/GameDetailVC.h"
#include "recharge/PayView.h"
#include "recharge/PaymentFixture.h"
#include "recharge/SuccPayVC.h"
#include "sandbox/Sandbox.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/AppDelegate.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "support/ScreenDriver.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"

using nlohmann::json;

namespace {

const std::string kDataFile = VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json";
const std::string kUser = "13800138000";  // the sample user: 120 gold, 860 points

class SandboxRechargeTest : public ScreenTest {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sandbox.loadFile(kDataFile, error)) << error;
        sandbox.setImageBase("http://127.0.0.1:9");
        sandbox.setPrinter([this](const std::string& line) { printed.push_back(line); });
        for (const std::string& api : Sandbox::apis())
            service.on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox.answer(r.api, r.params)); });
        kit::Settings::set("service_url", service.url());
        DBHelper db;
        db.inittables();
        db.close();
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        screentests::signOutAndClearFlag();
    }

    json ask(const std::string& api, Sandbox::Params params = {})
    {
        return json::parse(sandbox.answer(api, params), nullptr, false);
    }

    // The sample user signed in with a code the sandbox "sent"; the token.
    std::string signIn()
    {
        ask("get_code", {{"username", kUser}});
        const std::string code = printed.back().substr(printed.back().size() - 6);
        json data = ask("login_by_code", {{"username", kUser}, {"code", code}})["data"];
        auto user = std::make_shared<UserModel>();
        user->username = kUser;
        user->token = data.value("token", "");
        user->auth = data.value("auth", "");
        user->gold = data.value("gold", "");
        user->autologin = 1;
        screentests::storeAndSignIn(user);
        return *user->token;
    }

    void settle()
    {
        ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the exchanges to end");
        ui.pump();
    }

    // The sample game's page with the sample user signed in, the companion
    // app played with `status` as vexo --outside plays it, and 100 of the
    // game's currency for "newhero2024" paid through the companion app,
    // until its return has come.
    void payThroughCompanion(const std::string& status)
    {
        signIn();
        kit::Application::shared().setDelegate(std::make_shared<AppDelegate>());
        CompanionAppPlayer::start(status);
        nav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(nav);
        page = std::make_shared<GameDetailVC>();
        page->setCid("101");
        nav->push(page, false);
        ui.advance(0.5);
        ui.pumpUntil([&] { return page->btnView && kit::HttpClient::shared().inFlight() == 0; }, 5, "the page");
        ui.pump();
        ui.replaceText(page->accText, "newhero2024");
        ui.dismissKeyboard();
        ui.replaceText(page->moneyText, "100");
        ui.dismissKeyboard();
        settle();
        ASSERT_TRUE(ui.tap("确认订单"));
        settle();
        ASSERT_NE(page->payView, nullptr);
        ui.pumpUntil([&] { return page->payView->wxBtn() != nullptr; }, 5, "the sheet's channels");
        EXPECT_TRUE(ui.showsText("35.00元")) << "a first purchase at 3.5 折";
        ASSERT_TRUE(ui.tap(page->payView->wxBtn()));
        ASSERT_TRUE(ui.tap("确认支付"));
        settle();
        // The companion app takes the order within a second, and returns.
        ASSERT_EQ(kit::CompanionPayClient::shared().payments().size(), 0u);
        ui.advance(1);
        ASSERT_EQ(kit::CompanionPayClient::shared().payments().size(), 1u);
        order = kit::CompanionPayClient::shared().payments().back().orderNo;
        ui.pumpUntil([&] { return ui.presentedViewController() != nullptr; }, 5, "the companion app's return");
        settle();
        ui.advance(1);
        settle();
    }

    Sandbox sandbox;
    std::vector<std::string> printed;
    TestService service;  // after the sandbox: its threads stop first
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<GameDetailVC> page;
    std::string order;
};

TEST_F(SandboxRechargeTest, WeChatOrderIsBookedOnlyWhenItsPaymentNoticeComes)
{
    const std::string token = signIn();
    const Sandbox::Params pay{{"username", kUser}, {"token", token}, {"cid", "101"}, {"plat_username", "newhero2024"},
                              {"paytype", "4"}, {"amount", "100"}};
    const Sandbox::Params me{{"username", kUser}, {"token", token}};
    const json before = ask("get_user_info", me)["data"];
    json made = ask("pay_order", pay);
    ASSERT_EQ(made["state"], "ok") << made.dump();
    const std::string order = made["data"]["out_trade_no"];
    EXPECT_EQ(made["data"]["wx_url"], "http://127.0.0.1:9/wxpay/" + order);

    // Made, not paid: no points, still a first purchase, no order to show.
    EXPECT_EQ(ask("get_user_info", me)["data"]["intergral"], before["intergral"]);
    EXPECT_EQ(ask("is_first_pay", {{"cid", "101"}, {"plat_username", "newhero2024"}})["data"]["is_first_pay"], "1");
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", order}})["state"], "fail");

    // The payment notice books it under its own number, once.
    json notice = ask("wxpay_notify", {{"out_trade_no", order}});
    EXPECT_EQ(notice["state"], "ok") << notice.dump();
    EXPECT_EQ(ask("wxpay_notify", {{"out_trade_no", order}})["state"], "fail");
    EXPECT_EQ(ask("wxpay_notify", {{"out_trade_no", ""}})["state"], "fail");
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", order}})["data"]["total"], "35");
    EXPECT_EQ(ask("order_record_v2", {{"username", kUser}, {"token", token}, {"page", "1"}})["data"][0]["paytype_name"],
              "微信");
    EXPECT_EQ(ask("is_first_pay", {{"cid", "101"}, {"plat_username", "newhero2024"}})["data"]["is_first_pay"], "0");
    EXPECT_EQ(ask("get_user_info", me)["data"]["gold"], before["gold"]) << "WeChat spends no gold";

    // An order whose payment never comes stays unpaid.
    const std::string unpaid = ask("pay_order", pay)["data"]["out_trade_no"];
    EXPECT_NE(unpaid, order);
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", unpaid}})["state"], "fail");
}

// The user's whole road as in a sandbox run: a first purchase of 100 at
// 3.5 折 through the companion app, which pays (the sandbox hears of it as
// from the WeChat side) and returns; the success screen with the points;
// the next order of the same account at 8.0 折.
TEST_F(SandboxRechargeTest, ASampleGameIsRechargedThroughTheCompanionAppThenPricedAsARepeat)
{
    ASSERT_NO_FATAL_FAILURE(payThroughCompanion("0"));

    auto succ = std::dynamic_pointer_cast<SuccPayVC>(ui.topViewController());
    ASSERT_NE(succ, nullptr);
    EXPECT_EQ(succ->code(), order);
    EXPECT_EQ(succ->pointLab()->text(), "恭喜你，获得了35积分");
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(keep) + "/sandbox-wechat-success.png");
    succ->back();
    ui.advance(1);

    // The page has priced the same account again: a repeat of 100 at 8.0 折.
    EXPECT_EQ(page->payNumLab->text(), "￥80.00元");
    ASSERT_TRUE(ui.tap("确认订单"));
    settle();
    ASSERT_NE(page->payView, nullptr);
    EXPECT_NE(ui.byText("80.00元", page->payView), nullptr) << ui.textsDump(page->payView);
    for (const std::string& fault : service.protocolErrors())
        ADD_FAILURE() << fault;
    EXPECT_EQ(service.count("wxpay_notify"), 1u);
}

// A companion app that returns "not paid": the failure screen, the sheet
// still there, and nothing booked.
TEST_F(SandboxRechargeTest, ACompanionPaymentThatFailsBooksNothing)
{
    ASSERT_NO_FATAL_FAILURE(payThroughCompanion("1"));

    auto fail = std::dynamic_pointer_cast<FailPayVC>(ui.topViewController());
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(fail->code(), order);
    EXPECT_EQ(service.count("wxpay_notify"), 0u);
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", *TempData::getuserdata()->token}, {"orderid", order}})["state"],
              "fail");
    ASSERT_TRUE(ui.tap("继续充值"));
    ui.advance(1);
    ASSERT_NE(page->payView, nullptr);
    EXPECT_TRUE(ui.isVisible(*page->payView));
    EXPECT_EQ(page->payNumLab->text(), "￥35.00元") << "still a first purchase";
}

}  // namespace
