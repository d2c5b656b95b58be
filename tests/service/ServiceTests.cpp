// Every service operation through the local test service: the keys in the
// order sent, the values, the transport, and the protection of the text.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServiceTestsCommon.h"
#include "service/ServerController.h"

using servicetests::indicatorVisible;
using servicetests::pumpUntil;
using servicetests::WithService;
using servicetests::clearScreen;
using SC = ServerController;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

const std::string U = "13800000001";
const std::string T = "tok-secret";
const std::string CH = "7880001";

enum class Via { Indicator, Plain, Sync };

struct OpCase {
    const char* name;
    Via via;
    std::function<void(SC::Success)> call;
    Pairs sent;  // keys in the order sent, with their decoded values
};

std::vector<OpCase> operationCases()
{
    using S = SC::Success;
    return {
        {"synchronousLogin", Via::Sync, [](S) { SC::synchronousLogin(U, "auth-secret", "dev-1", "cli-1"); },
         {{"api", "login_by_auth"}, {"auth", "auth-secret"}, {"client_id", "cli-1"}, {"device_id", "dev-1"},
          {"tgid", CH}, {"username", U}}},
        {"testLogin", Via::Indicator, [](S s) { SC::testLogin(U, "auth-secret", "dev-1", "cli-1", s); },
         {{"api", "login_by_auth"}, {"auth", "auth-secret"}, {"client_id", "cli-1"}, {"device_id", "dev-1"},
          {"tgid", CH}, {"username", U}}},
        {"synchronousChangeUserInfo", Via::Sync, [](S) { SC::synchronousChangeUserInfo(U, T); },
         {{"api", "get_user_info"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"loginWithUsername", Via::Indicator, [](S s) { SC::loginWithUsername(U, "sms-1234", "dev-1", "cli-1", s); },
         {{"api", "login_by_code"}, {"client_id", "cli-1"}, {"code", "sms-1234"}, {"device_id", "dev-1"},
          {"tgid", CH}, {"username", U}}},
        {"regWithUsername", Via::Indicator, [](S s) { SC::regWithUsername(U, "pw-new", "pw-again", s); },
         {{"api", "register"}, {"password", "pw-new"}, {"repassword", "pw-again"}, {"tgid", CH}, {"username", U}}},
        {"getUserInfo", Via::Indicator, [](S s) { SC::getUserInfo(U, T, s); },
         {{"api", "get_user_info"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"changePassword", Via::Indicator, [](S s) { SC::changePassword(U, "pw-new", "pw-old", T, s); },
         {{"api", "modify_pwd"}, {"newpwd", "pw-new"}, {"oldpwd", "pw-old"}, {"renewpwd", "pw-new"},
          {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getCode", Via::Indicator, [](S s) { SC::getCode(U, s); },
         {{"api", "get_code_by_name"}, {"tgid", CH}, {"username", U}}},
        {"getCode1", Via::Indicator, [](S s) { SC::getCode1(U, s); },
         {{"api", "get_code"}, {"tgid", CH}, {"username", U}}},
        {"getBackPassword", Via::Indicator, [](S s) { SC::getBackPassword(U, "pw-new", "sms-1234", s); },
         {{"api", "get_pwd"}, {"code", "sms-1234"}, {"newpwd", "pw-new"}, {"tgid", CH}, {"username", U}}},
        {"getGameList limit 0", Via::Plain,
         [](S s) { SC::getGameList("2", "st", "gname", "w", "1", "0", "5", 0, 2, s); },
         {{"api", "gamelist"}, {"client_type", "2"}, {"ct", "ios"}, {"gamename", "gname"}, {"genre_id", "5"},
          {"hot", "1"}, {"lastest", "0"}, {"limit", "0"}, {"page", "2"}, {"tgid", CH}, {"unlimit", "1"},
          {"word", "w"}}},
        {"getGameList limit 10", Via::Plain,
         [](S s) { SC::getGameList("2", "st", "gname", "w", "1", "0", "5", 10, 2, s); },
         {{"api", "gamelist"}, {"client_type", "2"}, {"ct", "ios"}, {"gamename", "gname"}, {"genre_id", "5"},
          {"hot", "1"}, {"lastest", "0"}, {"limit", "10"}, {"page", "2"}, {"tgid", CH}, {"word", "w"}}},
        {"getGameGenre", Via::Indicator, [](S s) { SC::getGameGenre(s); }, {{"api", "genre_list"}, {"tgid", CH}}},
        {"getPlatGame limit 0", Via::Plain,
         [](S s) { SC::getPlatGame("g1", "gname", "2", "1", "5", "w", 3, "0", 0, "asc", s); },
         {{"api", "get_clients_list"}, {"client_type", "2"}, {"ct", "ios"}, {"dis_sort", "asc"}, {"gameid", "g1"},
          {"gamename", "gname"}, {"genre_id", "5"}, {"is_hot", "1"}, {"is_special", "0"}, {"lastest", "0"},
          {"limit", "0"}, {"page", "3"}, {"tgid", CH}, {"word", "w"}}},
        {"getPlatGame1", Via::Plain,
         [](S s) { SC::getPlatGame1("g1", "gname", "2", "1", "5", "w", 3, "0", U, T, s); },
         {{"api", "get_clients_list"}, {"client_type", "2"}, {"ct", "ios"}, {"gameid", "g1"}, {"gamename", "gname"},
          {"genre_id", "5"}, {"is_hot", "1"}, {"is_special", "0"}, {"lastest", "0"}, {"page", "3"}, {"tgid", CH},
          {"token", T}, {"username", U}, {"word", "w"}}},
        {"getGameInfo", Via::Indicator, [](S s) { SC::getGameInfo("g1", s); },
         {{"api", "gameinfo"}, {"gameid", "g1"}, {"tgid", CH}}},
        {"addMyGame", Via::Indicator, [](S s) { SC::addMyGame(U, T, "c9", s); },
         {{"api", "user_clients_add"}, {"cid", "c9"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"updateMyGame", Via::Indicator, [](S s) { SC::updateMyGame(U, T, "c9", s); },
         {{"api", "user_clients_update"}, {"cid", "c9"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"deleteMyGame", Via::Indicator, [](S s) { SC::deleteMyGame(U, T, "c9", s); },
         {{"api", "user_clients_del"}, {"cid", "c9"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getMyGame", Via::Indicator, [](S s) { SC::getMyGame(U, T, s); },
         {{"api", "get_user_clients"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getGameDetail", Via::Indicator, [](S s) { SC::getGameDetail("c9", s); },
         {{"api", "get_clients_info"}, {"cid", "c9"}, {"tgid", CH}}},
        {"judgeAccount", Via::Indicator, [](S s) { SC::judgeAccount("c9", "player", s); },
         {{"api", "is_first_pay"}, {"cid", "c9"}, {"plat_username", "player"}, {"tgid", CH}}},
        {"getHistoryAcc", Via::Indicator, [](S s) { SC::getHistoryAcc(U, T, "c9", "p7", "g1", "2", s); },
         {{"api", "get_history_account"}, {"cid", "c9"}, {"client_type", "2"}, {"gameid", "g1"}, {"plat_id", "p7"},
          {"tgid", CH}, {"token", T}, {"username", U}}},
        {"pay", Via::Indicator, [](S s) { SC::pay(U, T, "c9", "player", "2", "100", s); },
         {{"amount", "100"}, {"api", "pay_order"}, {"cid", "c9"}, {"paytype", "2"}, {"plat_username", "player"},
          {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getGift", Via::Indicator, [](S s) { SC::getGift(U, T, "card5", s); },
         {{"api", "getcard"}, {"cardid", "card5"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"orderRecord", Via::Indicator, [](S s) { SC::orderRecord(U, T, 1, s); },
         {{"api", "order_record_v2"}, {"page", "1"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"goldRecord", Via::Indicator, [](S s) { SC::goldRecord(U, T, 2, s); },
         {{"api", "gold_record"}, {"page", "2"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"pointRecord", Via::Indicator, [](S s) { SC::pointRecord(U, T, 3, s); },
         {{"api", "intergral_record"}, {"page", "3"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getInviteRecord", Via::Indicator, [](S s) { SC::getInviteRecord(U, T, 4, s); },
         {{"api", "invite_data"}, {"page", "4"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getMyGift", Via::Indicator, [](S s) { SC::getMyGift(U, T, 5, s); },
         {{"api", "user_card"}, {"page", "5"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getNewGameAdvance signed out", Via::Indicator, [](S s) { SC::getNewGameAdvance("", "", s); },
         {{"api", "game_trailer"}, {"ct", "ios"}, {"tgid", CH}, {"token", ""}, {"username", ""}}},
        {"getNewGamePutaway", Via::Indicator, [](S s) { SC::getNewGamePutaway(s); },
         {{"api", "lastest_online"}, {"ct", "ios"}, {"tgid", CH}}},
        {"orderNewGame", Via::Indicator, [](S s) { SC::orderNewGame(U, T, "g1", s); },
         {{"api", "user_trailer_add"}, {"gameid", "g1"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"cancelOrderNewGame", Via::Indicator, [](S s) { SC::cancelOrderNewGame(U, T, "g1", s); },
         {{"api", "user_trailer_cancel"}, {"gameid", "g1"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"getService", Via::Indicator, [](S s) { SC::getService(s); }, {{"api", "kefu_info"}, {"tgid", CH}}},
        {"getKFB", Via::Indicator, [](S s) { SC::getKFB("today", s); },
         {{"api", "serverlist_v2"}, {"ct", "ios"}, {"dt", "today"}, {"tgid", CH}}},
        {"getVersion", Via::Indicator, [](S s) { SC::getVersion(s); },
         {{"api", "getAppVersion"}, {"ct", "ios"}, {"tgid", CH}}},
        {"getImage", Via::Indicator, [](S s) { SC::getImage(s); }, {{"api", "ad_list"}, {"ct", "ios"}, {"tgid", CH}}},
        {"getOrderInfo", Via::Indicator, [](S s) { SC::getOrderInfo(U, T, "o1", s); },
         {{"api", "orderinfo"}, {"orderid", "o1"}, {"tgid", CH}, {"token", T}, {"username", U}}},
        {"checkOrder", Via::Indicator, [](S s) { SC::checkOrder(U, T, "c9", "player", s); },
         {{"api", "check_order"}, {"cid", "c9"}, {"plat_username", "player"}, {"tgid", CH}, {"token", T},
          {"username", U}}},
        {"deleteHistoryAcc", Via::Indicator, [](S s) { SC::deleteHistoryAcc(U, T, "p7", "player", s); },
         {{"api", "del_history_account"}, {"plat_id", "p7"}, {"plat_username", "player"}, {"tgid", CH},
          {"token", T}, {"username", U}}},
    };
}

class Operations : public WithService {
protected:
    // Sends one case and returns what the service received.
    std::optional<TestService::Request> send(const OpCase& c)
    {
        service().clear();
        clearScreen();
        bool answered = false;
        c.call([&](const nlohmann::json&) { answered = true; });
        if (c.via == Via::Sync) {
            EXPECT_EQ(service().count(), 1u) << c.name;
        } else {
            EXPECT_EQ(indicatorVisible(), c.via == Via::Indicator) << c.name;
            EXPECT_TRUE(pumpUntil([&] { return answered; })) << c.name;
            EXPECT_FALSE(indicatorVisible()) << c.name;
        }
        auto all = service().requests();
        if (all.size() != 1)
            return std::nullopt;
        return all.front();
    }
};

TEST_F(Operations, EveryOperationSendsItsKeysInOrderThroughItsTransport)
{
    const auto cases = operationCases();
    std::set<std::string> apis;
    for (const auto& c : cases) {
        auto r = send(c);
        ASSERT_TRUE(r) << c.name;
        apis.insert(r->api);
        std::vector<std::string> keys;
        std::map<std::string, std::string> values;
        for (const auto& [k, v] : c.sent) {
            keys.push_back(k);
            values[k] = v;
        }
        EXPECT_EQ(r->keys, keys) << c.name;
        EXPECT_EQ(r->params, values) << c.name;
        EXPECT_TRUE(r->errors.empty()) << c.name << ": " << ::testing::PrintToString(r->errors);
        if (c.via == Via::Sync)
            EXPECT_TRUE(r->form == TestService::BodyForm::Plain || r->form == TestService::BodyForm::Either)
                << c.name;
        else
            EXPECT_TRUE(r->form == TestService::BodyForm::Escaped || r->form == TestService::BodyForm::Either)
                << c.name;
    }
    EXPECT_EQ(apis.size(), 37u);  // 40 operations (one case each, gamelist twice) for 37 apis

    // Passwords, tokens, credentials and SMS codes never reach the log.
    for (const auto& line : kit::Log::recent())
        for (const char* secret : {"tok-secret", "auth-secret", "sms-1234", "pw-new", "pw-old", "pw-again"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(Operations, PaymentOrderTextBeginsWithAmount)
{
    SC::pay(U, T, "c9", "player", "6", "100");
    ASSERT_TRUE(pumpUntil([&] { return service().count("pay_order") == 1 && !indicatorVisible(); }));
    auto r = service().lastRequest("pay_order");
    EXPECT_EQ(r->paramText.rfind("amount=100&api=pay_order&", 0), 0u) << r->paramText;
}

TEST_F(Operations, IsSpecialComesFromTheUserDefault)
{
    bool done = false;
    SC::getPlatGame("g", "", "", "", "", "", 1, "", 10, "", [&](auto&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(service().lastRequest("get_clients_list")->param("is_special"), "0");

    kit::UserDefaults::standard().setString("is_special", "1");
    done = false;
    SC::getPlatGame1("g", "", "", "", "", "", 1, "", U, T, [&](auto&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(service().lastRequest("get_clients_list")->param("is_special"), "1");
}

TEST_F(Operations, AbsentTextIsSentAsNullAndSigned)
{
    bool done = false;
    SC::getUserInfo(std::nullopt, T, [&](auto&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    auto r = service().lastRequest("get_user_info");
    EXPECT_EQ(r->rawParams.at("username"), "(null)");
    EXPECT_EQ(r->param("username"), "(null)");
    EXPECT_EQ(r->signature, TestService::md5Hex(r->paramText + service().signSalt()));
}

TEST_F(Operations, TypedSeparatorsCannotAddOrOverridePairs)
{
    const std::string account = "a&token=x&api=register=中 /?%";
    bool done = false;
    SC::judgeAccount("c9", account, [&](auto&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    auto r = service().lastRequest("is_first_pay");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->api, "is_first_pay");
    EXPECT_EQ(r->keys, (std::vector<std::string>{"api", "cid", "plat_username", "tgid"}));
    EXPECT_EQ(r->param("plat_username"), account);
    EXPECT_EQ(r->rawParams.at("plat_username"), "a%26token%3Dx%26api%3Dregister%3D%E4%B8%AD%20%2F%3F%25");
}

TEST_F(Operations, ChannelIdFollowsTheSignedInUser)
{
    auto user = std::make_shared<UserModel>();
    user->username = U;
    user->tgid = 7;
    TempData::setuserdata(user);
    int answers = 0;
    SC::getService([&](auto&) { ++answers; });
    ASSERT_TRUE(pumpUntil([&] { return answers == 1; }));
    EXPECT_EQ(service().lastRequest("kefu_info")->param("tgid"), "7");

    TempData::setuserdata(nullptr);
    SC::getService([&](auto&) { ++answers; });
    ASSERT_TRUE(pumpUntil([&] { return answers == 2; }));
    EXPECT_EQ(service().lastRequest("kefu_info")->param("tgid"), CH);
}

TEST_F(Operations, LoggedTextsHaveTheirSecretsMasked)
{
    bool done = false;
    SC::loginWithUsername(U, "918273", "dev", "cli", [&](auto&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    SC::synchronousLogin(U, "AUTHVALUE", "dev", "cli");
    EXPECT_TRUE(kit::Log::contains("api=login_by_code"));
    EXPECT_TRUE(kit::Log::contains("poststr "));
    EXPECT_TRUE(kit::Log::contains("api=login_by_auth"));
    EXPECT_FALSE(kit::Log::contains("918273"));
    EXPECT_FALSE(kit::Log::contains("AUTHVALUE"));
    // The service still received the clear values.
    EXPECT_EQ(service().lastRequest("login_by_code")->param("code"), "918273");
    EXPECT_EQ(service().lastRequest("login_by_auth")->param("auth"), "AUTHVALUE");
}

TEST_F(Operations, AsynchronousCallWithoutCallbacksStillSends)
{
    service().on("check_order", Reply::answer("warn", "注意"));
    SC::checkOrder(U, T, "c9", "player");
    ASSERT_TRUE(pumpUntil([&] { return service().count("check_order") == 1 && !indicatorVisible(); }));
    EXPECT_EQ(servicetests::toastCount(), 0u);
}

TEST_F(Operations, SynchronousOperationsReturnTheParsedAnswer)
{
    service().on("login_by_auth", Reply::ok(R"({"token":"T2","is_special":"1"})"));
    auto answer = SC::synchronousLogin(U, "a", "d", "c");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["state"], "ok");
    EXPECT_EQ((*answer)["data"]["token"], "T2");
}

}  // namespace
