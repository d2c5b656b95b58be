// The recharge form: the account field with the history accounts (hint,
// list, choosing, forgetting, expired sign-in) and the quantity field's
// input and end-of-editing rules.
#include <vector>

#include "kit/ui/AlertController.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "recharge/CZXZView.h"
#include "recharge/ChooseAccountView.h"
#include "recharge/RechargeFixture.h"
#include "service/ToolClass.h"
#include "shell/LoginVC.h"

using namespace rechargetests;

namespace {

std::shared_ptr<LoginVC> presentedFormLogin(ScreenDriver& ui)
{
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(ui.presentedViewController());
    if (!nav || nav->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<LoginVC>(nav->viewControllers().front());
}

}  // namespace

class RechargeFormTest : public RechargeTest {
protected:
    // Opens the list with `list` as the answer of both history requests.
    std::shared_ptr<ChooseAccountView> openList(const nlohmann::json& list)
    {
        service.on("get_history_account", Reply::ok(list.dump()));
        const std::size_t before = service.count("get_history_account");
        EXPECT_TRUE(ui.tap("历史账号"));
        // The page's request, then the list's own.
        settle("get_history_account", before + 2);
        return page->chooseView;
    }
    std::shared_ptr<kit::Button> row(const std::string& account)
    {
        auto label = ui.byText(account, page->chooseView);
        return label ? std::dynamic_pointer_cast<kit::Button>(label->superview()) : nullptr;
    }
};

// ---- the form as built ------------------------------------------------------------

TEST_F(RechargeFormTest, FormShowsItsRowsBeforeThePricing)
{
    openPage();
    EXPECT_TRUE(ui.showsText("游戏账号："));
    EXPECT_TRUE(ui.showsText("请输入游戏账号"));
    EXPECT_TRUE(ui.showsText("购买数量："));
    EXPECT_TRUE(ui.showsText("请输入数量"));
    EXPECT_TRUE(ui.showsText("元宝"));
    EXPECT_TRUE(ui.showsText("关于元宝"));
    EXPECT_TRUE(ui.showsText("充值折扣："));
    EXPECT_EQ(page->discountText->text(), "8.5 折");
    EXPECT_EQ(fontSizeAt(*page->discountText, 0), 14);
    EXPECT_EQ(fontSizeAt(*page->discountText, 4), 11) << "折 in the smaller font";
    EXPECT_EQ(page->payNumLab->text(), "￥0.00");
    EXPECT_EQ(page->saveNumLab->text(), "（已优惠￥0元）");
    EXPECT_FALSE(page->realPayMoney);
    EXPECT_EQ(page->moneyText->keyboardType, kit::KeyboardType::NumberPad);
    EXPECT_EQ(page->accText->keyboardType, kit::KeyboardType::ASCIICapable);
    EXPECT_EQ(page->czddViewH, 400);
    EXPECT_EQ(page->czxzViewH, 160);
    EXPECT_EQ(page->scrollContentH, 620);
    EXPECT_TRUE(sameRect(page->czxzView->frame(), {10, 182, screenW() - 20, 160}));
    EXPECT_EQ(service.count("get_history_account"), 0u) << "no hint request while signed out";
}

TEST_F(RechargeFormTest, BeginningToEditScrollsThePage)
{
    openPage();
    ASSERT_TRUE(ui.tap(page->accText));
    EXPECT_EQ(page->mainScroll->contentOffset().y, 0);  // animated
    ui.advance(0.35);
    EXPECT_EQ(page->mainScroll->contentOffset().y, 140);
}

// ---- history hint -------------------------------------------------------------------

TEST_F(RechargeFormTest, HistoryHintTurnsBlueOnlyWhenThereAreAccounts)
{
    struct Case {
        Reply reply;
        bool blue;
    };
    const std::vector<Case> cases = {
        {Reply::ok(accounts(2).dump()), true},
        {Reply::ok("[]"), true},  // an empty list still counts
        {Reply::ok("null"), false},
        {Reply::answer("fail", "出错了", accounts(2).dump()), false},
    };
    auto user = signIn();
    for (const Case& c : cases) {
        service.on("get_history_account", c.reply);
        service.clear();
        openPage();
        settle("get_history_account");
        auto request = service.lastRequest("get_history_account");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->param("plat_id"), "1");
        EXPECT_EQ(request->param("username"), "13800000000");
        EXPECT_EQ(request->param("token"), "tok-1");
        EXPECT_EQ(request->param("cid"), "");
        EXPECT_EQ(request->param("gameid"), "");
        EXPECT_EQ(request->param("client_type"), "");
        EXPECT_TRUE(sameColor(page->historyLab->textColor, c.blue ? 0x77A7FF : 0x999999));
    }
    EXPECT_TRUE(service.protocolErrors().empty());
}

