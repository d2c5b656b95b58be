// The sandbox service that `scripts/run` starts next to the app: its sample
// data loads, it keeps what a user would notice, nothing a request carries
// makes it fail, and the real screens take its answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/clients/CompanionPayClient.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "recharge/CompanionAppPlayer.h"
#include "recharge/FailPayVC.h"
#include "recharge/GameDetailVC.h"
#include "recharge/PayView.h"
#include "recharge/SuccPayVC.h"
#include "sandbox/Sandbox.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/AppDelegate.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

#include <filesystem>
#include <fstream>
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using nlohmann::json;

namespace {

const std::string kDataFile = VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json";

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sandbox.loadFile(kDataFile, error)) << error;
        sandbox.setImageBase("http://127.0.0.1:9");
        sandbox.setPrinter([this](const std::string& line) { printed.push_back(line); });
    }

    json ask(const std::string& api, Sandbox::Params params = {}) {
        const std::string text = sandbox.answer(api, params);
        json answer = json::parse(text, nullptr, false);
        EXPECT_FALSE(answer.is_discarded()) << api << ": " << text;
        return answer;
    }

    // The `data` of the answer, as a value of its own.
    json data(const std::string& api, Sandbox::Params params = {}) { return ask(api, std::move(params))["data"]; }

    // Asks for an SMS code for `phone`; returns the code the sandbox printed.
    std::string sendCode(const std::string& phone) {
        EXPECT_EQ(ask("get_code", {{"username", phone}})["state"], "ok");
        const std::string prefix = "SMS code for " + phone + ": ";
        std::string code;
        for (const std::string& line : printed)
            if (line.rfind(prefix, 0) == 0) code = line.substr(prefix.size());
        EXPECT_EQ(code.size(), 6u);
        return code;
    }

    // Signs `phone` in with a fresh SMS code; returns the user object.
    json signInUser(const std::string& phone) {
        json answer = ask("login_by_code", {{"username", phone}, {"code", sendCode(phone)}});
        EXPECT_EQ(answer["state"], "ok") << answer.dump();
        return answer["data"];
    }
    std::string signIn(const std::string& phone) { return signInUser(phone).value("token", ""); }

    Sandbox sandbox;
    std::vector<std::string> printed;
};

const std::string kUser = "13800138000";

}  // namespace

TEST(SandboxData, BrokenDataIsRefusedWithAReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "not a JSON object"},
        {R"({"games": []})", "no games"},
        {R"({"games": [{"gamename": "x"}]})", "cid"},
        {R"({"games": [{"cid": "1", "gamename": "a"}, {"cid": "1", "gamename": "b"}]})", "twice"},
        {R"({"games": [{"cid": "1", "gamename": "a"}], "answers": {"no_such_api": {}}})", "no_such_api"},
    };
    for (const auto& [text, reason] : cases) {
        Sandbox sandbox;
        std::string error;
        EXPECT_FALSE(sandbox.load(json::parse(text), error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
    }
    Sandbox sandbox;
    std::string error;
    EXPECT_FALSE(sandbox.loadFile("/nonexistent/sandbox.json", error));
}

// A data file can pull in more files: their lists are appended, and a user
// both name gets the records of both.
TEST(SandboxData, IncludedFilesAddToTheMainFile) {
    std::string dir = (std::filesystem::temp_directory_path() / "vexo-sandbox-include-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string base = dir;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(base + "/" + name) << text;
    };
    write("main.json", R"({"include": ["more.json"],
        "games": [{"cid": "1", "gameid": "1", "gamename": "a", "client_type": "2"}],
        "users": [{"username": "13800000001", "gold": "5", "orders": [{"order_sn": "A"}]}]})");
    write("more.json", R"({"games": [{"cid": "2", "gameid": "2", "gamename": "b", "client_type": "2"}],
        "users": [{"username": "13800000001", "orders": [{"order_sn": "B"}]}]})");
    Sandbox sandbox;
    std::string error;
    ASSERT_TRUE(sandbox.loadFile(base + "/main.json", error)) << error;
    json games = json::parse(sandbox.answer("gamelist", {{"client_type", "2"}, {"limit", "0"}, {"page", "1"}}));
    EXPECT_EQ(games["data"].size(), 2u) << games.dump();

    write("bad.json", R"({"include": ["/etc/passwd"], "games": [{"cid": "1", "gamename": "a"}]})");
    EXPECT_FALSE(Sandbox().loadFile(base + "/bad.json", error));
    write("missing.json", R"({"include": ["nope.json"], "games": [{"cid": "1", "gamename": "a"}]})");
    EXPECT_FALSE(Sandbox().loadFile(base + "/missing.json", error));
    std::filesystem::remove_all(base);
}

