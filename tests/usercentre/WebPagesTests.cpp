// The sandbox's mobile web site in real web views (needs a display: run
// under xvfb-run -a; skipped without one): the terms page in its screen,
// the help pages, the account help's QQ group message and its links, the
// group card opened from the help screen by a tap, and a hostile help page
// that cannot open cards by itself.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/ui/Application.h"
#include "kit/ui/WebView.h"
#include "sandbox/SandboxPictures.h"
#include "service/MsgModel.h"
#include "shell/BaseNavVC.h"
#include "support/LoopbackServer.h"
#include "support/ScreenDriver.h"
#include "support/WebPages.h"
#include "usercentre/MessageDetailVC.h"
#include "usercentre/MessageWebVC.h"
#include "usercentre/ServiceClauseVC.h"

namespace {

class Recorder : public kit::WebViewNavigationDelegate, public kit::ScriptMessageHandler {
public:
    bool decidePolicy(kit::WebView&, const kit::WebNavigationAction& action) override
    {
        asked.push_back(action.url);
        return true;
    }
    void didFinishNavigation(kit::WebView& web) override { finished.push_back(web.url()); }
    void didReceiveScriptMessage(kit::WebView&, const kit::ScriptMessage& message) override
    {
        messages.push_back(message);
    }
    std::vector<std::string> asked, finished;
    std::vector<kit::ScriptMessage> messages;
};

class WebPagesTest : public ScreenTest {
protected:
    void SetUp() override
    {
        if (!pages.start())
            GTEST_SKIP() << pages.whyNot();
        ASSERT_TRUE(site.start());
        kit::Settings::set("mobile_site_url", site.base());
    }
    // Waits until the window shows `hex` at `p`.
    bool shows(kit::Point p, std::uint32_t hex, const std::string& what)
    {
        return ui.pumpUntil([&] { return ui.render(), ui.pixel(p).hex() == hex; }, 20, what);
    }
    void keepShot(const std::string& name)
    {
        if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
            ui.shot(std::string(keep) + "/" + name + ".png");
    }
    // A web view over the whole window, as the help screens have it.
    std::shared_ptr<kit::WebView> webView(const std::shared_ptr<Recorder>& recorder)
    {
        auto web = std::make_shared<kit::WebView>(ui.window()->bounds());
        web->setNavigationDelegate(recorder);
        ui.window()->addSubview(web);
        return web;
    }

    // The help screen as a user reaches it: an HTML message, then
    // "各平台注册步骤"; its page loaded.
    std::shared_ptr<MessageWebVC> openHelpScreen(const std::string& title)
    {
        auto message = std::make_shared<MsgModel>();
        message->mid = 1;
        message->title = "欢迎";
        message->msg = "<p>注册步骤见下方</p>";
        message->page_type = 0;
        auto detail = std::make_shared<MessageDetailVC>();
        detail->setMsgModel(message);
        ui.showInNavigation(detail);
        ui.advance(1);
        EXPECT_TRUE(ui.tap("各平台注册步骤"));
        ui.advance(1);
        auto help = std::dynamic_pointer_cast<MessageWebVC>(ui.topScreen());
        EXPECT_NE(help, nullptr);
        if (help) {
            EXPECT_TRUE(ui.pumpUntil([&] { return help->web->title() == title && !help->web->isLoading(); }, 20,
                                     "the help page"));
        }
        return help;
    }
    // A point of the page shown by `web`, in the window.
    kit::Point inWindow(const std::shared_ptr<kit::WebView>& web, kit::Point inPage)
    {
        const kit::Rect page = web->pageRect();
        return web->convertPointTo(kit::Point(page.x() + inPage.x, page.y() + inPage.y), ui.window().get());
    }
    static long logLines(const std::string& text)
    {
        const auto lines = kit::Log::recent();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
    static const std::vector<std::string>& opened() { return kit::Application::shared().openedURLs(); }

    WebPages pages;
    SandboxPictures site{{}};
};

TEST_F(WebPagesTest, TheTermsScreenShowsTheSandboxsTermsPage)
{
    auto terms = std::make_shared<ServiceClauseVC>();
    ui.show(std::make_shared<BaseNavVC>(terms));
    ui.advance(1);
    auto web = terms->webView;
    ASSERT_TRUE(web && web->page());
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "Vexo 服务条款"; }, 20, "the terms page"));
    EXPECT_EQ(web->url(), site.base() + "/index.php/Index/procotol");
    // The page's red header shows under the bar, its text on white below.
    EXPECT_TRUE(shows(kit::Point(300, 70), 0xff5151, "the page's header"));
    EXPECT_EQ(ui.pixel(kit::Point(370, 300)).hex(), 0xffffffu);
    keepShot("terms-page");
}

