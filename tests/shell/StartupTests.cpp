// Start-up of the application: first screen, restoring and re-signing the
// stored user, the outside clients, returning URLs, pushed messages and the
// badge count.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "kit/clients/AlipayClient.h"
#include "kit/clients/PushClient.h"
#include "kit/clients/StatisticsClient.h"
#include "kit/clients/WeChatClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "service/DBHelper.h"
#include "service/HTTP.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/AppDelegate.h"
#include "shell/FirstVC.h"
#include "shell/KBTabbarController.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace {

UserModel storedUser(const std::string& phone, int autologin, int tgid = 0)
{
    UserModel u;
    u.username = phone;
    u.auth = "auth-" + phone;
    u.token = "old-token";
    u.gold = "12";
    u.intergral = "34";
    u.tgid = tgid;
    u.uid = 77;
    u.autologin = autologin;
    return u;
}

std::string loginAnswer(const std::string& phone, const std::string& token, int tgid)
{
    return R"({"username":")" + phone + R"(","auth":"auth-)" + phone + R"(","token":")" + token +
           R"(","gold":"50","intergral":"60","tgid":)" + std::to_string(tgid) + R"(,"uid":77})";
}

// What the user defaults file on disk holds for a key (not what is in memory).
std::optional<std::string> onDisk(const std::string& key)
{
    for (const auto& entry : std::filesystem::directory_iterator(kit::Paths::preferences())) {
        std::ifstream in(entry.path());
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object() && j.contains(key) && j[key].is_string())
            return j[key].get<std::string>();
    }
    return std::nullopt;
}

class StartupTest : public ScreenTest {
protected:
    void SetUp() override
    {
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
        kit::Settings::set("service_url", service.url());
        HTTP::setTimeout(5);
    }
    void TearDown() override
    {
        EXPECT_TRUE(service.protocolErrors().empty()) << ::testing::PrintToString(service.protocolErrors());
        // Requests still in flight end before the service stops.
        kit::HttpClient::shared().cancelAll();
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
        HTTP::setTimeout(40);
    }

    // The program starts: didFinishLaunching, then it becomes active.
    std::shared_ptr<AppDelegate> launch(std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>())
    {
        kit::Application::shared().setDelegate(delegate);
        EXPECT_TRUE(kit::Application::shared().launch());
        ui.pump();
        return delegate;
    }

    void storeUser(const UserModel& user)
    {
        DBHelper db;
        db.inittables();
        db.loginWithUsername(user.username, user);
        db.close();
    }

    DBHelper::Rows userRows()
    {
        DBHelper db;
        return db.getUser();
    }

    TestService service;
};

// ---- first screen -------------------------------------------------------------

TEST_F(StartupTest, FirstStartShowsTheGuideAndWritesTheFlagToDiskAtOnce)
{
    auto app = launch();
    ASSERT_TRUE(app->window);
    EXPECT_TRUE(app->window->isKeyWindow());
    EXPECT_TRUE(app->window->isVisible());
    EXPECT_EQ(app->window->rootViewController()->className(), "FirstVC");
    // On disk already, so a start after the program was killed during the
    // guide opens the shell.
    EXPECT_EQ(onDisk("isFirstOpen"), "NO");

    kit::UserDefaults::standard().reload();
    auto again = launch();
    EXPECT_EQ(again->window->rootViewController()->className(), "KBTabbarController");
    EXPECT_EQ(again->window->backgroundColor, kit::Color::white());
}

TEST_F(StartupTest, OnlyTheTextNOSkipsTheGuide)
{
    const std::vector<std::pair<nlohmann::json, std::string>> cases = {
        {"NO", "KBTabbarController"}, {"YES", "FirstVC"}, {"no", "FirstVC"},
        {"", "FirstVC"},              {0, "FirstVC"},     {false, "FirstVC"},
    };
    for (const auto& [value, root] : cases) {
        kit::UserDefaults::standard().setObject("isFirstOpen", value);
        auto app = launch();
        EXPECT_EQ(app->window->rootViewController()->className(), root) << value.dump();
        EXPECT_EQ(kit::UserDefaults::standard().stringForKey("isFirstOpen"), "NO");
    }
}