// ---- the list -------------------------------------------------------------------------

TEST_F(RechargeFormTest, SignedOutHistoryAsksForSignInAndSendsNothing)
{
    openPage();
    ASSERT_TRUE(ui.tap("历史账号"));
    ui.advance(1);
    auto login = presentedFormLogin(ui);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->delegate(), nullptr);
    EXPECT_EQ(service.count("get_history_account"), 0u);
}

TEST_F(RechargeFormTest, ListHeightFollowsTheNumberOfAccounts)
{
    struct Case {
        int n;
        double height;       // of the list
        double rowsShown;    // height of its scroll view
    };
    const std::vector<Case> cases = {{0, 80, 0}, {3, 200, 120}, {7, 360, 280}, {8, 400, 320}, {12, 400, 320}};
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " accounts");
        openPage();
        auto list = openList(accounts(c.n));
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(sameRect(list->frame(), {20, (screenH() - c.height) / 2, screenW() - 40, c.height}));
        EXPECT_EQ(list->scrollView->frame().height(), c.rowsShown);
        EXPECT_EQ(list->scrollView->contentSize().height, 40.0 * c.n);
        EXPECT_TRUE(ui.showsText("请选择游戏账号"));
        EXPECT_TRUE(ui.showsText("长按账号可清除记录"));
        EXPECT_TRUE(sameRect(ui.byText("长按账号可清除记录")->frame(), {0, c.height - 30, screenW() - 40, 20}));
        if (c.n >= 8) {
            EXPECT_NE(row("account08"), nullptr) << "eight rows show";
            EXPECT_EQ(row("account09"), nullptr) << "the rest scroll";
        }
        ASSERT_NE(page->mask, nullptr);
        EXPECT_EQ(page->mask->superview(), page->view());
        EXPECT_EQ(page->mask->alpha * page->mask->backgroundColor.a, 0.4);
    }
}

TEST_F(RechargeFormTest, NoHistoryAccountsShowsAToastAndOpensNothing)
{
    signIn();
    openPage();
    service.on("get_history_account", Reply::ok("null"));
    ASSERT_TRUE(ui.tap("历史账号"));
    settle("get_history_account", 2);
    EXPECT_EQ(ui.lastToast(), "无历史账号");
    EXPECT_EQ(page->chooseView, nullptr);
    EXPECT_EQ(service.count("get_history_account"), 2u) << "the hint's request and the page's; no list";
}

TEST_F(RechargeFormTest, RefusedHistoryIsIgnored)
{
    signIn();
    openPage();
    service.on("get_history_account", Reply::answer("fail", "出错了"));
    ToolClass::resetShown();
    ASSERT_TRUE(ui.tap("历史账号"));
    settle("get_history_account", 2);
    EXPECT_EQ(page->chooseView, nullptr);
    EXPECT_TRUE(ToolClass::shown().messages.empty());
}

TEST_F(RechargeFormTest, TappingARowFillsTheAccountWithoutPricing)
{
    signIn();
    openPage();
    openList(accounts(3));
    ASSERT_TRUE(ui.tap(row("account02")));
    ui.pump();
    EXPECT_EQ(page->accText->text(), "account02");
    EXPECT_EQ(page->chooseView->superview(), nullptr);
    EXPECT_EQ(page->mask->superview(), nullptr);
    settle();
    EXPECT_EQ(service.count("is_first_pay"), 0u);
}

