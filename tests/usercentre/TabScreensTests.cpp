// The user-centre screens that the shell and the game detail page open:
// the messages list, customer service and the invitation page.
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationItem.h"
#include "service/DBHelper.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"
#include "shell/ShellTestsCommon.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/ServiceVC.h"

using namespace shelltests;

namespace {

void storeMessage(const std::string& title, int32_t date)
{
    DBHelper db;
    db.inittables();
    db.addmsgWithMid(title, "<p>" + title + "</p>", date, 1);
}

// A root screen to push from, as the game detail page does.
class OpenerVC : public BaseVC {
public:
    std::string className() const override { return "OpenerVC"; }
};

}  // namespace

// ---- messages ------------------------------------------------------------------

class MessagesTest : public ServiceScreenTest {
protected:
    std::shared_ptr<MessageVC> messagesTab(const std::shared_ptr<KBTabbarController>& shell)
    {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[3]);
        return std::dynamic_pointer_cast<MessageVC>(nav->viewControllers().front());
    }
};

TEST_F(MessagesTest, TabListsStoredMessagesNewestFirstWithoutBackButton)
{
    storeMessage("较早的消息", 1500000000);
    storeMessage("最新的消息", 1600000000);
    signIn();
    auto shell = showShell();
    shell->setSelectedIndex(3);
    ui.pump();
    auto vc = messagesTab(shell);
    ASSERT_NE(vc, nullptr);
    EXPECT_EQ(vc->navigationItem()->title(), "我的消息");
    EXPECT_FALSE(ui.navigationController(vc)->isNavigationBarHidden());
    EXPECT_EQ(vc->msgTableView->frame(), kit::Rect(0, 0, screenW(), screenH() - 49));
    auto left = vc->navigationItem()->leftBarButtonItem();
    ASSERT_NE(left, nullptr);
    EXPECT_NE(left->customView(), vc->backButton()) << "the tab root shows no back button";

    ASSERT_EQ(vc->msgAry.size(), 2u);
    EXPECT_EQ(vc->msgAry[0]->title, "最新的消息");
    EXPECT_EQ(vc->msgAry[0]->add_time, 1600000000);
    EXPECT_EQ(vc->msgAry[0]->page_type, 1);
    EXPECT_EQ(vc->msgAry[1]->title, "较早的消息");
    EXPECT_NE(ui.byText("最新的消息"), nullptr);
    EXPECT_FALSE(vc->msgTableView->hidden);
    EXPECT_TRUE(vc->noneImg->hidden);

    // A message stored meanwhile shows at the next appearance.
    storeMessage("又一条", 1700000000);
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(3);
    ui.pump();
    ASSERT_EQ(vc->msgAry.size(), 3u);
    EXPECT_EQ(vc->msgAry[0]->title, "又一条");
}

TEST_F(MessagesTest, NoStoredMessageShowsTheEmptyPicture)
{
    DBHelper().inittables();
    signIn();
    auto shell = showShell();
    shell->setSelectedIndex(3);
    ui.pump();
    auto vc = messagesTab(shell);
    EXPECT_TRUE(vc->msgAry.empty());
    EXPECT_TRUE(vc->msgTableView->hidden);
    EXPECT_FALSE(vc->noneImg->hidden);
    EXPECT_EQ(vc->noneImg->frame(), kit::Rect(0, 90, screenW(), screenW() * 3 / 5));
    EXPECT_TRUE(ui.isVisible(*vc->noneImg));
}

