// The game detail page's frame: loading, header, discount strip, tabs, the
// bottom bar with its unread badge, the controller flag, download and play,
// and the page's reactions to "getMessage".
#include <vector>

#include "catalogue/H5PlayVC.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/WebView.h"
#include "recharge/RechargeFixture.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"
#include "shell/LoginVC.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/ServiceVC.h"

using namespace rechargetests;

namespace {

std::shared_ptr<kit::Label> labelWith(ScreenDriver& ui, const std::string& text)
{
    return std::dynamic_pointer_cast<kit::Label>(ui.byText(text));
}

// Stores `unread` unread and `read` read messages.
void storeMessages(int unread, int read)
{
    DBHelper db;
    db.inittables();
    for (int i = 0; i < unread + read; ++i)
        db.addmsgWithMid("标题", "内容", 1700000000 + i, 1);
    int marked = 0;
    for (const auto& row : db.getallmsg())
        if (marked < read) {
            db.changeRead(row.intForColumn("mid"));
            ++marked;
        }
    db.close();
}

std::shared_ptr<LoginVC> presentedLogin(ScreenDriver& ui)
{
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(ui.presentedViewController());
    if (!nav || nav->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<LoginVC>(nav->viewControllers().front());
}

}  // namespace

class GameDetailTest : public RechargeTest {};

TEST_F(GameDetailTest, MobileGameShowsHeaderStripTabsAndBar)
{
    openPage();
    EXPECT_EQ(service.lastRequest("get_clients_info")->param("cid"), "9");
    EXPECT_TRUE(service.protocolErrors().empty());

    EXPECT_TRUE(ui.showsText("游戏详情"));
    EXPECT_TRUE(ui.showsText("星河战记"));
    EXPECT_TRUE(ui.showsText("角色扮演 | 120M"));
    auto provider = labelWith(ui, "游戏提供：Kivra");
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(sameColor(colourAt(*provider, 4), 0x999999));
    EXPECT_TRUE(sameColor(colourAt(*provider, 5), 0xFF5151)) << "the platform name in the accent colour";

    auto download = std::dynamic_pointer_cast<kit::Button>(ui.byText("下载"));
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(sameRect(download->frame(), {screenW() - 85, 25, 80, 30}));
    EXPECT_EQ(download->titleEdgeInsets.left, 20);
    EXPECT_EQ(ui.byText("开始玩"), nullptr);

    auto first = labelWith(ui, "首充：任意金额8.5折");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(sameColor(colourAt(*first, 7), 0xFF5151));
    EXPECT_TRUE(sameColor(colourAt(*first, 10), 0x666666)) << "折 after the discount keeps the line's colour";
    auto repeat = labelWith(ui, "续充：9.2折;购买数量<30,则9.5折");
    ASSERT_NE(repeat, nullptr);
    EXPECT_TRUE(sameColor(colourAt(*repeat, 3), 0xFF5151));
    EXPECT_TRUE(sameColor(colourAt(*repeat, 20), 0x666666)) << "only the first discount is highlighted";
    EXPECT_EQ(first->font.size, 12);

    // Tab strip under the strip and its grey band; recharge tab selected.
    const double h = (screenW() - 20) * 130 / 710;
    EXPECT_TRUE(sameRect(page->btnView->frame(), {0, 80 + h + 20, screenW(), 40}));
    EXPECT_TRUE(sameColor(page->czddBtn->currentTitleColor(), 0xFF5151));
    EXPECT_TRUE(sameColor(page->yxjjBtn->currentTitleColor(), 0x666666));
    EXPECT_TRUE(sameRect(page->redLine->frame(), {(screenW() - 220) / 2, 39, 60, 1}));
    EXPECT_EQ(page->mainScroll->contentSize().height, 620);
    EXPECT_TRUE(ui.showsText("联系客服"));
    EXPECT_TRUE(ui.showsText("消息"));
    EXPECT_TRUE(ui.showsText("确认订单"));
    EXPECT_TRUE(sameRect(page->downBtnView->frame(), {0, screenH() - 50, screenW(), 50}));
    EXPECT_TRUE(page->navigationController()->isNavigationBarHidden());
}

TEST_F(GameDetailTest, BrowserGameShowsPlayAndItsKindLine)
{
    openPage(game("3"));
    auto kind = labelWith(ui, "角色扮演 | 手机页游");
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(sameColor(colourAt(*kind, 7), 0x77A7FF)) << "手机页游 in blue";
    EXPECT_TRUE(sameColor(colourAt(*kind, 3), 0x999999));
    EXPECT_TRUE(ui.showsText("开始玩"));
    EXPECT_EQ(ui.byText("下载"), nullptr);
}

TEST_F(GameDetailTest, OtherKindsShowTheSizeLineAndPlay)
{
    openPage(game("7"));
    EXPECT_TRUE(ui.showsText("角色扮演 | 120M"));
    EXPECT_TRUE(ui.showsText("开始玩"));
}

TEST_F(GameDetailTest, SmallDisplayModeUsesSmallerStripText)
{
    kit::Screen::main().setMode(kit::Size(640, 1136));
    openPage();
    auto first = labelWith(ui, "首充：任意金额8.5折");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->font.size, 11);
}