TEST_F(RechargeFormTest, TappingTheMaskClosesTheList)
{
    signIn();
    openPage();
    openList(accounts(3));
    EXPECT_EQ(ui.tapAt({10, 30}), page->mask);  // beside the list
    EXPECT_EQ(page->chooseView->superview(), nullptr);
    EXPECT_EQ(page->mask->superview(), nullptr);
    EXPECT_EQ(page->accText->text(), "");
}

TEST_F(RechargeFormTest, LongPressAsksBeforeForgettingAnAccount)
{
    signIn();
    openPage();
    openList(accounts(3));

    ASSERT_TRUE(ui.longPress(row("account03"), 1.6));
    auto alert = ui.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "提示");
    EXPECT_EQ(alert->message, "是否删除account03");
    EXPECT_EQ(alert->actions, (std::vector<std::string>{"取消", "确认"}));
    ASSERT_TRUE(ui.tapAlertAction("取消"));
    ui.advance(1);
    EXPECT_EQ(page->chooseView->superview(), page->view());
    EXPECT_EQ(service.count("del_history_account"), 0u);

    // Refused: the toast, and the list stays.
    service.on("del_history_account", Reply::answer("fail", "删除失败"));
    ASSERT_TRUE(ui.longPress(row("account03"), 1.6));
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    settle("del_history_account");
    EXPECT_EQ(ui.lastToast(), "删除失败");
    EXPECT_EQ(page->chooseView->superview(), page->view());

    service.on("del_history_account", Reply::ok());
    ui.advance(1);
    ASSERT_TRUE(ui.longPress(row("account01"), 1.6));
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    settle("del_history_account", 2);
    auto request = service.lastRequest("del_history_account");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("plat_username"), "account01");
    EXPECT_EQ(request->param("plat_id"), "1");
    EXPECT_EQ(request->param("username"), "13800000000");
    EXPECT_EQ(request->param("token"), "tok-1");
    EXPECT_EQ(page->chooseView->superview(), nullptr);
    EXPECT_EQ(page->mask->superview(), nullptr);
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(RechargeFormTest, ExpiredSignInOnHistoryReLogsInWithThePageAsDelegate)
{
    signIn();
    openPage();
    service.on("get_history_account", Reply::answer("fail", "登录已过期", R"("no_login")"));
    service.on("login_by_auth", Reply::answer("fail", "账号异常"));
    ASSERT_TRUE(ui.tap("历史账号"));
    settle("get_history_account", 2);
    ui.advance(1);
    EXPECT_EQ(service.count("login_by_auth"), 1u) << "the silent re-login first";
    auto login = presentedFormLogin(ui);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->delegate(), std::static_pointer_cast<LoginVCDelegate>(page));
    EXPECT_EQ(ui.lastToast(), "登录已过期");
    EXPECT_EQ(page->chooseView, nullptr);
}

TEST_F(RechargeFormTest, ExpiredSignInRenewedSilentlyShowsNothing)
{
    signIn();
    openPage();
    service.on("get_history_account", Reply::answer("fail", "登录已过期", R"("no_login")"));
    service.on("login_by_auth",
               Reply::ok(R"({"username":"13800000000","auth":"auth-2","token":"tok-2","gold":"1","intergral":"2"})"));
    ToolClass::resetShown();
    ASSERT_TRUE(ui.tap("历史账号"));
    settle("get_history_account", 2);
    ui.advance(1);
    EXPECT_EQ(service.count("login_by_auth"), 1u);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(service.count("get_history_account"), 2u) << "the request is not repeated";
}

TEST_F(RechargeFormTest, AccountListIsDrawn)
{
    signIn();
    openPage();
    openList(accounts(3));
    shot("account_list");
    // The white card on the dimmed page, the dimmed page around it.
    const double top = (screenH() - 200) / 2;
    EXPECT_TRUE(sameColor(ui.pixel({screenW() / 2, top + 150}), 0xFFFFFF));
    const kit::Color dim = ui.pixel({3, top + 100});
    EXPECT_TRUE(sameColor(dim, 0x999999)) << "white under 40 % black";
}

