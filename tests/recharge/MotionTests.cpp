// The game detail page's motion as the user sees it on the manual clock:
// the red line under its tabs, the recharge questions panel (arrows, rows,
// the answer at the end) and the page growing with it, the screens it
// pushes and presents, and the payment result screens (the Alipay one
// shown at once, the companion app's one rising).
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "kit/clients/AlipayClient.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "recharge/CZXZView.h"
#include "recharge/FailPayVC.h"
#include "recharge/PaymentFixture.h"
#include "recharge/SuccPayVC.h"
#include "support/MotionCheck.h"

using namespace rechargetests;
using screentests::expectPlays;
using screentests::Motion;
using screentests::modelAngle;
using screentests::shownAngle;

namespace rechargemotion {

class PageMotionTest : public PaymentTest {
protected:
    // The view of the screen presented over the window's root (its
    // navigation controller's), null when none.
    kit::ViewPtr presentedView() const
    {
        auto shown = ui.presentedViewController();
        return shown ? shown->view() : nullptr;
    }
    kit::ViewPtr topView() const { return ui.topScreen() ? ui.topScreen()->view() : nullptr; }
};

}  // namespace rechargemotion

using rechargemotion::PageMotionTest;

TEST_F(PageMotionTest, EachAnimationShowsItsWayAndCompletesAtItsEnd)
{
    const double W = screenW(), H = screenH();
    const double quarter = std::numbers::pi / 2;
    std::shared_ptr<CZXZView> panel;
    kit::ViewPtr screen;
    auto openPanelPage = [&] {
        openPage();
        panel = page->czxzView;
    };
    auto answerShown = [&] { return !panel->view1->hidden; };

    const std::vector<Motion> motions = {
        {"the red line goes under 游戏简介 in 0.25 s",
         [&] {
             openPage();
             ASSERT_TRUE(ui.tap("游戏简介"));
         },
         0.25,
         {{"x", [&] { return page->redLine->presentedFrame().x(); }, [&] { return page->redLine->frame().x(); },
           (W - 220) / 2, (W - 220) / 2 + 80}},
         nullptr,
         "motion-page-redline"},

        {"a question opens: its arrow turns and the rows under it move down in 0.25 s, then its answer shows",
         [&] {
             openPanelPage();
             ASSERT_TRUE(ui.tap(panel->btn1));
         },
         0.25,
         {{"arrow 1", [&] { return shownAngle(*panel->img1); }, [&] { return modelAngle(*panel->img1); }, 0, quarter},
          {"row 2", [&] { return panel->btn2->presentedFrame().y(); }, [&] { return panel->btn2->frame().y(); }, 70,
           160},
          {"row 4", [&] { return panel->btn4->presentedFrame().y(); }, [&] { return panel->btn4->frame().y(); }, 130,
           220}},
         answerShown,
         "motion-question-opens"},

        {"the page grows with the opened answer in 0.3 s",
         [&] {
             openPanelPage();
             ASSERT_TRUE(ui.tap(panel->btn1));
         },
         0.3,
         {{"panel height", [&] { return panel->presentedFrame().height(); }, [&] { return panel->frame().height(); },
           160, 250},
          {"form height", [&] { return page->czddView->presentedFrame().height(); },
           [&] { return page->czddView->frame().height(); }, 400, 490}},
         nullptr,
         "motion-page-grows"},

        {"an open question closes: its answer goes at once, the arrow turns back and the rows move up in 0.25 s",
         [&] {
             openPanelPage();
             ASSERT_TRUE(ui.tap(panel->btn1));
             ui.advance(0.3);
             ASSERT_TRUE(answerShown());
             ASSERT_TRUE(ui.tap(panel->btn1));
         },
         0.25,
         {{"arrow 1", [&] { return shownAngle(*panel->img1); }, [&] { return modelAngle(*panel->img1); }, quarter, 0},
          {"row 2", [&] { return panel->btn2->presentedFrame().y(); }, [&] { return panel->btn2->frame().y(); }, 160,
           70},
          {"answer 1 drawn", [&] { return panel->view1->isShownForDrawing() ? 1.0 : 0.0; },
           [&] { return panel->view1->hidden ? 0.0 : 1.0; }, 0, 0}},
         nullptr,
         "motion-question-closes"},

        {"the page shrinks back in 0.3 s",
         [&] {
             openPanelPage();
             ASSERT_TRUE(ui.tap(panel->btn1));
             ui.advance(0.3);
             ASSERT_TRUE(ui.tap(panel->btn1));
         },
         0.3,
         {{"panel height", [&] { return panel->presentedFrame().height(); }, [&] { return panel->frame().height(); },
           250, 160}},
         nullptr,
         "motion-page-shrinks"},

        {"联系客服 pushes customer service, sliding in from the right",
         [&] {
             openPage();
             ASSERT_TRUE(ui.tap("联系客服"));
             screen = topView();
         },
         kit::TransitionTimes::kPush,
         {{"x", [&] { return screen->presentedFrame().x(); }, [&] { return screen->frame().x(); }, W, 0}},
         nullptr,
         "motion-push-service"},

        {"消息 signed out presents the sign-in screen, rising from the bottom",
         [&] {
             openPage();
             ASSERT_TRUE(ui.tap("消息"));
             screen = presentedView();
         },
         kit::TransitionTimes::kPresent,
         {{"y", [&] { return screen->presentedFrame().y(); }, [&] { return screen->frame().y(); }, H, 0}},
         nullptr,
         "motion-present-signin"},

        {"Alipay's answer presents the result screen at once",
         [&] {
             service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-1","pay_str":"s"})"));
             payWith(openSheet()->zfbBtn());
             settle("pay_order");
             ASSERT_TRUE(kit::AlipayClient::shared().deliverResult({{"resultStatus", "9000"}}));
             ui.pump();
             ASSERT_NE(presented<SuccPayVC>(ui), nullptr);
             screen = presentedView();
         },
         0,
         {{"y", [&] { return screen->presentedFrame().y(); }, [&] { return screen->frame().y(); }, 0, 0}},
         nullptr,
         "motion-alipay-result"},

        {"the companion app's return presents the result screen, rising",
         [&] {
             kit::Application::shared().setCanOpenScheme("VUZERAZ", true);
             service.on("pay_order", Reply::ok(R"({"out_trade_no":"NO-6","wx_url":"https://pay.example/wx"})"));
             payWith(openSheet()->wxBtn());
             settle("pay_order");
             companionReturns("1");
             ASSERT_NE(presented<FailPayVC>(ui), nullptr);
             screen = presentedView();
         },
         kit::TransitionTimes::kPresent,
         {{"y", [&] { return screen->presentedFrame().y(); }, [&] { return screen->frame().y(); }, H, 0}},
         nullptr,
         "motion-companion-result"},
    };
    for (const auto& m : motions) {
        kit::AlipayClient::shared().reset();
        expectPlays(ui, m);
        if (auto shown = ui.presentedViewController())
            shown->dismiss(false);
        ui.advance(1);
    }
}