TEST_F(MessagesTest, PushedInstanceKeepsBackButtonAndFullHeight)
{
    signIn();
    auto opener = std::make_shared<OpenerVC>();
    auto nav = ui.showInNavigation(opener);
    auto vc = std::make_shared<MessageVC>();
    vc->setMsgFlag("1");
    nav->push(vc, true);
    ui.advance(1);
    EXPECT_EQ(vc->msgTableView->frame().height(), screenH());
    ASSERT_NE(vc->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(vc->navigationItem()->leftBarButtonItem()->customView(), vc->backButton());
    ASSERT_TRUE(ui.tap(vc->backButton()));
    ui.advance(1);
    EXPECT_EQ(nav->topViewController(), opener);
}

TEST_F(MessagesTest, SignedOutAsksForSignInAndCancellingLeadsHome)
{
    storeMessage("不该看到", 1600000000);
    auto shell = showShell();
    shell->setSelectedIndex(3);
    ui.advance(1);
    auto nav = std::dynamic_pointer_cast<BaseNavVC>(ui.presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto login = std::dynamic_pointer_cast<LoginVC>(nav->viewControllers().front());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->flag(), "1");
    EXPECT_TRUE(messagesTab(shell)->msgAry.empty());

    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(1);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
}

TEST_F(MessagesTest, SignedInIgnoresTheFlag)
{
    signIn();
    auto shell = showShell();
    TempData::setcontrollerdata({{"flag", "1"}});
    shell->setSelectedIndex(3);
    ui.pump();
    EXPECT_EQ(ui.selectedTab(), 3u);
    EXPECT_EQ(TempData::getcontrollerdata(), nlohmann::json({{"flag", "1"}}));
}

// ---- screens pushed from the game detail page -------------------------------------

class PushedScreensTest : public ServiceScreenTest {};

TEST_F(PushedScreensTest, CustomerServiceHidesTheBarLoadsItsContactsAndPopsItself)
{
    service.on("kefu_info", Reply::answer("fail", "客服繁忙"));
    auto opener = std::make_shared<OpenerVC>();
    auto nav = ui.showInNavigation(opener);
    auto vc = std::make_shared<ServiceVC>();
    nav->push(vc, true);
    ui.advance(1);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    ui.pumpUntil([&] { return service.count("kefu_info") == 1 && !ui.progressShowing(); });
    ui.pump();
    EXPECT_EQ(ui.toastsShown().back(), "客服繁忙");
    EXPECT_NE(ui.byText("联系客服"), nullptr);
    EXPECT_NE(ui.byText("玩家QQ群"), nullptr);

    // Its own back button, over the header picture.
    auto back = ui.findFirst([](const kit::View& v) { return v.className() == "Button" && v.frame() == kit::Rect(15, 26, 30, 30); },
                             vc->view());
    ASSERT_TRUE(ui.tap(back));
    ui.advance(1);
    EXPECT_EQ(nav->topViewController(), opener);
}

TEST_F(PushedScreensTest, CustomerServiceKeepsTheContactsOfAnOkAnswer)
{
    service.on("kefu_info", Reply::ok(R"({"qq":[{"num":"10001","name":"小美"}],"zone":[{"zone_num":"1","zone_key":"k"}],"question_zone":{"z_num":"9","z_key":"q"}})"));
    auto nav = ui.showInNavigation(std::make_shared<OpenerVC>());
    auto vc = std::make_shared<ServiceVC>();
    nav->push(vc, false);
    ui.pumpUntil([&] { return vc->qqAry.size() == 1; });
    EXPECT_EQ(vc->qunAry.size(), 1u);
    EXPECT_EQ(vc->questionDic.value("z_num", ""), "9");
}

TEST_F(PushedScreensTest, InvitationTotalsLoadOnlyWhileSignedIn)
{
    service.on("invite_data", Reply::ok(R"({"sum":12.5,"count":"3"})"));
    auto nav = ui.showInNavigation(std::make_shared<OpenerVC>());
    auto vc = std::make_shared<InviteFriendVC>();
    nav->push(vc, true);
    ui.advance(1);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(vc->hdnumLabel->text(), "0.00");
    EXPECT_EQ(vc->rsnumLabel->text(), "0");
    ui.pump();
    EXPECT_EQ(service.count("invite_data"), 0u);

    signIn();
    auto second = std::make_shared<InviteFriendVC>();
    nav->push(second, true);
    ui.pumpUntil([&] { return second->rsnumLabel->text() == "3"; });
    EXPECT_EQ(second->hdnumLabel->text(), "12.5");
    auto request = service.lastRequest("invite_data");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("page"), "0");
    EXPECT_EQ(request->param("token"), "tok-1");
}

TEST_F(PushedScreensTest, InvitationTotalsFallBackToZeroOnErrOrNullData)
{
    signIn();
    for (const auto& reply : {Reply::answer("err", ""), Reply::ok("null")}) {
        service.on("invite_data", reply);
        auto nav = ui.showInNavigation(std::make_shared<OpenerVC>());
        auto vc = std::make_shared<InviteFriendVC>();
        nav->push(vc, false);
        vc->hdnumLabel->setText("x");
        const auto before = service.count("invite_data");
        ui.pumpUntil([&] { return service.count("invite_data") > before && !ui.progressShowing(); });
        ui.pumpUntil([&] { return vc->hdnumLabel->text() == "0.00"; });
        EXPECT_EQ(vc->rsnumLabel->text(), "0");
    }
}