TEST_F(SandboxTest, PicturesOfTheSampleDataAreServedFromTheImageAddress) {
    json games = ask("gamelist", {{"client_type", "2"}, {"limit", "8"}, {"page", "1"}})["data"];
    ASSERT_TRUE(games.is_array());
    ASSERT_FALSE(games.empty());
    const auto pictures = sandbox.pictures();
    for (const json& g : games) {
        const std::string icon = g.value("gameicon", "");
        ASSERT_EQ(icon.rfind("http://127.0.0.1:9/", 0), 0u) << icon;
        EXPECT_TRUE(pictures.count(icon.substr(19))) << icon;
        EXPECT_FALSE(g.contains("art"));
    }
    const json ads = data("ad_list");
    for (const json& url : ads["ad1"])
        EXPECT_TRUE(pictures.count(url.get<std::string>().substr(19))) << url;
}

TEST_F(SandboxTest, HomeListsFollowTheirFilters) {
    json newest = ask("gamelist", {{"client_type", "2"}, {"hot", "0"}, {"lastest", "1"}, {"limit", "8"}, {"page", "1"}})["data"];
    ASSERT_EQ(newest.size(), 8u);
    for (std::size_t i = 1; i < newest.size(); ++i)
        EXPECT_GE(std::stol(newest[i - 1]["online_time"].get<std::string>()), std::stol(newest[i]["online_time"].get<std::string>()));
    for (const json& g : data("gamelist", {{"client_type", "2"}, {"hot", "1"}, {"limit", "8"}}))
        EXPECT_EQ(g["is_hot"], "1");
    for (const json& g : data("gamelist", {{"client_type", "3"}, {"limit", "12"}})) EXPECT_EQ(g["client_type"], "3");
    // One row per game in the catalogue, one per platform in a game's list.
    EXPECT_EQ(ask("gamelist", {{"gamename", "剑影江湖"}, {"limit", "0"}, {"unlimit", "1"}})["data"].size(), 1u);
    EXPECT_EQ(ask("get_clients_list", {{"gamename", "剑影江湖"}, {"limit", "0"}, {"page", "0"}})["data"].size(), 2u);
    // A page past the end is null, as list screens expect.
    EXPECT_TRUE(ask("get_clients_list", {{"limit", "0"}, {"page", "99"}})["data"].is_null());
}

TEST_F(SandboxTest, SignInTakesOnlyTheCodeThatWasSent) {
    EXPECT_EQ(ask("get_code", {{"username", "12345"}})["state"], "fail");
    EXPECT_EQ(ask("login_by_code", {{"username", kUser}, {"code", ""}})["state"], "fail");
    const std::string code = sendCode(kUser);
    EXPECT_EQ(ask("login_by_code", {{"username", kUser}, {"code", code == "000000" ? "111111" : "000000"}})["state"], "fail");
    json first = ask("login_by_code", {{"username", kUser}, {"code", code}});
    ASSERT_EQ(first["state"], "ok");
    EXPECT_FALSE(first["data"].contains("password"));
    // A code signs in once.
    EXPECT_EQ(ask("login_by_code", {{"username", kUser}, {"code", code}})["state"], "fail");
    json info = ask("get_user_info", {{"username", kUser}, {"token", first["data"]["token"]}});
    EXPECT_EQ(info["state"], "ok");
    EXPECT_EQ(info["data"]["gold"], "120");
}