TEST_F(GameDetailTest, RefusedOrEmptyDetailLeavesOnlyTheTitleBar)
{
    struct Case {
        Reply reply;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {Reply::answer("fail", "游戏不存在"), "游戏不存在"}, {Reply::ok("null"), ""}, {Reply::ok(R"("text")"), ""}};
    for (const Case& c : cases) {
        service.on("get_clients_info", c.reply);
        auto vc = std::make_shared<GameDetailVC>();
        vc->setCid("9");
        ToolClass::resetShown();
        ui.setRoot(std::make_shared<BaseNavVC>(vc));
        settle("get_clients_info");
        service.clear();
        EXPECT_EQ(vc->gameModel, nullptr);
        EXPECT_EQ(vc->btnView, nullptr);
        EXPECT_TRUE(ui.showsText("游戏详情"));
        EXPECT_FALSE(ui.showsText("确认订单"));
        EXPECT_EQ(ToolClass::shown().messages.empty() ? std::string() : ToolClass::shown().messages.back(), c.toast);
    }
}

// ---- unread badge --------------------------------------------------------------

TEST_F(GameDetailTest, BadgeCountsUnreadMessages)
{
    struct Case {
        int unread, read;
        bool shown;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 2, false, ""}, {1, 0, true, "1"}, {1, 3, true, "1"}, {10, 0, true, "10"}, {11, 0, true, "9+"},
        {25, 1, true, "9+"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(DBHelper::databasePath());
        storeMessages(c.unread, c.read);
        openPage();
        SCOPED_TRACE(std::to_string(c.unread) + " unread, " + std::to_string(c.read) + " read");
        EXPECT_EQ(!page->pointLab->hidden, c.shown);
        if (c.shown) {
            EXPECT_EQ(page->pointLab->text(), c.text);
            EXPECT_TRUE(ui.isVisible(*page->pointLab));
        }
    }
}

TEST_F(GameDetailTest, TwoLivePagesBothRecountOnGetMessage)
{
    // A page in a navigation stack that is not shown, and one on screen.
    service.on("get_clients_info", Reply::ok(game().dump()));
    auto hidden = std::make_shared<GameDetailVC>();
    hidden->setCid("9");
    auto otherNav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
    otherNav->push(hidden, false);
    hidden->loadViewIfNeeded();
    openPage();
    settle();
    ASSERT_NE(hidden->pointLab, nullptr) << "the covered page built itself too";
    EXPECT_TRUE(page->pointLab->hidden);
    EXPECT_TRUE(hidden->pointLab->hidden);

    storeMessages(3, 0);
    kit::NotificationCenter::defaultCenter().post("getMessage");
    EXPECT_EQ(page->pointLab->text(), "3");
    EXPECT_FALSE(page->pointLab->hidden);
    EXPECT_EQ(hidden->pointLab->text(), "3");
    EXPECT_FALSE(hidden->pointLab->hidden);

    // A released page observes nothing any more.
    std::weak_ptr<GameDetailVC> gone = hidden;
    otherNav.reset();
    hidden.reset();
    EXPECT_TRUE(gone.expired());
    kit::NotificationCenter::defaultCenter().post("getMessage");
}