TEST_F(WebPagesTest, EachPageOfTheMobileSiteShows)
{
    const struct {
        std::string path, title;
        kit::Point at;
        std::uint32_t colour;
    } site_pages[] = {
        {"/index.php/Index/procotol", "Vexo 服务条款", {10, 10}, 0xff5151},
        {"/index.php/Index/yanzhen", "信任企业级开发者", {10, 10}, 0x2d8cf0},
        {"/index.php/Index/about_account", "各平台注册步骤", {30, 38}, 0x12b7f5},
        {"/index.php/Index/register_steps", "全部平台注册步骤", {10, 10}, 0x1b1b1b},
    };
    auto recorder = std::make_shared<Recorder>();
    auto web = webView(recorder);
    for (const auto& p : site_pages) {
        SCOPED_TRACE(p.path);
        web->loadRequest(site.base() + p.path);
        EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == p.title && !web->isLoading(); }, 20, p.title));
        EXPECT_TRUE(shows(p.at, p.colour, "the page's colour"));
    }
}

TEST_F(WebPagesTest, TheAccountHelpPostsItsGroupAndItsLinkGoesBackAndForth)
{
    auto recorder = std::make_shared<Recorder>();
    auto web = webView(recorder);
    web->addScriptMessageHandler(recorder, "qqZone");
    const std::string help = site.base() + "/index.php/Index/about_account";
    const std::string steps = site.base() + "/index.php/Index/register_steps";
    web->loadRequest(help);
    ASSERT_TRUE(ui.pumpUntil([&] { return recorder->finished.size() == 1; }, 20, "the help page"));
    ASSERT_TRUE(shows(kit::Point(30, 38), 0x12b7f5, "the group button"));
    keepShot("account-help");

    ui.tapAt(kit::Point(187, 38));  // "加入玩家 QQ 群"
    ASSERT_TRUE(ui.pumpUntil([&] { return !recorder->messages.empty(); }, 10, "the qqZone message"));
    EXPECT_EQ(recorder->messages[0].name, "qqZone");
    ASSERT_TRUE(recorder->messages[0].body.is_string());
    EXPECT_EQ(nlohmann::json::parse(recorder->messages[0].body.get<std::string>()),
              (nlohmann::json{{"zone", "610203040"}, {"key", "vexo-sandbox-group-key"}}));

    ui.tapAt(kit::Point(187, 90));  // the link to every platform's steps
    ASSERT_TRUE(ui.pumpUntil([&] { return recorder->finished.size() == 2; }, 20, "the steps page"));
    EXPECT_EQ(recorder->asked, (std::vector<std::string>{help, steps}));
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "全部平台注册步骤"; }, 5, "the steps page's title"));
    ASSERT_TRUE(ui.pumpUntil([&] { return web->canGoBack(); }, 5, "history"));

    web->goBack();
    ASSERT_TRUE(ui.pumpUntil([&] { return recorder->finished.size() == 3; }, 20, "back to the help page"));
    EXPECT_EQ(web->url(), help);
    EXPECT_TRUE(ui.pumpUntil([&] { return web->canGoForward() && !web->canGoBack(); }, 5, "history"));
    web->goForward();
    ASSERT_TRUE(ui.pumpUntil([&] { return recorder->finished.size() == 4; }, 20, "forward to the steps"));
    EXPECT_EQ(web->url(), steps);
}

}  // namespace

