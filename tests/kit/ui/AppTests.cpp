// The application object, device, pasteboard and photo album stand-ins.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Window.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

class RecordingAppDelegate : public ApplicationDelegate {
public:
    bool didFinishLaunching(Application&, const nlohmann::json&) override {
        calls.push_back("launch");
        return true;
    }
    void willResignActive(Application&) override { calls.push_back("resign"); }
    void didEnterBackground(Application&) override { calls.push_back("background"); }
    void willEnterForeground(Application&) override { calls.push_back("foreground"); }
    void didBecomeActive(Application&) override { calls.push_back("active"); }
    bool openURL(Application&, const std::string& url, const std::string& source, const nlohmann::json&) override {
        calls.push_back("url " + url + " from " + source);
        return true;
    }
    void didRegisterForRemoteNotifications(Application&, const std::string& token) override {
        calls.push_back("token " + std::to_string(token.size()));
    }
    void didReceiveRemoteNotification(Application& app, const nlohmann::json&,
                                      std::function<void(FetchResult)> completion) override {
        app.setApplicationIconBadgeNumber(app.applicationIconBadgeNumber() + 1);
        completion(FetchResult::NewData);
    }
    std::vector<std::string> calls;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Application::shared().reset();
        home = Paths::makeTempHome("vexo-apptest");
        Paths::setHome(home);
        PhotoAlbum::setFolder((fs::path(home) / "PhotoAlbum").string());
    }
    void TearDown() override {
        Application::shared().reset();
        RunLoop::main().reset();
        Device::current().reset();
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    std::string home;
};

TEST_F(AppTest, LaunchAndActivityChangesReachTheDelegateInOrder) {
    auto d = std::make_shared<RecordingAppDelegate>();
    auto& app = Application::shared();
    app.setDelegate(d);
    EXPECT_TRUE(app.launch());
    EXPECT_EQ(app.applicationState(), Application::State::Active);
    app.enterBackground();
    app.enterForeground();
    app.becomeActive();  // already active: nothing
    EXPECT_EQ(d->calls, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground", "active"}));
}

TEST_F(AppTest, IncomingURLsAndRemoteNotifications) {
    auto d = std::make_shared<RecordingAppDelegate>();
    auto& app = Application::shared();
    app.setDelegate(d);
    EXPECT_TRUE(app.deliverURL("vexo://pay?status=1", "com.example.pay"));
    EXPECT_EQ(d->calls.back(), "url vexo://pay?status=1 from com.example.pay");

    app.registerForRemoteNotifications();
    EXPECT_EQ(app.remoteRegistrationCount(), 1);
    app.deliverDeviceToken(std::string("\x01\x02\x03", 3));
    EXPECT_EQ(d->calls.back(), "token 3");

    for (int i = 0; i < 3; ++i) {
        auto result = app.deliverRemoteNotification({{"aps", {{"alert", "x"}}}});
        EXPECT_EQ(result, ApplicationDelegate::FetchResult::NewData);
    }
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);

    UserNotificationSettings settings;
    settings.types = UserNotificationSettings::Badge | UserNotificationSettings::Sound | UserNotificationSettings::Alert;
    settings.categories.push_back({"ACTIONABLE", {{"ACTION_ONE", "取消"}, {"ACTION_TWO", "回复"}}});
    app.registerUserNotificationSettings(settings);
    ASSERT_TRUE(app.userNotificationSettings());
    EXPECT_EQ(app.userNotificationSettings()->categories.at(0).actions.at(1).title, "回复");
}

TEST_F(AppTest, WithoutADelegateSystemEventsAreHarmless) {
    auto& app = Application::shared();
    EXPECT_TRUE(app.launch());
    EXPECT_FALSE(app.deliverURL("vexo://x"));
    EXPECT_FALSE(app.deliverRemoteNotification(nlohmann::json::object()).has_value());
    app.failRemoteRegistration("no network");
    app.terminate();
}

// An app installed for a scheme (a stand-in a sandbox run plays) can be
// opened, and gets each URL of its scheme on the next turn, as the system
// switches apps; no other URL reaches it, and a reset uninstalls it.
TEST_F(AppTest, AnInstalledAppGetsTheURLsOfItsSchemeOnTheNextTurn) {
    auto& app = Application::shared();
    std::vector<std::string> got;
    app.installApp("VUZERAZ", [&](const std::string& url) { got.push_back(url); });
    EXPECT_TRUE(app.canOpenURL("vuzeraz://info=a&b&c"));
    EXPECT_TRUE(app.openURL("VUZERAZ://info=a&b&c"));
    EXPECT_TRUE(app.openURL("http://example.test/"));
    EXPECT_TRUE(got.empty()) << "not from inside openURL";
    RunLoop::main().drain();
    EXPECT_EQ(got, (std::vector<std::string>{"VUZERAZ://info=a&b&c"}));

    app.reset();
    EXPECT_FALSE(app.openURL("VUZERAZ://info=d&e&f"));
    RunLoop::main().drain();
    EXPECT_EQ(got.size(), 1u);
}