TEST_F(SandboxTest, ANewPhoneNumberBecomesAUserThatCanSignInAgainSilently) {
    const std::string newcomer = "13712345678";
    json user = signInUser(newcomer);
    EXPECT_EQ(user["gold"], "0");
    EXPECT_EQ(user["intergral"], "50");
    Sandbox::Params again{{"username", newcomer}, {"auth", user["auth"]}};
    json relogin = ask("login_by_auth", again);
    EXPECT_EQ(relogin["state"], "ok");
    EXPECT_NE(relogin["data"]["token"], user["token"]);
    // A restarted sandbox knows nothing of the newcomer but still takes its credential.
    Sandbox restarted;
    std::string error;
    ASSERT_TRUE(restarted.loadFile(kDataFile, error));
    EXPECT_EQ(json::parse(restarted.answer("login_by_auth", again))["state"], "ok");
    again["auth"] = "forged";
    EXPECT_EQ(ask("login_by_auth", again)["state"], "fail");
}

TEST_F(SandboxTest, UserScopedCallsNeedTheCurrentToken) {
    const std::string old = signIn(kUser);
    const std::string token = signIn(kUser);  // a new sign-in replaces the token
    for (const char* api : {"get_user_info", "get_user_clients", "order_record_v2", "pay_order", "getcard"}) {
        json answer = ask(api, {{"username", kUser}, {"token", old}});
        EXPECT_EQ(answer["state"], "fail") << api;
        EXPECT_EQ(answer["data"], "no_login") << api;
    }
    EXPECT_EQ(ask("get_user_info", {{"username", kUser}, {"token", token}})["state"], "ok");
}

TEST_F(SandboxTest, MyGamesChangeWithAddAndDelete) {
    const std::string token = signIn(kUser);
    auto mine = [&] {
        std::vector<std::string> cids;
        for (const json& g : data("get_user_clients", {{"username", kUser}, {"token", token}}))
            cids.push_back(g["cid"]);
        return cids;
    };
    // The main data file's games come first; the files it includes add more.
    const auto before = mine();
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(before.begin(), before.begin() + 3), (std::vector<std::string>{"101", "104", "301"}));
    EXPECT_EQ(ask("user_clients_add", {{"username", kUser}, {"token", token}, {"cid", "103"}})["state"], "ok");
    EXPECT_EQ(ask("user_clients_del", {{"username", kUser}, {"token", token}, {"cid", "104"}})["state"], "ok");
    std::vector<std::string> after{"103"};  // an added game comes first
    for (const std::string& cid : before)
        if (cid != "103" && cid != "104")
            after.push_back(cid);
    EXPECT_EQ(mine(), after);
    EXPECT_EQ(ask("user_clients_add", {{"username", kUser}, {"token", token}, {"cid", "999"}})["state"], "fail");
    // The hall marks the user's own games.
    for (const json& g : data("get_clients_list", {{"username", kUser}, {"token", token}, {"client_type", "2"}})) {
        const bool own = std::find(after.begin(), after.end(), g["cid"].get<std::string>()) != after.end();
        EXPECT_EQ(g["selected"], own ? "1" : "0") << g["cid"];
    }
}

TEST_F(SandboxTest, GoldPaymentSpendsGoldAndEarnsPoints) {
    const std::string token = signIn(kUser);
    Sandbox::Params pay{{"username", kUser}, {"token", token}, {"cid", "101"}, {"plat_username", "newhero2024"},
                        {"paytype", "6"}, {"amount", "100"}};
    // First purchase of this account: 3.5 折, 35.00 of 120 gold.
    EXPECT_EQ(ask("is_first_pay", {{"cid", "101"}, {"plat_username", "newhero2024"}})["data"]["is_first_pay"], "1");
    json paid = ask("pay_order", pay);
    ASSERT_EQ(paid["state"], "ok") << paid.dump();
    const std::string order = paid["data"]["out_trade_no"];
    json user = ask("get_user_info", {{"username", kUser}, {"token", token}})["data"];
    EXPECT_EQ(user["gold"], "85");
    EXPECT_EQ(user["intergral"], "895");
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", order}})["data"]["total"], "35");
    EXPECT_EQ(ask("is_first_pay", {{"cid", "101"}, {"plat_username", "newhero2024"}})["data"]["is_first_pay"], "0");
    EXPECT_EQ(ask("order_record_v2", {{"username", kUser}, {"token", token}, {"page", "1"}})["data"][0]["orderid"], order);
    // The account is remembered for the platform.
    bool remembered = false;
    for (const json& a : data("get_history_account", {{"username", kUser}, {"token", token}, {"plat_id", "11"}}))
        remembered = remembered || a["plat_username"] == "newhero2024";
    EXPECT_TRUE(remembered);
    // A repeat of 100 costs 80.00 (8.0 折): one more fits in the 85 left, a third does not.
    EXPECT_EQ(ask("pay_order", pay)["state"], "ok");
    json broke = ask("pay_order", pay);
    EXPECT_EQ(broke["state"], "fail");
    EXPECT_EQ(broke["msg"], "金币余额不足");
    EXPECT_EQ(ask("get_user_info", {{"username", kUser}, {"token", token}})["data"]["gold"], "5");
}