// The panel holds no tap back while it moves: a second tap acts at once on
// the state the first one left, and the arrow turns back from where it is
// shown.
TEST_F(PageMotionTest, TheQuestionsPanelTakesTapsWhileItMoves)
{
    openPage();
    auto panel = page->czxzView;
    ASSERT_TRUE(ui.tap(panel->btn1));
    ui.advance(0.1);
    const double now = kit::RunLoop::main().now();
    const double angle = shownAngle(*panel->img1);
    ASSERT_GT(angle, 0.1);
    ASSERT_LT(angle, std::numbers::pi / 2 - 0.1);

    ASSERT_TRUE(ui.tap(panel->btn1));
    EXPECT_EQ(kit::RunLoop::main().now(), now) << "the tap waited for the animation";
    EXPECT_TRUE(panel->flag1) << "the second tap closed the question the first one opened";
    EXPECT_NEAR(shownAngle(*panel->img1), angle, 1e-9);
    EXPECT_EQ(panel->frame().height(), 160);
    ui.advance(0.3);
    EXPECT_TRUE(panel->view1->hidden) << "the first opening's end shows no answer";
    EXPECT_NEAR(shownAngle(*panel->img1), 0, 1e-9);

    // Opening another one while the first still turns.
    ASSERT_TRUE(ui.tap(panel->btn1));
    ui.advance(0.1);
    ASSERT_TRUE(ui.tap(panel->btn3));
    EXPECT_EQ(kit::RunLoop::main().now(), now + 0.4);
    EXPECT_TRUE(panel->flag1);
    EXPECT_FALSE(panel->flag3);
    EXPECT_EQ(panel->frame().height(), 220);
    ui.advance(0.3);
    EXPECT_TRUE(panel->view1->hidden);
    EXPECT_FALSE(panel->view3->hidden);
}
