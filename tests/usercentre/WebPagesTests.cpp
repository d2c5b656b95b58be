// The sandbox's mobile web site in real web views (needs a display: run
// under xvfb-run -a; skipped without one): the terms page in its screen,
// the help pages, the account help's QQ group message and its links.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/Settings.h"
#include "kit/ui/WebView.h"
#include "sandbox/SandboxPictures.h"
#include "shell/BaseNavVC.h"
#include "support/ScreenDriver.h"
#include "support/WebPages.h"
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