// A scheme set not openable after its app was installed (in any case of
// letters) opens nothing: the URL is refused and the app never gets it;
// set openable again, the installed app takes its URLs again.
TEST_F(AppTest, ASchemeSetNotOpenableAfterItsAppWasInstalledOpensNothing) {
    auto& app = Application::shared();
    std::vector<std::string> got;
    app.installApp("VUZERAZ", [&](const std::string& url) { got.push_back(url); });
    app.setCanOpenScheme("vuzeraz", false);
    EXPECT_FALSE(app.canOpenURL("VUZERAZ://info=a&b&c"));
    EXPECT_FALSE(app.openURL("VUZERAZ://info=a&b&c"));
    RunLoop::main().drain();
    EXPECT_TRUE(got.empty());

    app.setCanOpenScheme("VuzeRaz", true);
    EXPECT_TRUE(app.openURL("vuzeraz://info=d&e&f"));
    RunLoop::main().drain();
    EXPECT_EQ(got, (std::vector<std::string>{"vuzeraz://info=d&e&f"}));
}

TEST_F(AppTest, OpeningOtherAppsIsRecordedAndAnsweredByScheme) {
    auto& app = Application::shared();
    struct Case {
        std::string url;
        bool opens;
    };
    app.setCanOpenScheme("mqqapi", true);
    app.setCanOpenScheme("HTTPS", false);  // schemes are case-insensitive
    const Case cases[] = {
        {"http://download.example.test/2017/01/03/vexopro.mobileprovision", true},
        {"https://secure.example.test/", false},
        {"mqqapi://card/show_pslcard?src_type=internal&version=1&uin=1&key=k&card_type=group&source=external", true},
        {"MQQAPI://card", true},
        {"VUZERAZ://info=abc", false},
        {"prefs:root=General&path=ManagedConfigurationList", false},
        {"no scheme here", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(app.canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(app.openURL(c.url), c.opens) << c.url;
        expected.push_back(c.url);
    }
    // Every attempt is recorded, whether an app took it or not.
    EXPECT_EQ(app.openedURLs(), expected);
}

TEST_F(AppTest, KeyWindowIsHeldWeakly) {
    auto window = std::make_shared<Window>();
    window->makeKeyAndVisible();
    EXPECT_EQ(Application::shared().keyWindow(), window);
    window.reset();
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
}

TEST_F(AppTest, SystemVersionReadsItsLeadingNumber) {
    struct Case {
        std::string text;
        double number;
    };
    const Case cases[] = {{"9.3.5", 9.3}, {"10.0", 10.0}, {"10.3.1", 10.3}, {"8", 8.0}, {"beta", 0.0}, {"", 0.0}};
    for (const auto& c : cases) {
        Device::current().setSystemVersion(c.text);
        EXPECT_DOUBLE_EQ(Device::current().systemVersionNumber(), c.number) << c.text;
    }
}

TEST_F(AppTest, PasteboardKeepsTheLastText) {
    auto& board = Pasteboard::general();
    long before = board.changeCount();
    board.setString("激活码");
    board.setString("ABCD-1234");
    EXPECT_EQ(board.string(), std::optional<std::string>("ABCD-1234"));
    EXPECT_EQ(board.changeCount(), before + 2);
    board.clear();
    EXPECT_FALSE(board.hasStrings());
}

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-a-png";

TEST_F(AppTest, PhotoAlbumSavesNumberedFilesAndReportsLater) {
    std::vector<std::optional<std::string>> results;
    PhotoAlbum::savePNG(kPng, [&](const std::optional<std::string>& error) { results.push_back(error); });
    PhotoAlbum::savePNG(kPng, [&](const std::optional<std::string>& error) { results.push_back(error); });
    EXPECT_TRUE(results.empty());  // reported on a later turn
    RunLoop::main().drain();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].has_value());
    EXPECT_FALSE(results[1].has_value());
    auto files = PhotoAlbum::savedFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::path(files[0]).filename(), "IMG_0001.png");
    EXPECT_EQ(fs::path(files[1]).filename(), "IMG_0002.png");
    std::ifstream in(files[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, kPng);
}

TEST_F(AppTest, PhotoAlbumFailuresCarryAnErrorText) {
    std::vector<std::optional<std::string>> results;
    auto record = [&](const std::optional<std::string>& error) { results.push_back(error); };
    PhotoAlbum::savePNG("not an image", record);
    PhotoAlbum::saveImage(nullptr, record);
    // A folder that cannot be made: a plain file stands in its way, outside
    // the home folder (inside it, the file would be moved aside).
    const auto blocker = fs::path(home + "-blocked");
    std::ofstream(blocker) << "x";
    PhotoAlbum::setFolder((blocker / "album").string());
    PhotoAlbum::savePNG(kPng, record);
    RunLoop::main().drain();
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results) {
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->empty());
    }
    EXPECT_TRUE(PhotoAlbum::savedFiles().empty());
    fs::remove(blocker);
}

}  // namespace