TEST_F(GameDetailTest, ComingBackFromTheMessagesListRecounts)
{
    signIn();
    openPage();
    ASSERT_TRUE(ui.tap("消息"));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "MessageVC");
    auto messages = std::dynamic_pointer_cast<MessageVC>(ui.topScreen());
    EXPECT_EQ(messages->msgFlag, std::optional<std::string>("1"));
    storeMessages(2, 0);
    nav->pop(false);
    ui.advance(1);
    EXPECT_EQ(page->pointLab->text(), "2");
    EXPECT_FALSE(page->pointLab->hidden);
}

// ---- controller flag, keyboard, title bar -------------------------------------

TEST_F(GameDetailTest, ControllerFlagPopsToRootWhenThePageComesIntoView)
{
    TempData::setcontrollerdata({{"flag", "1"}});
    openPage();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(ui.topScreen()->className(), "BaseVC");
    EXPECT_TRUE(TempData::getcontrollerdata().is_null()) << "the flag is used up";
}

TEST_F(GameDetailTest, ControllerFlagLeftWhileCoveredPopsOnReturn)
{
    openPage();
    auto cover = std::make_shared<BaseVC>();
    nav->push(cover, false);
    ui.advance(1);
    TempData::setcontrollerdata({{"flag", "1"}});
    nav->pop(false);
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
}

TEST_F(GameDetailTest, KeyboardAvoidanceIsOffWhileThePageShows)
{
    openPage();
    EXPECT_FALSE(kit::KeyboardManager::shared().isEnabled());
    EXPECT_FALSE(kit::KeyboardManager::shared().isAutoToolbarEnabled());
    ASSERT_TRUE(ui.tap(ui.byClassName("Button", page->backView)));  // the back arrow
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(kit::KeyboardManager::shared().isEnabled());
    EXPECT_TRUE(kit::KeyboardManager::shared().isAutoToolbarEnabled());
}

TEST_F(GameDetailTest, ServiceAndShareArePushed)
{
    openPage();
    ASSERT_TRUE(ui.tap("联系客服"));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "ServiceVC");
    nav->pop(false);
    ui.advance(1);
    settle();
    auto buttons = ui.allByClassName("Button", page->backView);
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(ui.tap(buttons[1]));  // the share icon
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "InviteFriendVC");
}

// ---- tabs ------------------------------------------------------------------------

TEST_F(GameDetailTest, TabsSwitchContentHeightAndBottomBar)
{
    openPage();
    ASSERT_TRUE(ui.tap("游戏礼包"));
    ui.advance(0.3);
    EXPECT_TRUE(sameColor(page->yxlbBtn->currentTitleColor(), 0xFF5151));
    EXPECT_TRUE(sameColor(page->czddBtn->currentTitleColor(), 0x666666));
    EXPECT_TRUE(sameRect(page->redLine->frame(), {page->yxlbBtn->frame().x(), 39, 60, 1}));
    EXPECT_EQ(page->mainScroll->contentSize().height, 470) << "a game without gift offers";
    EXPECT_TRUE(page->downBtnView->hidden);
    EXPECT_TRUE(page->czddView->hidden);

    ASSERT_TRUE(ui.tap("游戏简介"));
    ui.advance(0.3);
    ASSERT_NE(page->yxjjView, nullptr);
    EXPECT_EQ(page->mainScroll->contentSize().height, page->yxjjView->frame().height() + 320);
    EXPECT_TRUE(page->downBtnView->hidden);
    EXPECT_TRUE(page->yxlbView->hidden);

    ASSERT_TRUE(ui.tap("充值订单"));
    ui.advance(0.3);
    EXPECT_EQ(page->mainScroll->contentSize().height, 620);
    EXPECT_FALSE(page->downBtnView->hidden);
    EXPECT_FALSE(page->czddView->hidden);
    EXPECT_TRUE(page->yxjjView->hidden);
}

TEST_F(GameDetailTest, SwitchingTabsEndsEditing)
{
    openPage();
    ASSERT_TRUE(ui.tap(page->accText));
    EXPECT_TRUE(page->accText->isEditing());
    ASSERT_TRUE(ui.tap("游戏简介"));
    EXPECT_FALSE(page->accText->isEditing());
}

// ---- download and play --------------------------------------------------------------

