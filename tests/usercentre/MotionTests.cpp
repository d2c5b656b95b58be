// The user centre's motion as the user sees it on the manual clock: the
// invitation page's share panel and its save sheet sliding up and down
// (both gone with their dim layers at the end), its rewards pushed, and a
// deleted message's row closing up.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Animation.h"
#include "kit/ui/TableView.h"
#include "service/DBHelper.h"
#include "shell/KBTabbarController.h"
#include "support/MotionCheck.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/MsgCell.h"
#include "usercentre/ServiceFixture.h"
#include "usercentre/YQView.h"

using namespace usercentretests;
using screentests::expectPlays;
using screentests::Motion;

namespace usercentremotion {

// The reply for "invite_data". The share panel reads its texts from "invite_info". "list" is null,
// and "sum" and "count" are strings.
nlohmann::json shareAnswer()
{
    const nlohmann::json info = {{"copy_title", "标题"}, {"copy_description", "描述"}, {"icon", ""},
                                 {"url", "http://m.vexo.test/invite?code=1"},
                                 {"wx_title", "微信"}, {"wx_description", "微信描述"}, {"wx_group", "朋友圈"},
                                 {"qq_title", "QQ"}, {"qq_description", "QQ描述"}, {"qqzone_title", "空间"},
                                 {"qqzone_description", "空间描述"}};
    return {{"sum", "1"}, {"count", "1"}, {"list", nullptr}, {"invite_info", info}};
}

// The motions run one after another inside a single test. State therefore carries over between
// them, and page always holds the invitation page of the latest invite() or push.
class UsercentreMotionTest : public UsercentreTest {
protected:
    std::shared_ptr<InviteFriendVC> page;

    void SetUp() override
    {
        UsercentreTest::SetUp();
        // This is registered once in SetUp, so every invite() in the motions list gets the same
        // share answer.
        service.on("invite_data", Reply::ok(shareAnswer().dump()));
    }
    // Signed in, the invitation page open, "立即邀请" tapped and answered
    // (the panel starts to slide up).
    void invite()
    {
        signIn();
        nav.reset();
        page = push(std::make_shared<InviteFriendVC>());
        settle();
        // A failing ASSERT_ here returns only from this void helper. The calling setup goes on,
        // but the test is marked failed.
        ASSERT_TRUE(ui.tap("立即邀请"));
        settle();
        // The panel exists once the answer has settled, but its slide has only just started. The
        // first motion times it from this point.
        ASSERT_NE(page->yqView, nullptr);
    }
    // The save sheet asked for by a press on the QR card, held as long as
    // it takes.
    void pressCard()
    {
        // The press is held for 1.0 s on the QR image. The save sheet must exist as soon as the
        // hold ends.
        ASSERT_TRUE(ui.longPress(page->yqView->ewmImgView, 1.0));
        ASSERT_NE(page->chooseView, nullptr);
    }
};

}  // namespace usercentremotion

using usercentremotion::UsercentreMotionTest;

