// Answers from a hostile service: nested too deeply, too large, carrying
// secrets into the log; and the modes of the database file.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ServiceTestsCommon.h"
#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "service/DBHelper.h"
#include "service/GameModel.h"
#include "service/ServerController.h"

using namespace servicetests;
using SC = ServerController;
using nlohmann::json;

namespace {

const std::string kToast = "获取网络数据失败，请检查您的网络";

std::string nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// A game detail answer whose cardlist nests `depth` arrays deep: the answer
// itself is two levels deeper (the answer object and its data).
std::string gameWithCardlist(std::size_t depth)
{
    return R"({"state":"ok","msg":"","data":{"cid":"9","gamename":"G","cardlist":)" + nested(depth) + "}}";
}

// What a game detail request ended in, as the detail page would take it.
struct Detail {
    int successes = 0, failures = 0;
    std::string error;
    std::shared_ptr<GameModel> game;
    bool done() const { return successes + failures > 0; }
};

class HostileAnswers : public WithService {
protected:
    // The failure road: nothing built, the failure callback told `why`, the
    // network toast shown.
    void expectRefused(const Detail& d, const std::string& why)
    {
        EXPECT_EQ(d.successes, 0);
        EXPECT_EQ(d.failures, 1);
        EXPECT_NE(d.error.find(why), std::string::npos) << d.error;
        EXPECT_EQ(lastToast(), kToast);
    }