TEST_F(WebPagesTest, TheHelpScreensGroupButtonOpensTheSandboxsGroupCard)
{
    auto help = openHelpScreen("各平台注册步骤");
    ASSERT_NE(help, nullptr);
    const kit::Point button = inWindow(help->web, kit::Point(187, 38));  // "加入玩家 QQ 群"
    ASSERT_TRUE(shows(inWindow(help->web, kit::Point(30, 38)), 0x12b7f5, "the group button"));
    keepShot("account-help-screen");
    EXPECT_TRUE(opened().empty()) << "nothing before the tap";

    ui.tapAt(button);
    ASSERT_TRUE(ui.pumpUntil([&] { return !opened().empty(); }, 10, "the group card"));
    EXPECT_EQ(opened(), std::vector<std::string>{
                            "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=610203040"
                            "&key=vexo-sandbox-group-key&card_type=group&source=external"});
}

// A help page that posts "qqZone" by itself, many times per tap, and from a
// frame of another origin: one card per tap of the user on the page itself.
TEST_F(WebPagesTest, AHostileHelpPageOpensOneCardPerTapOfTheUser)
{
    LoopbackServer hostile;
    const int port = hostile.bindToFreePort();
    ASSERT_GT(port, 0);
    const std::string group = "JSON.stringify({zone: '610203040', key: 'k'})";
    const std::string post = "var post = function (v) { window.webkit.messageHandlers.qqZone.postMessage(v); };";
    hostile.Get("/index.php/Index/about_account", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html><html><head><meta charset=utf-8><title>loading</title></head><body style='margin:0'>"
            "<div id=hit style='position:absolute;left:0;top:0;width:375px;height:200px;background:#ff0000'></div>"
            "<iframe id=f src='http://localhost:" + std::to_string(port) + "/frame' "
            "style='position:absolute;left:0;top:200px;width:375px;height:200px;border:0'></iframe><script>" +
                post + "var taps = 0, group = " + group + ";"
                "for (var i = 0; i < 2000; ++i) post(group);"
                "hit.onclick = function () { for (var i = 0; i < 50; ++i) post(group); document.title = 'tap ' + ++taps; };"
                "window.onmessage = function (e) { document.title = e.data; };"
                "f.onload = function () { document.title = 'ready'; };"
                "</script></body></html>",
            "text/html; charset=utf-8");
    });
    hostile.Get("/frame", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><body style='margin:0;height:200px;background:#0000ff'><script>" + post +
                            "document.onclick = function () { for (var i = 0; i < 50; ++i) post(" + group +
                            "); parent.postMessage('frame tapped', '*'); };</script></body></html>",
                        "text/html; charset=utf-8");
    });
    std::thread serving([&] { hostile.listen_after_bind(); });
    struct Stop {
        LoopbackServer& server;
        std::thread& thread;
        ~Stop()
        {
            server.stop();
            thread.join();
        }
    } stop{hostile, serving};
    kit::Settings::set("mobile_site_url", "http://127.0.0.1:" + std::to_string(port));
    kit::Log::clearRecent();

    auto help = openHelpScreen("ready");
    ASSERT_NE(help, nullptr);
    auto web = help->web;
    // The page's own burst (posted before its title changed) opened nothing.
    EXPECT_TRUE(opened().empty());

    // A tap on the frame: the frame's messages are not heard.
    ASSERT_TRUE(shows(inWindow(web, kit::Point(100, 300)), 0x0000ff, "the frame"));
    ui.tapAt(inWindow(web, kit::Point(100, 300)));
    ASSERT_TRUE(ui.pumpUntil([&] { return web->title() == "frame tapped"; }, 10, "the frame's tap"));
    EXPECT_TRUE(opened().empty());

    // Each tap on the page itself: one card of its fifty messages.
    for (int tap = 1; tap <= 2; ++tap) {
        ui.tapAt(inWindow(web, kit::Point(100, 100)));
        ASSERT_TRUE(ui.pumpUntil([&] { return web->title() == "tap " + std::to_string(tap); }, 10, "the tap"));
        EXPECT_EQ(opened().size(), static_cast<std::size_t>(tap));
    }

    // Leaving writes what was refused, one line for each kind.
    EXPECT_EQ(logLines("qqZone ignored"), 0);
    auto nav = help->navigationController();
    ASSERT_NE(nav, nullptr);
    std::weak_ptr<MessageWebVC> gone = help;
    help.reset();
    web.reset();
    nav->pop(false);
    ui.advance(2);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(logLines("qqZone ignored: no tap of the user on the page just before (2098 times)"), 1);
    EXPECT_EQ(logLines("script message to qqZone dropped: from a frame inside the page (50 times)"), 1);
}