TEST_F(GameDetailTest, SignedOutDownloadPlayAndMessagesAskForSignIn)
{
    struct Case {
        std::string clientType, button;
        bool pageIsDelegate;
    };
    for (const Case& c : {Case{"2", "下载", false}, Case{"3", "开始玩", false}, Case{"2", "消息", true}}) {
        SCOPED_TRACE(c.button);
        openPage(game(c.clientType));
        ASSERT_TRUE(ui.tap(c.button));
        ui.advance(1);
        auto login = presentedLogin(ui);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->delegate() != nullptr, c.pageIsDelegate);
        EXPECT_EQ(service.count("user_clients_add"), 0u);
        login->dismiss(false);
        ui.advance(1);
    }
}

TEST_F(GameDetailTest, DownloadAddsTheGameThenLoadsItsLink)
{
    struct Case {
        std::string platId, url, expected;
    };
    const std::vector<Case> cases = {
        {"1", "http://127.0.0.1:1/down?g=9", "http://127.0.0.1:1/down?g=9&tgid=7880001"},
        {"1", "http://127.0.0.1:1/down", "http://127.0.0.1:1/down&tgid=7880001"},
        {"5", "http://127.0.0.1:1/down?g=9", "http://127.0.0.1:1/down?g=9"},
    };
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platId + " " + c.url);
        auto g = game();
        g["plat_id"] = c.platId;
        g["download_url"] = c.url;
        service.on("user_clients_add", Reply::answer("fail", "已添加"));  // not examined
        openPage(g);
        service.clear();
        ASSERT_TRUE(ui.tap("下载"));
        settle("user_clients_add");
        auto add = service.lastRequest("user_clients_add");
        ASSERT_TRUE(add);
        EXPECT_EQ(add->param("cid"), "9");
        EXPECT_EQ(add->param("username"), "13800000000");
        EXPECT_EQ(add->param("token"), "tok-1");
        ASSERT_EQ(page->webViews.size(), 1u);
        auto web = page->webViews.back();
        EXPECT_EQ(web->superview(), page->view());
        EXPECT_EQ(web->frame().width(), 0);
        EXPECT_EQ(web->url(), c.expected);
    }
}

TEST_F(GameDetailTest, PlayAddsTheGameThenPresentsThePlayer)
{
    signIn();
    openPage(game("3"));
    ASSERT_TRUE(ui.tap("开始玩"));
    settle("user_clients_add");
    ui.advance(1);
    auto navp = std::dynamic_pointer_cast<kit::NavigationController>(ui.presentedViewController());
    ASSERT_NE(navp, nullptr);
    EXPECT_EQ(navp->className(), "BaseNavVC");
    auto player = std::dynamic_pointer_cast<H5PlayVC>(navp->viewControllers().front());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->gameModel(), page->gameModel);
}

TEST_F(GameDetailTest, SignInFromMessagesRefreshesTheHistoryHint)
{
    openPage();
    ASSERT_TRUE(ui.tap("消息"));
    ui.advance(1);
    auto login = presentedLogin(ui);
    ASSERT_NE(login, nullptr);
    service.on("get_history_account", Reply::ok(accounts(2).dump()));
    signIn();
    login->delegate()->loginSuccess();
    login->dismiss(false);
    settle("get_history_account");
    EXPECT_TRUE(sameColor(page->historyLab->textColor, 0x77A7FF));
    EXPECT_EQ(ui.topScreen(), page) << "the messages list does not open";
}

// ---- the page drawn ----------------------------------------------------------------------

TEST_F(GameDetailTest, PageIsDrawn)
{
    storeMessages(12, 0);
    openPage();
    shot("page");
    // The order button's accent colour at the bottom right, the badge's
    // red left of the middle, and the white header under the title bar.
    EXPECT_TRUE(sameColor(ui.pixel({screenW() - 20, screenH() - 10}), 0xFF5151));
    int red = 0;
    for (double y = 0; y < 18; ++y)
        for (double x = 0; x < 18; ++x)
            red += sameColor(ui.pixel({screenW() / 2 - 40 + x + 0.5, screenH() - 48 + y + 0.5}), 0xFF0000) ? 1 : 0;
    EXPECT_GT(red, 120) << "the round red badge";
    EXPECT_EQ(page->pointLab->text(), "9+");
}
