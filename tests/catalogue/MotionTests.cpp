// The catalogue's motion as the user sees it on the manual clock: the home
// page's red line under 最新上架 / 热门推荐, the my-games tab's icon swap
// (the labels follow at its end), and the hall's pushes of the search
// screen (sliding in from its search bar, at once from its field hook).
#include <memory>
#include <string>
#include <vector>

#include "catalogue/GameVC.h"
#include "catalogue/HomeFixture.h"
#include "catalogue/MyGameVC.h"
#include "catalogue/SearchVC.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "support/MotionCheck.h"

using namespace hometests;
using screentests::expectPlays;
using screentests::Motion;

namespace cataloguemotion {

class CatalogueMotionTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // Three games for the my-games tab; the swap motion below taps the third and expects its
        // label to read 我的游戏3.
        service.on("get_user_clients", listReply(games(3, "我的游戏")));
        service.on("user_clients_update", Reply::ok());
    }
    // Waits until `api` has been asked `count` times and nothing is in flight.
    void answered(const std::string& api, std::size_t count)
    {
        // Five is the limit pumpUntil is given, with the message it reports if the answer never
        // comes.
        ui.pumpUntil([&] { return service.count(api) >= count && kit::HttpClient::shared().inFlight() == 0; }, 5,
                     "the answer of " + api);
        // One more pump so work queued by handling the answer runs before the caller measures
        // anything.
        ui.pump();
    }
    template <class VC>
    std::shared_ptr<VC> rootOfTab(std::size_t index)
    {
        // Each tab holds a navigation controller; the tab's screen is its first (root) controller.
        // There is no null check, so index and VC must match the shell's tabs.
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[index]);
        return std::dynamic_pointer_cast<VC>(nav->viewControllers().front());
    }
    // Null while no screen is on top.
    kit::ViewPtr topView() const { return ui.topScreen() ? ui.topScreen()->view() : nullptr; }
};

}  // namespace cataloguemotion

using cataloguemotion::CatalogueMotionTest;

TEST_F(CatalogueMotionTest, EachAnimationShowsItsWayAndCompletesAtItsEnd)
{
    const double W = screenW();
    std::shared_ptr<MyGameVC> mine;
    kit::ViewPtr tapped, leading, screen;
    // The leading slot and the grid cell of the third game (column 1, row 0).
    const kit::Rect slot(25, 55.5, 60, 60);
    // Worked for W = 375: x = 110.5 + 145 / 4 * 2 + 40 = 223, y = 30.5 + 36.67 ≈ 67.2.
    const kit::Rect cell(110.5 + (W - 230) / 4 * 2 + 40, 30.5 + 110.0 / 3, 40, 40);
    auto openHall = [&] {
        showBuiltHome();
        ASSERT_TRUE(ui.tap("游戏大厅"));
        ui.waitForTransition();
        ASSERT_NE(std::dynamic_pointer_cast<GameVC>(ui.topScreen()), nullptr);
    };
    // The inner lambdas capture the view variable itself, not its current pointer: tapped, leading
    // and screen are still empty when the list is built and are only filled by each motion's
    // setup, so reading them later sees the set value.
    auto shownX = [&](const kit::ViewPtr& v) { return [&v] { return v->presentedFrame().x(); }; };
    auto modelX = [&](const kit::ViewPtr& v) { return [&v] { return v->frame().x(); }; };

    const std::vector<Motion> motions = {
        {"the red line goes under 热门推荐 in 0.25 s",
         [&] {
             showBuiltHome();
             ASSERT_TRUE(ui.tap("热门推荐"));
         },
         0.25,
         {{"x", [&] { return home->redLine->presentedFrame().x(); }, [&] { return home->redLine->frame().x(); }, 0,
           W / 3}},
         nullptr,
         "motion-home-redline-hot"},

        {"and back under 最新上架",
         [&] {
             showBuiltHome();
             ASSERT_TRUE(ui.tap("热门推荐"));
             // Lets the first 0.25 s move finish, so the move back starts from W / 3.
             ui.advance(0.25);
             ASSERT_TRUE(ui.tap("最新上架"));
         },
         0.25,
         {{"x", [&] { return home->redLine->presentedFrame().x(); }, [&] { return home->redLine->frame().x(); }, W / 3,
           0}},
         nullptr,
         "motion-home-redline-new"},

        {"a small icon of my games takes the lead in 0.5 s, the labels follow at the end",
         [&] {
             signIn();
             showBuiltHome();
             mine = rootOfTab<MyGameVC>(2);
             shell->setSelectedIndex(2);
             // The grid exists only once the list has been answered, so its buttons are read after
             // this.
             answered("get_user_clients", 1);
             ASSERT_EQ(mine->syBtnAry.size(), 3u);
             tapped = mine->syBtnAry[2];
             leading = mine->syBtnAry[0];
             ASSERT_TRUE(ui.tap(tapped));
             // The swap is measured from the moment the update has been asked for.
             answered("user_clients_update", 1);
         },
         0.5,
         {{"tapped x", shownX(tapped), modelX(tapped), cell.x(), slot.x()},
          {"tapped y", [&] { return tapped->presentedFrame().y(); }, [&] { return tapped->frame().y(); }, cell.y(),
           slot.y()},
          {"tapped width", [&] { return tapped->presentedFrame().width(); }, [&] { return tapped->frame().width(); },
           40, 60},
          {"leading x", shownX(leading), modelX(leading), slot.x(), cell.x()},
          {"leading width", [&] { return leading->presentedFrame().width(); },
           [&] { return leading->frame().width(); }, 60, 40}},
         [&] { return mine->syNameLab->text() == "我的游戏3"; },
         "motion-mygames-swap"},

        {"the hall's search bar pushes the search screen, sliding in",
         [&] {
             openHall();
             ASSERT_TRUE(ui.tap("输入手游名称搜索"));
             screen = topView();
         },
         kit::TransitionTimes::kPush,
         {{"x", shownX(screen), modelX(screen), W, 0}},
         nullptr,
         "motion-hall-search-bar"},

        {"the hall's field hook pushes the search screen at once",
         [&] {
             openHall();
             auto hall = std::dynamic_pointer_cast<GameVC>(ui.topScreen());
             kit::TextField field;
             // Calls the hook directly with a throwaway field: it refuses editing and pushes the
             // search screen itself, without animation, so the screen is at x 0 from the start.
             EXPECT_FALSE(hall->textFieldShouldBeginEditing(field));
             screen = topView();
         },
         0,
         {{"x", shownX(screen), modelX(screen), 0, 0}},
         [&] { return std::dynamic_pointer_cast<SearchVC>(ui.topScreen()) != nullptr; },
         "motion-hall-field-hook"},

        {"游戏大厅 pushes the hall, sliding in",
         [&] {
             showBuiltHome();
             ASSERT_TRUE(ui.tap("游戏大厅"));
             screen = topView();
         },
         kit::TransitionTimes::kPush,
         {{"x", shownX(screen), modelX(screen), W, 0}},
         nullptr,
         "motion-push-hall"},
    };
    for (const auto& m : motions) {
        expectPlays(ui, m);
        // A full second between motions lets anything left from the previous one finish before the
        // next starts.
        ui.advance(1);
    }
}