TEST_F(StartupTest, CreatesTheTables)
{
    launch();
    DBHelper db;
    EXPECT_TRUE(db.istableexits("user"));
    EXPECT_TRUE(db.istableexits("msg"));
}

// ---- stored user ------------------------------------------------------------------

TEST_F(StartupTest, StoredUserWithAutologinIsReSignedBeforeTheWindowShows)
{
    storeUser(storedUser("13800000001", 1));
    kit::UserDefaults::standard().setString("deviceId", "DEV-1");
    // What the user could see while the re-login ran (the main thread
    // waits for the answer meanwhile, so reading from here is safe).
    auto app = std::make_shared<AppDelegate>();
    std::atomic<int> visibleDuringReLogin{-1}, statsStartedDuringReLogin{-1};
    service.on("login_by_auth", [&](const RecordedRequest&) {
        visibleDuringReLogin = app->window && app->window->isVisible();
        statsStartedDuringReLogin = kit::StatisticsClient::shared().started();
        return Reply::ok(loginAnswer("13800000001", "new-token", 7));
    });

    launch(app);
    EXPECT_EQ(visibleDuringReLogin, 0);
    EXPECT_EQ(statsStartedDuringReLogin, 0);
    EXPECT_TRUE(app->window->isVisible());

    // Synchronous: done when didFinishLaunching returned.
    ASSERT_EQ(service.count("login_by_auth"), 1u);
    auto req = *service.lastRequest("login_by_auth");
    EXPECT_EQ(req.param("username"), "13800000001");
    EXPECT_EQ(req.param("auth"), "auth-13800000001");
    EXPECT_EQ(req.param("device_id"), "DEV-1");
    EXPECT_EQ(req.param("client_id"), "0");

    auto user = TempData::getuserdata();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->token, "new-token");
    EXPECT_EQ(user->gold, "50");
    EXPECT_EQ(user->autologin, 1);
    auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("token"), "new-token");
    EXPECT_EQ(rows[0].intForColumn("autologin"), 1);

    // The statistics client starts after the re-login, with the user's channel.
    auto& stats = kit::StatisticsClient::shared();
    ASSERT_EQ(stats.starts().size(), 1u);
    EXPECT_EQ(stats.starts()[0].channelId, "7");
    EXPECT_FALSE(stats.starts()[0].logEnabled);
    EXPECT_EQ(stats.starts()[0].appKey, kit::Settings::get("stats_app_key"));
    EXPECT_EQ(ToolClass::shown().alerts.size(), 0u);
}

TEST_F(StartupTest, ReLoginThatFailsStartsSignedOutAndKeepsTheRowForNextTime)
{
    struct Case {
        const char* name;
        Reply reply;
        std::size_t alerts;
    };
    const std::vector<Case> cases = {
        {"refused", Reply::answer("fail", "登录已失效"), 0},
        {"no answer", Reply::dropped(), 1},
        {"server error, not JSON", Reply::statusCode(500, "<html>oops</html>"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolClass::resetShown();
        kit::StatisticsClient::shared().reset();
        storeUser(storedUser("13800000002", 1, 9));
        service.on("login_by_auth", c.reply);

        auto app = launch();

        EXPECT_EQ(TempData::getuserdata(), nullptr);
        // The network alert, when there is one, is on the app's own window.
        auto top = app->window->topViewController();
        EXPECT_EQ(top && top->className() == "AlertController", c.alerts == 1) << (top ? top->className() : "");
        auto rows = userRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].intForColumn("autologin"), 1);
        EXPECT_EQ(rows[0].stringForColumn("token"), "old-token");
        EXPECT_EQ(ToolClass::shown().alerts.size(), c.alerts);
        // The stored user's tgid 9 was not signed in: the packaged channel.
        ASSERT_EQ(kit::StatisticsClient::shared().starts().size(), 1u);
        EXPECT_EQ(kit::StatisticsClient::shared().starts()[0].channelId, "7880001");
    }
}

