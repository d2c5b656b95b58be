// A browser game from its detail page to playing it, on the real screens
// against the sandbox, with the web engine (needs a display: run under
// xvfb-run -a; skipped without one).
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/H5PlayVC.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/WebView.h"
#include "recharge/GameDetailVC.h"
#include "sandbox/Sandbox.h"
#include "sandbox/SandboxPictures.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "support/ScreenDriver.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"
#include "support/WebPages.h"

namespace {

class H5JourneyTest : public ScreenTest {
protected:
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        screentests::signOutAndClearFlag();
    }

    WebPages pages;
    SandboxPictures site{{}};
    Sandbox sandbox;
    TestService service;  // after the sandbox: its threads stop first
};

TEST_F(H5JourneyTest, TheGamesPlayButtonOpensThePlayerAndTheGameAnswersATap)
{
    if (!pages.start())
        GTEST_SKIP() << pages.whyNot();
    ASSERT_TRUE(site.start());
    std::string error;
    ASSERT_TRUE(sandbox.loadFile(VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json", error)) << error;
    sandbox.setImageBase(site.base());
    for (const std::string& api : Sandbox::apis())
        service.on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox.answer(r.api, r.params)); });
    kit::Settings::set("service_url", service.url());
    auto user = std::make_shared<UserModel>();
    user->username = "13800138000";
    user->token = "sandbox-token";
    screentests::storeAndSignIn(user);

    auto nav = std::make_shared<BaseNavVC>(std::make_shared<GameDetailVC>());
    auto page = std::static_pointer_cast<GameDetailVC>(nav->topViewController());
    page->setCid("301");  // 口袋农场, a browser game
    ui.setRoot(nav);
    ASSERT_TRUE(ui.waitForText("开始玩"));
    ASSERT_TRUE(ui.tap("开始玩"));
    ASSERT_TRUE(ui.pumpUntil([&] { return std::dynamic_pointer_cast<H5PlayVC>(ui.topViewController()) != nullptr; },
                             10, "the player"));
    ui.advance(1);
    auto player = std::static_pointer_cast<H5PlayVC>(ui.topViewController());
    EXPECT_EQ(player->title(), "口袋农场");
    auto web = player->web();
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "点点乐 得分 0"; }, 20, "the game"));
    EXPECT_EQ(web->url(), site.base() + "/play/301&tgid=7880001");

    ui.tapAt(kit::Point(187, 420));
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "点点乐 得分 1"; }, 10, "the tap to score"));
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), ui.pixel(kit::Point(40, 120)).hex() == 0x22c55e; }, 10,
                             "the green sky"));
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(keep) + "/h5-journey.png");
}

}  // namespace
