// Roads a user walks across the real screens against the sandbox service:
// pushed messages read after signing in from the messages tab, on to
// customer service and the help page; and an invitation shared and its
// rewards paged through.
#include "kit/clients/PushClient.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/WebView.h"
#include "sandbox/Sandbox.h"
#include "shell/AppDelegate.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "usercentre/AwardVC.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/MessageDetailVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/MessageWebVC.h"
#include "usercentre/ServiceFixture.h"
#include "usercentre/ServiceVC.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using namespace usercentretests;

namespace {

const std::string kDataFile = VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json";
const std::string kPhone = "13800138000";

class SandboxRoad : public UsercentreTest {
protected:
    Sandbox sandbox;
    std::vector<std::string> printed;

    void SetUp() override
    {
        UsercentreTest::SetUp();
        std::string error;
        ASSERT_TRUE(sandbox.loadFile(kDataFile, error)) << error;
        sandbox.setPrinter([this](const std::string& line) { printed.push_back(line); });
        for (const std::string& api : Sandbox::apis())
            service.on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox.answer(r.api, r.params)); });
    }

    // The sign-in screen on top, filled in as a user does: the phone
    // number, "获取验证码", the code the sandbox "sent", "登录".
    void signInOnTheScreen()
    {
        auto login = presentedSignIn();
        ASSERT_NE(login, nullptr);
        ui.type(login->accTextField(), kPhone);
        ASSERT_TRUE(ui.tap(login->getCodeBtn()));
        settle();
        ASSERT_FALSE(printed.empty());
        const std::string code = printed.back().substr(printed.back().size() - 6);
        ui.type(login->codeTextField(), code);
        ASSERT_TRUE(ui.tap("登录"));
        settle();
        ui.advance(1);
        settle();
        ASSERT_TRUE(TempData::getuserdata());
        EXPECT_EQ(ui.presentedViewController(), nullptr);
    }
};

}  // namespace

TEST_F(SandboxRoad, PushedMessagesAreReadAfterSigningInFromTheTab)
{
    // The push client hands the sandbox's messages to the app, which stores them.
    auto app = std::make_shared<AppDelegate>();
    kit::PushClient::shared().start("id", "key", "secret", app);
    const auto& messages = sandbox.outside()["messages"];
    ASSERT_EQ(messages.size(), 4u);
    for (const auto& m : messages)
        kit::PushClient::shared().deliverPayload(m.dump());
    ui.pump();

    auto shell = ui.show(std::make_shared<KBTabbarController>());
    settle();
    ASSERT_TRUE(ui.tap("消息"));
    ui.advance(1);
    signInOnTheScreen();
    auto list = std::dynamic_pointer_cast<MessageVC>(ui.topScreen());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->msgAry.size(), 4u);
    EXPECT_EQ(list->msgAry[0]->title, "充值到账通知");
    EXPECT_EQ(list->msgAry[3]->title, "欢迎来到Vexo");

    // An HTML message, its text read from the markup.
    ASSERT_TRUE(ui.tap("邀请好友，赚金币"));
    ui.advance(1);
    auto detail = std::dynamic_pointer_cast<MessageDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->textView->attributedText());
    EXPECT_NE(detail->textView->attributedText()->text().find("单个好友最高100金币。"), std::string::npos);
    EXPECT_EQ(detail->textView->attributedText()->text().find("<"), std::string::npos);

    // On to customer service: the sandbox's contacts, and a group joined by
    // the sample user, who has paid enough.
    ASSERT_TRUE(ui.tap("联系客服"));
    ui.advance(1);
    settle();
    EXPECT_EQ(ui.topScreen()->className(), "ServiceVC");
    EXPECT_TRUE(ui.showsText("VIP客服1：充值客服"));
    EXPECT_TRUE(ui.showsText("Vexo★手游折扣③群"));
    ASSERT_TRUE(ui.tap("我要加入"));
    settle();
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(),
              "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=123456783&key=sandboxzonekey3"
              "&card_type=group&source=external");

    // Back to the message, and its help page.
    ASSERT_TRUE(ui.tap(ui.findFirst([](const kit::View& v) {
        return v.className() == "Button" && v.frame() == kit::Rect(15, 26, 30, 30);
    })));
    ui.advance(1);
    ASSERT_TRUE(ui.tap("各平台注册步骤"));
    ui.advance(1);
    auto help = std::dynamic_pointer_cast<MessageWebVC>(ui.topScreen());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->web->url(), MessageWebVC::helpPageURL());
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(SandboxRoad, AnInvitationIsSharedAndItsRewardsPagedThrough)
{
    auto page = push(std::make_shared<InviteFriendVC>());
    ASSERT_TRUE(ui.tap("立即邀请"));
    ui.advance(1);
    signInOnTheScreen();
    // Back on the page, signed in: the sample user's totals.
    EXPECT_EQ(page->rsnumLabel->text(), "14");
    EXPECT_EQ(page->hdnumLabel->text(), "302.95");

    ASSERT_TRUE(ui.tap("立即邀请"));
    settle();
    ui.advance(0.5);
    ASSERT_NE(page->yqView, nullptr);
    const std::string link = page->share_url;
    EXPECT_NE(link.find("/invite?code=" + kPhone), std::string::npos) << link;
    ASSERT_TRUE(ui.tap("复制链接"));
    EXPECT_EQ(kit::Pasteboard::general().string(), page->copy_title + page->copy_description + link);

    // Close the panel, then the rewards: ten friends, then the last four,
    // then no more.
    ui.tapAt(kit::Point(screenW() / 2, 100));
    ui.advance(0.5);
    ASSERT_TRUE(ui.tap("查看奖励"));
    ui.advance(1);
    settle();
    auto rewards = std::dynamic_pointer_cast<AwardVC>(ui.topScreen());
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->yqAry.size(), 10u);
    EXPECT_EQ(rewards->rsnumLabel->text(), "14");
    for (int pull = 0; pull < 2; ++pull) {
        ui.scroll(rewards->jlTableView, 2000);
        ui.advance(0.5);
        settle();
    }
    EXPECT_EQ(ui.lastToast(), "没有更多了");
    EXPECT_EQ(rewards->yqAry.size(), 14u);
    EXPECT_TRUE(service.protocolErrors().empty());
}