// ---- quantity input rules -----------------------------------------------------------------

TEST_F(RechargeFormTest, QuantityInputRules)
{
    struct Case {
        std::string name;
        std::function<void(ScreenDriver&, kit::TextField&)> edit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a leading 0 is refused", [](ScreenDriver& ui, kit::TextField& f) { ui.type(f.shared_from_this(), "0"); }, ""},
        {"1 then 0 gives 10", [](ScreenDriver& ui, kit::TextField& f) { ui.type(f.shared_from_this(), "10"); }, "10"},
        {"zeros after a digit stay", [](ScreenDriver& ui, kit::TextField& f) { ui.type(f.shared_from_this(), "1000"); },
         "1000"},
        {"the 0 before 5 is dropped", [](ScreenDriver& ui, kit::TextField& f) { ui.type(f.shared_from_this(), "050"); },
         "50"},
        {"a sixth digit is refused", [](ScreenDriver& ui, kit::TextField& f) { ui.type(f.shared_from_this(), "123456"); },
         "12345"},
        {"deleting is accepted",
         [](ScreenDriver& ui, kit::TextField& f) {
             ui.type(f.shared_from_this(), "12345");
             f.deleteBackward();
         },
         "1234"},
        {"a pasted decimal", [](ScreenDriver& ui, kit::TextField& f) { f.becomeFirstResponder(); f.insertText("12.3"); },
         "12.3"},
        {"pasted letters are refused",
         [](ScreenDriver& ui, kit::TextField& f) {
             f.becomeFirstResponder();
             f.insertText("abc");
         },
         ""},
    };
    openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear(page->moneyText);
        c.edit(ui, *page->moneyText);
        EXPECT_EQ(page->moneyText->text(), c.expected);
        ui.dismissKeyboard();
    }
}

TEST_F(RechargeFormTest, LeavingTheQuantityBelowTenShowsAToastAndSendsNothing)
{
    struct Case {
        std::string text;
        bool prices;
    };
    const std::vector<Case> cases = {{"", false}, {"9", false}, {"9.9", false}, {"10", true}, {"10.5", true},
                                     {"12345", true}};
    openPage();
    enterAccount("player01");
    for (const Case& c : cases) {
        SCOPED_TRACE("quantity '" + c.text + "'");
        ToolClass::resetShown();
        service.clear();
        ui.replaceText(page->moneyText, c.text);
        ui.dismissKeyboard();
        settle();
        if (c.prices) {
            EXPECT_EQ(service.count("is_first_pay"), 1u);
            auto request = service.lastRequest("is_first_pay");
            ASSERT_TRUE(request);
            EXPECT_EQ(request->param("cid"), "9");
            EXPECT_EQ(request->param("plat_username"), "player01");
            EXPECT_TRUE(ToolClass::shown().messages.empty());
        } else {
            EXPECT_EQ(service.count("is_first_pay"), 0u);
            ASSERT_FALSE(ToolClass::shown().messages.empty());
            EXPECT_EQ(ToolClass::shown().messages.back(), "元宝数量，10个起售");
        }
    }
}

TEST_F(RechargeFormTest, TappingThePageEndsEditingAndTheRuleApplies)
{
    openPage();
    ui.type(page->moneyText, "5");
    ASSERT_TRUE(page->moneyText->isEditing());
    ui.tapAt({screenW() / 2, 100});  // the header
    EXPECT_FALSE(page->moneyText->isEditing());
    EXPECT_EQ(ui.lastToast(), "元宝数量，10个起售");
}

TEST_F(RechargeFormTest, AnEmptyAccountIsSentAsItIs)
{
    openPage();
    enterQuantity("20");
    settle("is_first_pay");
    EXPECT_EQ(service.lastRequest("is_first_pay")->param("plat_username"), "");
}