TEST_F(SandboxTest, AnAccountWhoseLastRechargeFailedIsWarnedAbout) {
    const std::string token = signIn(kUser);
    Sandbox::Params check{{"username", kUser}, {"token", token}, {"cid", "101"}};
    check["plat_username"] = "lost_hero01";
    EXPECT_EQ(ask("check_order", check)["state"], "warn");
    check["plat_username"] = "moonblade77";
    EXPECT_EQ(ask("check_order", check)["state"], "ok");
}

TEST_F(SandboxTest, AGiftCodeIsClaimedOncePerUserWhileStockAndPointsLast) {
    const std::string token = signIn(kUser);
    Sandbox::Params claim{{"username", kUser}, {"token", token}, {"cardid", "5001"}};
    json got = ask("getcard", claim);
    ASSERT_EQ(got["state"], "ok");
    EXPECT_EQ(got["data"]["card"].get<std::string>().size(), 12u);
    EXPECT_EQ(ask("getcard", claim)["msg"], "您已领取过该礼包");
    claim["cardid"] = "5202";  // none left
    EXPECT_EQ(ask("getcard", claim)["msg"], "礼包已领完");
    EXPECT_EQ(ask("user_card", {{"username", kUser}, {"token", token}, {"page", "1"}})["data"][0]["card"], got["data"]["card"]);
}

TEST_F(SandboxTest, NoRequestMakesItFail) {
    const std::string token = signIn(kUser);
    const std::vector<Sandbox::Params> odd = {
        {},
        {{"username", kUser}, {"token", token}},
        {{"username", kUser}, {"token", token}, {"page", "-5"}, {"limit", "99999999999999999999"}, {"amount", "1e400"},
         {"cid", "\xff\xfe"}, {"plat_username", std::string("a\0b", 3)}, {"paytype", "6"}, {"dt", "yesterday"},
         {"gameid", "(null)"}, {"cardid", ""}, {"plat_id", "\xc3"}},
        {{"username", "\xe4\xb8"}, {"code", "\xff"}, {"auth", "(null)"}, {"page", "abc"}, {"word", "\xff"}},
    };
    for (const std::string& api : Sandbox::apis()) {
        for (const auto& params : odd) {
            json answer = ask(api, params);
            ASSERT_TRUE(answer.is_object()) << api;
            EXPECT_TRUE(answer["state"].is_string()) << api;
            EXPECT_TRUE(answer.contains("data") && answer.contains("msg")) << api;
        }
    }
    EXPECT_EQ(ask("no_such_api")["state"], "fail");
}

// ---- the sandbox behind the real screens -------------------------------------------

