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
#include "kit/ui/Animation.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/KeyboardPanel.h"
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
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace {

class H5JourneyTest : public ScreenTest {
protected:
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        screentests::signOutAndClearFlag();
    }

    // The sandbox answers the service; the signed-in sample user looks at
    // the game page of `cid`.
    std::shared_ptr<GameDetailVC> openGamePage(const std::string& cid)
    {
        EXPECT_TRUE(site.start());
        std::string error;
        EXPECT_TRUE(sandbox.loadFile(VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json", error)) << error;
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
        page->setCid(cid);
        ui.setRoot(nav);
        return page;
    }
    // 开始玩 on the game page, then the player once it is up.
    std::shared_ptr<H5PlayVC> play()
    {
        EXPECT_TRUE(ui.waitForText("开始玩"));
        EXPECT_TRUE(ui.tap("开始玩"));
        EXPECT_TRUE(ui.pumpUntil(
            [&] { return std::dynamic_pointer_cast<H5PlayVC>(ui.topViewController()) != nullptr; }, 10, "the player"));
        ui.advance(1);
        return std::dynamic_pointer_cast<H5PlayVC>(ui.topViewController());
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
    openGamePage("301");  // 口袋农场, a browser game
    auto player = play();
    ASSERT_TRUE(player);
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

// 接星星 listens to touches only and asks for a name: the name is typed into
// the page's field (the page moves up under the bar so that the keyboard
// leaves it in sight), a tap on the sky puts the keyboard away, 开始 is
// touched, and the basket follows the finger.
TEST_F(H5JourneyTest, TheTouchGameTakesATypedNameAndIsPlayedByTouch)
{
    if (!pages.start())
        GTEST_SKIP() << pages.whyNot();
    openGamePage("334");
    auto player = play();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->title(), "接星星");
    auto web = player->web();
    ASSERT_TRUE(ui.pumpUntil([&] { return web->title() == "接星星"; }, 20, "the game"));
    auto screen = ui.window()->topViewController()->view();

    // The name field lies at y 360 to 400 of the page, which starts under
    // the 64-point bar: low enough for the keyboard to cover it.
    ui.tapAt(kit::Point(187, 64 + 380));
    ASSERT_TRUE(ui.pumpUntil([&] { return web->isFirstResponder(); }, 10, "the page's field to take the keyboard"));
    ASSERT_TRUE(ui.pumpUntil([&] { return web->keyboardLift() > 0; }, 10, "the page to move up"));
    EXPECT_EQ(screen->frame().y(), 0);  // the bar stays
    const kit::Rect caret = web->convertRectTo(web->inputCaretRect(), nullptr);
    EXPECT_LE(caret.maxY(), kit::KeyboardManager::shared().keyboardFrame().y());
    ui.window()->sendText("小明");
    // The name shows in the field after the caret's first place, dark where
    // the placeholder was grey.
    auto nameShows = [&] {
        ui.render();
        for (double x = caret.x() + 2; x < caret.x() + 30; x += 1)
            if (ui.pixel(kit::Point(x, caret.midY())).hex() < 0x404040)
                return true;
        return false;
    };
    EXPECT_TRUE(ui.pumpUntil(nameShows, 10, "the name in the field"));
    ui.keepShot("h5-catch-name");

    // 开始 (a touch, no click) sits below the field, under the keyboard: a
    // tap on the sky puts the keyboard away and the page back in its place.
    const kit::Point startAt(187, 64 + 438);
    EXPECT_EQ(ui.window()->hitTestAt(kit::Point(startAt.x, startAt.y - web->keyboardLift())),
              kit::KeyboardManager::shared().panel());
    ui.tapAt(kit::Point(187, 64 + 100));
    EXPECT_TRUE(ui.pumpUntil([&] { return web->keyboardLift() == 0 && !kit::View::firstResponder(); }, 10,
                             "the keyboard to go"));
    ui.advance(kit::TransitionTimes::kKeyboard);  // it has slid down out of the window
    ui.tapAt(startAt);
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "接星星 小明 得分 0"; }, 10, "the game to start"));

    // The basket (its top 70 points above the page's bottom) follows a drag,
    // and a touch puts it under the finger.
    const double basketY = 667 - 70 + 8;
    ui.drag(kit::Point(187, basketY), kit::Point(60, basketY), 10);
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), ui.pixel(kit::Point(60, basketY)).hex() == 0xf97316; }, 10,
                             "the basket at the left"));
    ui.tapAt(kit::Point(300, basketY));
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), ui.pixel(kit::Point(300, basketY)).hex() == 0xf97316; }, 10,
                             "the basket at the right"));
    EXPECT_NE(ui.pixel(kit::Point(60, basketY)).hex(), 0xf97316u);
    ui.keepShot("h5-catch-playing");
}

// 数字华容道 is written with pointer events only, on a board whose
// touch-action keeps its drags: a swipe slides 5 up into the gap, a tap
// slides 8 beside it, and the puzzle is solved, its tiles green.
TEST_F(H5JourneyTest, ThePointerEventsPuzzleIsSolvedBySwipeAndTap)
{
    if (!pages.start())
        GTEST_SKIP() << pages.whyNot();
    openGamePage("335");
    auto player = play();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->title(), "数字华容道");
    auto web = player->web();
    ASSERT_TRUE(ui.pumpUntil([&] { return web->title() == "数字华容道 步数 0"; }, 20, "the game"));
    // The engine draws the page a little after it has said its title.
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), ui.pixel(kit::Point(20, 64 + 20)).hex() == 0x0f172a; }, 10,
                             "the page drawn"));
    ui.keepShot("h5-slide-start");

    // The page lies under the 64-point bar; tile 5 is at the middle of the
    // bottom row (page y 400), the gap above it.
    ui.drag(kit::Point(187, 64 + 400), kit::Point(187, 64 + 300), 10);
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "数字华容道 步数 1"; }, 10, "5 to slide up"));
    ui.tapAt(kit::Point(297, 64 + 400));
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "数字华容道 完成 2 步"; }, 10, "8 to slide left"));
    // Green now, 5 in the middle (its top edge) and 8 beside the gap (its
    // left edge), once they have slid all the way.
    auto green = [&](kit::Point p) { return ui.pixel(kit::Point(p.x, 64 + p.y)).hex() == 0x22c55e; };
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), green({187, 243}) && green({140, 400}); }, 10,
                             "the solved board"));
    ui.keepShot("h5-slide-solved");
}

}  // namespace