TEST_F(StartupTest, UserWithAutologinZeroIsNotRestored)
{
    storeUser(storedUser("13800000003", 0, 9));
    launch();
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    EXPECT_EQ(service.count("login_by_auth"), 0u);
    EXPECT_EQ(kit::StatisticsClient::shared().starts().at(0).channelId, "7880001");
}

TEST_F(StartupTest, RegistersWithTheOutsideClients)
{
    launch();
    EXPECT_EQ(kit::WeChatClient::shared().appId(), kit::Settings::get("wechat_app_id"));
    auto& push = kit::PushClient::shared();
    EXPECT_TRUE(push.started());
    EXPECT_EQ(push.appId(), kit::Settings::get("push_app_id"));
    EXPECT_EQ(push.appKey(), kit::Settings::get("push_app_key"));
    EXPECT_TRUE(push.hasAppSecret(kit::Settings::get("push_app_secret")));
    EXPECT_TRUE(push.backgroundEnabled());
    EXPECT_TRUE(push.locationEnabled());
    EXPECT_TRUE(push.locationUserVerify());

    auto& app = kit::Application::shared();
    EXPECT_EQ(app.remoteRegistrationCount(), 1);
    ASSERT_TRUE(app.userNotificationSettings());
    const auto& s = *app.userNotificationSettings();
    using T = kit::UserNotificationSettings;
    EXPECT_EQ(s.types, T::Badge | T::Sound | T::Alert);
    ASSERT_EQ(s.categories.size(), 1u);
    EXPECT_EQ(s.categories[0].identifier, "ACTIONABLE");
    ASSERT_EQ(s.categories[0].actions.size(), 2u);
    EXPECT_EQ(s.categories[0].actions[0].identifier, "ACTION_ONE");
    EXPECT_EQ(s.categories[0].actions[0].title, "取消");
    EXPECT_EQ(s.categories[0].actions[1].identifier, "ACTION_TWO");
    EXPECT_EQ(s.categories[0].actions[1].title, "回复");
    for (const auto& a : s.categories[0].actions) {
        EXPECT_TRUE(a.activatesInBackground);
        EXPECT_FALSE(a.destructive);
        EXPECT_FALSE(a.authenticationRequired);
    }

    app.deliverDeviceToken(std::string("\x01\xab\xff\x00", 4));
    EXPECT_EQ(push.deviceToken(), "01abff00");
}

TEST_F(StartupTest, PushClientIdIsKeptForSignIn)
{
    launch();
    kit::PushClient::shared().deliverClientId("cid-42");
    ui.pump();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("clientId"), "cid-42");
    kit::PushClient::shared().deliverClientId("cid-43");
    ui.pump();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("clientId"), "cid-43");
    // The user defaults are JSON: the id is kept as the text written to disk.
    kit::PushClient::shared().deliverClientId("cid-\xFF");
    ui.pump();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("clientId"), "cid-\xEF\xBF\xBD");
    ASSERT_TRUE(kit::UserDefaults::standard().synchronize());
    EXPECT_EQ(onDisk("clientId"), kit::UserDefaults::standard().stringForKey("clientId"));
}

// ---- returning URLs ------------------------------------------------------------------