class SandboxRoadTest : public ScreenTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sandbox.loadFile(kDataFile, error)) << error;
        sandbox.setPrinter([this](const std::string& line) { printed.push_back(line); });
        for (const std::string& api : Sandbox::apis())
            service.on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox.answer(r.api, r.params)); });
        kit::Settings::set("service_url", service.url());
        DBHelper db;
        db.inittables();
        db.close();
    }
    void TearDown() override {
        kit::HttpClient::shared().cancelAll();
        TempData::setuserdata(nullptr);
    }

    // The sample user, signed in with a code from the sandbox, stored and
    // current as the sign-in screen leaves it.
    void signIn() {
        sandbox.answer("get_code", {{"username", kUser}});
        const std::string code = printed.back().substr(printed.back().size() - 6);
        json data = json::parse(sandbox.answer("login_by_code", {{"username", kUser}, {"code", code}}))["data"];
        auto user = std::make_shared<UserModel>();
        user->username = kUser;
        user->token = data["token"].get<std::string>();
        user->auth = data["auth"].get<std::string>();
        user->gold = data["gold"].get<std::string>();
        user->autologin = 1;
        DBHelper db;
        db.loginWithUsername(kUser, *user);
        db.close();
        TempData::setuserdata(user);
    }

    void settle() {
        ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the exchanges to end");
        ui.pump();
    }

    // The page of the game `cid` pushed over a plain root screen, built.
    std::shared_ptr<GameDetailVC> openGamePage(const std::string& cid) {
        nav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(nav);
        auto page = std::make_shared<GameDetailVC>();
        page->setCid(cid);
        nav->push(page, false);
        ui.advance(0.5);
        ui.pumpUntil([&] { return page->btnView != nullptr && kit::HttpClient::shared().inFlight() == 0; }, 5, "the page");
        ui.pump();
        return page;
    }

    // `quantity` for `account` typed on `page` and confirmed: the order
    // sheet once it offers its channels (null when it did not open).
    std::shared_ptr<PayView> confirmOrder(const std::shared_ptr<GameDetailVC>& page, const std::string& account,
                                          const std::string& quantity) {
        ui.replaceText(page->accText, account);
        ui.dismissKeyboard();
        ui.replaceText(page->moneyText, quantity);
        ui.dismissKeyboard();
        settle();
        if (!ui.tap("确认订单")) return nullptr;
        settle();
        if (!page->payView) return nullptr;
        // The sheet shows its channels once it has refreshed the user.
        ui.pumpUntil([&] { return page->payView->yeBtn() != nullptr; }, 5, "the sheet's channels");
        return page->payView;
    }

    Sandbox sandbox;
    std::vector<std::string> printed;
    TestService service;  // after the sandbox: its threads stop first
    std::shared_ptr<kit::NavigationController> nav;
};

TEST_F(SandboxRoadTest, ASampleGameIsRechargedWithGold) {
    signIn();
    auto page = openGamePage("101");
    EXPECT_TRUE(ui.showsText("剑影江湖"));
    EXPECT_TRUE(ui.showsText("首充：任意金额3.5折"));

    auto sheet = confirmOrder(page, "newhero2024", "100");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ui.tap(sheet->yeBtn()));
    ASSERT_TRUE(ui.tap("确认支付"));
    settle();
    EXPECT_EQ(ui.lastToast(), "支付成功");
    EXPECT_EQ(TempData::getuserdata()->gold.value_or(""), "85") << "35.00 of 120 gold at the first-purchase discount";
    EXPECT_TRUE(service.protocolErrors().empty());
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS")) ui.shot(std::string(keep) + "/sandbox-road.png");
}

// ---- WeChat through the companion payment app ---------------------------------------

TEST_F(SandboxTest, AWeChatOrderIsBookedOnlyWhenItsPaymentNoticeComes) {
    const std::string token = signIn(kUser);
    const Sandbox::Params pay{{"username", kUser}, {"token", token}, {"cid", "101"}, {"plat_username", "newhero2024"},
                              {"paytype", "4"}, {"amount", "100"}};
    const Sandbox::Params me{{"username", kUser}, {"token", token}};
    const json before = data("get_user_info", me);
    json made = ask("pay_order", pay);
    ASSERT_EQ(made["state"], "ok") << made.dump();
    const std::string order = made["data"]["out_trade_no"];
    EXPECT_EQ(made["data"]["wx_url"], "http://127.0.0.1:9/wxpay/" + order);

    // Made, not paid: no points, still a first purchase, no order to show.
    EXPECT_EQ(data("get_user_info", me)["intergral"], before["intergral"]);
    EXPECT_EQ(data("is_first_pay", {{"cid", "101"}, {"plat_username", "newhero2024"}})["is_first_pay"], "1");
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", order}})["state"], "fail");

    // The payment notice books it under its own number, once.
    EXPECT_EQ(ask("wxpay_notify", {{"out_trade_no", order}})["state"], "ok");
    EXPECT_EQ(ask("wxpay_notify", {{"out_trade_no", order}})["state"], "fail");
    EXPECT_EQ(ask("wxpay_notify", {{"out_trade_no", ""}})["state"], "fail");
    EXPECT_EQ(data("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", order}})["total"], "35");
    EXPECT_EQ(data("order_record_v2", {{"username", kUser}, {"token", token}, {"page", "1"}})[0]["paytype_name"], "微信");
    EXPECT_EQ(data("is_first_pay", {{"cid", "101"}, {"plat_username", "newhero2024"}})["is_first_pay"], "0");
    EXPECT_EQ(data("get_user_info", me)["gold"], before["gold"]) << "WeChat spends no gold";

    // An order whose payment never comes stays unpaid.
    const std::string unpaid = ask("pay_order", pay)["data"]["out_trade_no"];
    EXPECT_NE(unpaid, order);
    EXPECT_EQ(ask("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", unpaid}})["state"], "fail");
}