    void request(Detail& d)
    {
        SC::getGameDetail(
            "9",
            [&d](const json& answer) {
                ++d.successes;
                d.game = GameModel::modelWithDict(answer["data"]);
                kit::Log::line("detail " + answer.dump());  // the dump recurses as deep as the answer
            },
            [&d](const std::string& e) {
                ++d.failures;
                d.error = e;
            });
    }
};

TEST_F(HostileAnswers, AnswersNestedBeyondTheCapTakeTheFailureRoadWithItsToast)
{
    const std::size_t limit = static_cast<std::size_t>(kit::Limits::maxJsonDepth());
    struct Case {
        const char* what;
        std::size_t depth;
        bool read;
    } cases[] = {
        {"just within the cap", limit - 2, true},
        {"one level beyond", limit - 1, false},
        {"a million levels (2 MB)", 1000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearScreen();
        service().on("get_clients_info", Reply::json(gameWithCardlist(c.depth)));
        Detail d;
        request(d);
        ASSERT_TRUE(pumpUntil([&] { return d.done(); }, 30));
        EXPECT_FALSE(indicatorVisible());
        if (c.read) {
            EXPECT_EQ(d.successes, 1);
            ASSERT_TRUE(d.game);
            EXPECT_EQ(d.game->cid, "9");
            ASSERT_TRUE(d.game->cardlist);
            EXPECT_EQ(kit::BoundedJson::depth(*d.game->cardlist), static_cast<int>(c.depth));
            EXPECT_EQ(toastCount(), 0u);
        } else {
            expectRefused(d, "deeper than");
        }
    }
}

TEST_F(HostileAnswers, ABodyOverTheCapTakesTheFailureRoadAndIsNotKept)
{
    // Empty objects grow some sixty-fold once parsed: 5 MB would be 300 MB.
    std::string body = "[";
    while (body.size() < 5u << 20)
        body += "{},";
    body += "{}]";
    service().on("get_clients_info", Reply::json(body));
    Detail d;
    request(d);
    ASSERT_TRUE(pumpUntil([&] { return d.done(); }, 10));
    EXPECT_EQ(d.successes, 0);
    EXPECT_EQ(d.failures, 1);
    EXPECT_NE(d.error.find("larger than 4194304 bytes"), std::string::npos) << d.error;
    EXPECT_EQ(lastToast(), kToast);

    // The cap is a setting; the synchronous transport gives no answer object
    // and, since an answer came, no network alert.
    kit::Settings::set("max_answer_bytes", "1000");
    service().on("login_by_auth", Reply::ok("{\"token\":\"" + std::string(2000, 't') + "\"}"));
    EXPECT_FALSE(SC::synchronousLogin("13800000000", "A", "d", "c"));
    EXPECT_EQ(alertCount(), 0u);
    service().on("login_by_auth", Reply::ok("{\"token\":\"t\"}"));
    EXPECT_TRUE(SC::synchronousLogin("13800000000", "A", "d", "c"));
}

// Answers within the body cap that would grow far beyond their bytes once
// built: refused by their count of values, on the depth cap's road.
TEST_F(HostileAnswers, AnswersOverTheValueBudgetTakeTheFailureRoadWithItsToast)
{
    auto emptyObjects = [](std::size_t bytes) {
        std::string body = "[";
        while (body.size() < bytes)
            body += "{},";
        return body + "{}]";
    };
    // A game whose cardlist holds `n` entries: n + 7 values (the answer, its
    // state and msg, data, its cid and gamename, the cardlist, each entry).
    auto gifts = [](std::size_t n) {
        std::string list = "[";
        for (std::size_t i = 0; i < n; ++i)
            list += i ? ",0" : "0";
        return R"({"state":"ok","msg":"","data":{"cid":"9","gamename":"G","cardlist":)" + list + "]}}";
    };
    kit::Settings::set("max_json_values", "1000");
    struct Case {
        const char* what;
        std::string body;
        bool read;
    } cases[] = {
        {"at the budget", gifts(1000 - 7), true},
        {"one value over", gifts(1000 - 6), false},
        {"four megabytes of empty objects", emptyObjects((4u << 20) - 16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearScreen();
        service().on("get_clients_info", Reply::json(c.body));
        Detail d;
        request(d);
        ASSERT_TRUE(pumpUntil([&] { return d.done(); }, 30));
        EXPECT_FALSE(indicatorVisible());
        if (c.read) {
            EXPECT_EQ(d.successes, 1);
            ASSERT_TRUE(d.game && d.game->cardlist);
            EXPECT_EQ(d.game->cardlist->size(), 1000u - 7);
            EXPECT_EQ(toastCount(), 0u);
        } else {
            expectRefused(d, "holds more than 1000 values");
        }
    }
    // The synchronous transport's parse gives no answer object, and no alert.
    service().on("login_by_auth", Reply::json(emptyObjects(100000)));
    EXPECT_FALSE(SC::synchronousLogin("13800000000", "A", "d", "c"));
    EXPECT_EQ(alertCount(), 0u);
    kit::Settings::reload();
}

TEST_F(HostileAnswers, AThrowingHandlerEndsAtTheTransport)
{
    int calls = 0;
    SC::getGameDetail("9", [&](const json&) {
        ++calls;
        throw std::bad_alloc();
    });
    Detail next;
    request(next);
    ASSERT_TRUE(pumpUntil([&] { return calls == 1 && next.done(); }));
    EXPECT_EQ(next.successes, 1);
    EXPECT_TRUE(kit::Log::contains("error handling the answer"));
}

TEST_F(HostileAnswers, SecretsInDumpedAnswersAreMaskedInTheLog)
{
    // As the payment and re-login handlers log them.
    service().on("pay_order", Reply::ok(R"({"out_trade_no":"N1","wx_url":"weixin://wxpay/bizpayurl?pr=SECRET1"})"));
    service().on("login_by_auth", Reply::ok(R"({"auth":"SECRET2","token":"SECRET3","username":"138"})"));
    bool paid = false;
    SC::pay("138", "T", "9", "acc", "4", "10", [&](const json& answer) {
        kit::Log::line(answer.dump());
        paid = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return paid; }));
    auto relogin = SC::synchronousLogin("138", "SECRET4", "d", "c");
    ASSERT_TRUE(relogin);
    kit::Log::line("relogin " + relogin->dump(2));
    for (const char* secret : {"SECRET1", "SECRET2", "SECRET3", "SECRET4"})
        EXPECT_FALSE(kit::Log::contains(secret)) << secret;
    EXPECT_TRUE(kit::Log::contains(R"("out_trade_no":"N1")"));
    EXPECT_TRUE(kit::Log::contains(R"("username": "138")"));
}

TEST_F(HostileAnswers, ToolClassJsonTextIsCappedLikeAnswers)
{
    EXPECT_FALSE(ToolClass::dictionaryWithJsonString("{\"a\":" + nested(100000) + "}"));
    EXPECT_TRUE(kit::Log::contains("json解析失败："));
    EXPECT_TRUE(ToolClass::dictionaryWithJsonString("{\"a\":" + nested(10) + "}"));
}

TEST(RecordsFromDeepValues, AListNestedBeyondTheCapIsNotTaken)
{
    // Built without the parser (so without its cap), then read as a record.
    json game = {{"cid", "9"}, {"cardlist", json::array()}};
    json* cur = &game["cardlist"];
    for (int i = 1; i < 100000; ++i) {
        cur->push_back(json::array());
        cur = &cur->back();
    }
    auto m = GameModel::modelWithDict(game);
    EXPECT_EQ(m->cid, "9");
    EXPECT_FALSE(m->cardlist);
    game["cardlist"] = json::parse("[{\"id\":\"1\"}]");
    EXPECT_TRUE(GameModel::modelWithDict(game)->cardlist);
}

unsigned fileMode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(FreshHome, DatabaseFilesAreReadableByTheOwnerOnlyNewOrOld)
{
    const mode_t old = ::umask(022);
    {
        DBHelper db;
        ASSERT_TRUE(db.isOpen());
    }
    EXPECT_EQ(fileMode(DBHelper::databasePath()), 0600u);

    // A file (and journal) an older version left open to everyone.
    ::chmod(DBHelper::databasePath().c_str(), 0644);
    std::ofstream(DBHelper::databasePath() + "-journal") << "";
    ::chmod((DBHelper::databasePath() + "-journal").c_str(), 0644);
    {
        DBHelper db;
        ASSERT_TRUE(db.isOpen());
    }
    EXPECT_EQ(fileMode(DBHelper::databasePath()), 0600u);
    EXPECT_EQ(fileMode(DBHelper::databasePath() + "-journal"), 0600u);
    ::umask(old);
}

}  // namespace