TEST_F(StartupTest, ReturningURLs)
{
    launch();
    std::vector<nlohmann::json> posted;
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        "PayResult", [&](const kit::Notification& n) { posted.push_back(n.userInfo); });

    struct Case {
        std::string url;
        bool toAlipay;
        bool payResult;
    };
    const std::vector<Case> cases = {
        {"vexo://pay?status=1", false, true},
        {"vexo:whatever/path", false, true},
        {"VEXO://pay?status=0", false, true},
        {"vexo://safepay/?resultStatus=9000", true, false},
        {"otherapp://safepay/?%7B%22resultStatus%22%3A%229000%22%7D", true, false},
        {kit::Settings::get("wechat_app_id") + "://platformId=wechat", false, false},
        {"https://example.com/vexo", false, false},
        {"mqq://im/chat", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        posted.clear();
        kit::AlipayClient::shared().reset();
        EXPECT_TRUE(kit::Application::shared().deliverURL(c.url, "com.example.source"));
        ui.pump();
        EXPECT_EQ(kit::AlipayClient::shared().processedUrls().size(), c.toAlipay ? 1u : 0u);
        if (c.payResult) {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0], (nlohmann::json{{"result", c.url}}));
        } else {
            EXPECT_TRUE(posted.empty());
        }
    }
}

// Another app may hand back any bytes: each address gets its outcome, and
// what it carries reaches the log, the Alipay client's result and the
// notification as UTF-8. (With a payment waiting: the order sheet's tests.)
TEST_F(StartupTest, ReturningURLsOfAnyBytes)
{
    launch();
    std::vector<nlohmann::json> posted;
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        "PayResult", [&](const kit::Notification& n) { posted.push_back(n.userInfo); });

    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string url;
        std::string logged;  // the Alipay client's result, as logged
        std::string payResult;
    };
    const std::string unread = R"("memo":"unreadable payment result","resultStatus":"4000")";
    const std::string paid = R"(result = {"memo":")" + r + R"(","resultStatus":"9000"})";
    const std::vector<Case> cases = {
        {"vexo://safepay/?a=%FF", R"(result = {"a":")" + r + "\"," + unread + "}", ""},
        {"vexo://safepay/?%FF=1", "result = {" + unread + ",\"" + r + R"(":"1"})", ""},
        {"vexo://safepay/?resultStatus=9000&memo=%E4%BD", paid, ""},
        {"vexo://safepay/?resultStatus=9000&memo=\xFF", paid, ""},
        {"vexo://safepay/?%7B%22resultStatus%22%3A%22%ED%A0%80%22%7D",
         R"(result = {"resultStatus":")" + r + r + r + "\"}", ""},
        {"\xC0://safepay/?resultStatus=6001", R"(result = {"resultStatus":"6001"})", ""},
        {"vexo:///status=0\xFF\xE4\xBD", "", "vexo:///status=0" + r + r},
        {"VEXO://\xF4\x90\x80\x80", "", "VEXO://" + r + r + r + r},
        {"vexo\xFF://safepay-not/?a=%FF", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.url));
        posted.clear();
        kit::Log::clearRecent();
        kit::AlipayClient::shared().reset();
        EXPECT_TRUE(kit::Application::shared().deliverURL(c.url, "com.example.source"));
        ui.pump();
        EXPECT_EQ(kit::AlipayClient::shared().processedUrls().size(), c.logged.empty() ? 0u : 1u);
        if (!c.logged.empty()) {
            EXPECT_TRUE(kit::Log::contains(c.logged)) << ::testing::PrintToString(kit::Log::recent());
        }
        if (c.payResult.empty()) {
            EXPECT_TRUE(posted.empty());
        } else {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0], (nlohmann::json{{"result", c.payResult}}));
            EXPECT_NO_THROW(posted[0].dump());
        }
        for (const std::string& line : kit::Log::recent())
            EXPECT_TRUE(kit::isValidUtf8(line)) << ::testing::PrintToString(line);
    }
}

// ---- pushed messages -------------------------------------------------------------------

class PushTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        app = launch();
        token = kit::NotificationCenter::defaultCenter().addObserver("getMessage", [this](const kit::Notification& n) {
            announced.push_back(n.userInfo);
            // Announced only once the row is there for the listener to read.
            DBHelper db;
            rowsWhenAnnounced.push_back(db.getallmsg().size());
        });
    }
    DBHelper::Rows messages()
    {
        DBHelper db;
        return db.getallmsg();
    }
    void deliver(const std::string& payload, const std::string& task = "t", const std::string& msgId = "m")
    {
        kit::PushClient::shared().deliverPayload(payload, task, msgId);
        ui.pump();
    }

    std::shared_ptr<AppDelegate> app;
    std::vector<nlohmann::json> announced;
    std::vector<std::size_t> rowsWhenAnnounced;
    kit::NotificationCenter::Token token;
};

TEST_F(PushTest, PayloadIsStoredThenAcknowledgedThenAnnounced)
{
    deliver(R"({"title":"O'Brien \"标题\"","msg":"<p>内容</p>","add_time":1500000000,"page_type":0,"x":1})",
            "task-1", "msg-1");
    auto rows = messages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("title"), "O'Brien \"标题\"");
    EXPECT_EQ(rows[0].stringForColumn("content"), "<p>内容</p>");
    EXPECT_EQ(rows[0].intForColumn("date"), 1500000000);
    EXPECT_EQ(rows[0].intForColumn("page_type"), 0);
    EXPECT_EQ(rows[0].intForColumn("read"), 0);
    EXPECT_EQ(rows[0].intForColumn("isDelete"), 0);

    const auto& fb = kit::PushClient::shared().feedbacks();
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_EQ(fb[0].actionId, 90001);
    EXPECT_EQ(fb[0].taskId, "task-1");
    EXPECT_EQ(fb[0].msgId, "msg-1");
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], (nlohmann::json{{"msg", "1"}}));
    EXPECT_EQ(rowsWhenAnnounced, (std::vector<std::size_t>{1}));
}

TEST_F(PushTest, NumbersAsTextAndMissingNumbers)
{
    deliver(R"({"title":"a","msg":"b","add_time":"1600000000","page_type":"2"})", "t1", "m1");
    deliver(R"({"title":"c","msg":"d"})", "t2", "m2");
    auto rows = messages();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].intForColumn("date"), 1600000000);
    EXPECT_EQ(rows[0].intForColumn("page_type"), 2);
    EXPECT_EQ(rows[1].intForColumn("date"), 0);
    EXPECT_EQ(rows[1].intForColumn("page_type"), 0);
    EXPECT_EQ(announced.size(), 2u);
    EXPECT_EQ(kit::PushClient::shared().feedbacks().size(), 2u);
    EXPECT_EQ(rowsWhenAnnounced, (std::vector<std::size_t>{1, 2}));
    // Payloads do not count towards the badge.
    EXPECT_EQ(app->badge, 0);
    EXPECT_EQ(kit::PushClient::shared().badge(), 0);
}

TEST_F(PushTest, BrokenPayloadsAreNeitherStoredNorAcknowledged)
{
    for (const std::string payload : {
             "", "not json", "[1,2]", "\"text\"", "null", "{}", R"({"title":"only a title"})",
             R"({"msg":"only a text"})", R"({"title":1,"msg":"x"})", R"({"title":"x","msg":null})",
             R"({"title":"x","msg":{"a":1}})", "{\"title\":\"x\",\"msg\":\"y\"",
         }) {
        SCOPED_TRACE(payload);
        deliver(payload);
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(kit::PushClient::shared().feedbacks().empty());
        EXPECT_TRUE(announced.empty());
    }
}

TEST_F(PushTest, PayloadThatCannotBeStoredIsNotAcknowledged)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DBHelper::databasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "drop table msg", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    deliver(R"({"title":"a","msg":"b"})");
    EXPECT_TRUE(kit::PushClient::shared().feedbacks().empty());
    EXPECT_TRUE(announced.empty());
}