class SandboxCompanionTest : public SandboxRoadTest {
protected:
    // The sample game's page with the sample user signed in, the companion
    // app played with `status` as vexo --outside plays it, and 100 of the
    // game's currency for "newhero2024" paid through the companion app,
    // until its return has come.
    void payThroughCompanion(const std::string& status) {
        signIn();
        kit::Application::shared().setDelegate(std::make_shared<AppDelegate>());
        CompanionAppPlayer::start(status);
        page = openGamePage("101");
        auto sheet = confirmOrder(page, "newhero2024", "100");
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(ui.showsText("35.00元")) << "a first purchase at 3.5 折";
        ASSERT_TRUE(ui.tap(sheet->wxBtn()));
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

    std::shared_ptr<GameDetailVC> page;
    std::string order;
};

// The companion app pays (the sandbox hears of it as from the WeChat side)
// and returns: the success screen with the points, and the next order of
// the same account priced at its repeat discount, 8.0 折.
TEST_F(SandboxCompanionTest, ASampleGameIsRechargedThroughTheCompanionAppThenPricedAsARepeat) {
    ASSERT_NO_FATAL_FAILURE(payThroughCompanion("0"));
    auto succ = std::dynamic_pointer_cast<SuccPayVC>(ui.topViewController());
    ASSERT_NE(succ, nullptr);
    EXPECT_EQ(succ->code(), order);
    EXPECT_EQ(succ->pointLab()->text(), "恭喜你，获得了35积分");
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS")) ui.shot(std::string(keep) + "/sandbox-wechat-success.png");
    succ->back();
    ui.advance(1);

    EXPECT_EQ(page->payNumLab->text(), "￥80.00元");
    ASSERT_TRUE(ui.tap("确认订单"));
    settle();
    ASSERT_NE(page->payView, nullptr);
    EXPECT_NE(ui.byText("80.00元", page->payView), nullptr) << ui.textsDump(page->payView);
    for (const std::string& fault : service.protocolErrors()) ADD_FAILURE() << fault;
    EXPECT_EQ(service.count("wxpay_notify"), 1u);
}

// The companion app returns "not paid": the failure screen, the sheet still
// there under it, and nothing booked.
TEST_F(SandboxCompanionTest, ACompanionPaymentThatFailsBooksNothing) {
    ASSERT_NO_FATAL_FAILURE(payThroughCompanion("1"));
    auto fail = std::dynamic_pointer_cast<FailPayVC>(ui.topViewController());
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(fail->code(), order);
    EXPECT_EQ(service.count("wxpay_notify"), 0u);
    const std::string token = TempData::getuserdata()->token.value_or("");
    EXPECT_EQ(json::parse(sandbox.answer("orderinfo", {{"username", kUser}, {"token", token}, {"orderid", order}}))["state"],
              "fail");
    ASSERT_TRUE(ui.tap("继续充值"));
    ui.advance(1);
    ASSERT_NE(page->payView, nullptr);
    EXPECT_TRUE(ui.isVisible(*page->payView));
    EXPECT_EQ(page->payNumLab->text(), "￥35.00元") << "still a first purchase";
}