TEST_F(UsercentreMotionTest, EachAnimationShowsItsWayAndCompletesAtItsEnd)
{
    const double W = screenW(), H = screenH();
    kit::ViewPtr panel, layer, sheet, screen, row;
    // These lambdas capture the outer ViewPtr variable by reference, not its value. panel, sheet
    // and row are still empty when the list is built, so each getter reads whatever view a
    // motion's setup stores later. shownY follows the presented (animating) frame and modelY
    // follows the model frame.
    auto shownY = [](const kit::ViewPtr& v) { return [&v] { return v->presentedFrame().y(); }; };
    auto modelY = [](const kit::ViewPtr& v) { return [&v] { return v->frame().y(); }; };
    // A view counts as gone once it has no superview.
    auto gone = [](const kit::ViewPtr& v) { return !v->superview(); };

    // Each entry gives a description, the setup that starts the motion, its length in seconds, and
    // the values to follow. Each value has a label, a presented getter, a model getter, a start
    // and an end. Then come an end check or nullptr, and a name.
    const std::vector<Motion> motions = {
        {"the share panel slides up in 0.25 s over the dim layer",
         [&] {
             invite();
             panel = page->yqView;
             layer = page->mask;
         },
         0.25,
         {{"y", shownY(panel), modelY(panel), H, H - 370},
          {"dim layer", [&] { return layer->presentedAlpha(); }, [&] { return layer->alpha; }, 1, 1}},
         nullptr,
         "motion-share-panel-up"},

        {"a tap on the dim layer slides it down in 0.25 s; both leave at the end",
         [&] {
             invite();
             // Ending the up-slide first means the tap below starts the down-slide from H - 370.
             ui.advance(0.25);
             panel = page->yqView;
             layer = page->mask;
             // y = 100 lies on the dim layer above the panel, whose top is at H - 370, for any H
             // above 470.
             ui.tapAt(kit::Point(W / 2, 100));
         },
         0.25,
         {{"y", shownY(panel), modelY(panel), H - 370, H}},
         [&] { return gone(panel) && gone(layer) && !page->yqView && !page->mask; },
         "motion-share-panel-down"},

        {"a press on the QR card slides the save sheet up in 0.25 s",
         [&] {
             invite();
             ui.advance(0.25);
             pressCard();
             sheet = page->chooseView;
         },
         0.25,
         {{"y", shownY(sheet), modelY(sheet), H, H - 100}},
         nullptr,
         "motion-save-sheet-up"},

        {"取消 slides the save sheet down in 0.25 s; it leaves with its dim layer, the panel stays",
         [&] {
             invite();
             ui.advance(0.25);
             pressCard();
             ui.advance(0.25);
             sheet = page->chooseView;
             // mask1 is the save sheet's own dim layer, separate from mask under the panel.
             layer = page->mask1;
             panel = page->yqView;
             ASSERT_TRUE(ui.tap("取消"));
         },
         0.25,
         {{"y", shownY(sheet), modelY(sheet), H - 100, H}},
         [&] { return gone(sheet) && gone(layer) && !page->chooseView && !page->mask1 && !gone(panel); },
         "motion-save-sheet-down"},

        {"查看奖励 pushes the rewards, sliding in",
         [&] {
             signIn();
             nav.reset();
             page = push(std::make_shared<InviteFriendVC>());
             settle();
             ASSERT_TRUE(ui.tap("查看奖励"));
             screen = ui.topScreen()->view();
             ASSERT_EQ(ui.topScreen()->className(), "AwardVC");
         },
         kit::TransitionTimes::kPush,
         {{"x", [&] { return screen->presentedFrame().x(); }, [&] { return screen->frame().x(); }, W, 0}},
         nullptr,
         "motion-push-award"},

        {"a deleted message's row goes, the row under it moves up into its place",
         [&] {
             // Three messages are written straight into the database before sign-in. They use
             // one-second-apart timestamps, so the message list has rows 0, 1 and 2.
             for (int i = 0; i < 3; ++i) {
                 DBHelper db;
                 db.addmsgWithMid("消息" + std::to_string(i), "正文", 1600000000 + i, 1);
             }
             signIn();
             auto shell = ui.show(std::make_shared<KBTabbarController>());
             settle();
             shell->setSelectedIndex(3);
             // Half a second lets the fourth tab, index 3, show and load its list.
             ui.advance(0.5);
             auto tab = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[3]);
             auto vc = std::dynamic_pointer_cast<MessageVC>(tab->viewControllers().front());
             ASSERT_NE(vc, nullptr);
             auto second = std::dynamic_pointer_cast<MsgCell>(
                 vc->msgTableView->cellForRowAtIndexPath(kit::IndexPath::forRow(1, 0)));
             ASSERT_NE(second, nullptr);
             // Row 1's text is kept so the cell can be recognised after it moves into row 0.
             const std::string title = second->contentLabel->text();
             // After the delete, row 0 must be the cell that was row 1. So that cell is the one
             // whose slide is followed.
             ASSERT_TRUE(vc->msgTableView->swipeToDelete(kit::IndexPath::forRow(0, 0)));
             auto moved = std::dynamic_pointer_cast<MsgCell>(
                 vc->msgTableView->cellForRowAtIndexPath(kit::IndexPath::forRow(0, 0)));
             ASSERT_NE(moved, nullptr);
             ASSERT_EQ(moved->contentLabel->text(), title);
             row = moved;
         },
         kit::TransitionTimes::kRowChange,
         {{"y", shownY(row), modelY(row), 70, 0}},
         nullptr,
         "motion-message-deleted"},
    };
    for (const auto& m : motions) {
        expectPlays(ui, m);
        // A second between motions lets any leftover animation end before the next setup builds on
        // the same screen.
        ui.advance(1);
    }
}