// A message the push service holds until the app acknowledges it: on a
// start whose database refuses it, it is neither stored nor acknowledged,
// and it comes again at the next start, which stores it once.
TEST_F(StartupTest, AMessageThatCouldNotBeStoredComesAgainAtTheNextStart)
{
    const std::string held = kit::Paths::home() + "/Push/held.json";
    {
        DBHelper db;
        db.inittables();
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DBHelper::databasePath().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "create trigger refuse before insert on msg begin select raise(abort, 'full'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto& push = kit::PushClient::shared();
    push.holdIn(held);
    push.send(R"({"title":"a","msg":"b","add_time":1500000000,"page_type":1})", "T1", "M1");
    launch();
    EXPECT_TRUE(push.feedbacks().empty());
    EXPECT_EQ(push.held(), 1u);

    ASSERT_EQ(sqlite3_exec(raw, "drop trigger refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    push.reset();  // the next process
    push.holdIn(held);
    launch();
    DBHelper db;
    const auto rows = db.getallmsg();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("title"), "a");
    ASSERT_EQ(push.feedbacks().size(), 1u);
    EXPECT_EQ(push.feedbacks()[0].msgId, "M1");
    EXPECT_EQ(push.held(), 0u);
}

// In a process of its own: ended (SIGKILL) as soon as a database
// connection opened from now on closes, that is right after what it did
// was committed, before the code that opened it goes on.
void killedAtTheNextClose()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, const char**, const void*) {
        sqlite3_trace_v2(
            db, SQLITE_TRACE_CLOSE, [](unsigned, void*, void*, void*) { return ::raise(SIGKILL); }, nullptr);
        return SQLITE_OK;
    }));
}

// A process killed after it stored a pushed message and before it
// acknowledged it: the push service delivers the message again at the next
// start, which acknowledges it and stores it no second time (nor announces
// it).
TEST_F(StartupTest, AMessageStoredButNotAcknowledgedIsStoredOnce)
{
    const std::string held = kit::Paths::home() + "/Push/held.json";
    auto& push = kit::PushClient::shared();
    push.holdIn(held);
    launch();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        killedAtTheNextClose();
        push.send(R"({"title":"a","msg":"b","add_time":1500000000,"page_type":1})", "T1", "M1");
        kit::RunLoop::main().drain();
        ::_exit(0);  // not reached: killed once the message is stored
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(DBHelper().getallmsg().size(), 1u) << "not stored before the kill";
    EXPECT_TRUE(push.feedbacks().empty());

    push.reset();  // the next process
    push.holdIn(held);
    ASSERT_EQ(push.held(), 1u);
    int announced = 0;
    auto token = kit::NotificationCenter::defaultCenter().addObserver(
        "getMessage", [&announced](const kit::Notification&) { ++announced; });
    kit::Log::clearRecent();
    launch();
    const auto rows = DBHelper().getallmsg();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("title"), "a");
    ASSERT_EQ(push.feedbacks().size(), 1u);
    EXPECT_EQ(push.feedbacks()[0].msgId, "M1");
    EXPECT_EQ(push.held(), 0u);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(kit::Log::contains("push message M1 is stored already; acknowledged again"));
}

// ---- badge ------------------------------------------------------------------------------

TEST_F(StartupTest, BadgeCountsRemoteNotificationsUntilTheProgramBecomesActive)
{
    auto app = launch();
    auto& application = kit::Application::shared();
    auto& push = kit::PushClient::shared();
    const int resetsBefore = push.badgeResets();
    application.resignActive();
    for (int i = 1; i <= 3; ++i) {
        application.deliverRemoteNotification({{"aps", {{"alert", "hi"}}}});
        EXPECT_EQ(app->badge, i);
        EXPECT_EQ(push.badge(), i);
        EXPECT_EQ(application.applicationIconBadgeNumber(), i);
    }
    application.becomeActive();
    EXPECT_EQ(app->badge, 0);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(push.badgeResets(), resetsBefore + 1);
}

}  // namespace
