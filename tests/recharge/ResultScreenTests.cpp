// The payment result screens, presented as the page presents them, against
// the local test service.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "recharge/FailPayVC.h"
#include "recharge/SuccPayVC.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"

#include "PopupFixture.h"

using namespace popuptests;

namespace {

// Fixture that shows each result screen the way the payment page does: as the root of a new
// BaseNavVC presented over a plain screen. Leaving a result screen should therefore dismiss that
// whole navigation controller and leave `root` on top, which the tests check.
class ResultScreenTest : public PopupScreenTest {
protected:
    // The plain screen of the current round. Each call to present replaces it, and the tests
    // compare ui.topViewController() against it to see that a result screen is gone.
    std::shared_ptr<kit::ViewController> root;

    // The screen with `code` as the root of a new BaseNavVC, presented over
    // a plain screen, not animated.
    template <class VC>
    std::shared_ptr<VC> present(const std::string& code)
    {
        // Take down what an earlier round presented before a new root comes.
        if (root && root->presentedViewController()) {
            // Without animation, and pumped, so the earlier round's presentation is fully gone
            // before the next round's root is shown.
            root->dismiss(false);
            ui.pump();
        }
        root = ui.show(std::make_shared<kit::ViewController>());
        auto vc = std::make_shared<VC>();
        // The code is set before presenting, so it is in place when the screen first appears. The
        // success tests see it both in the order label and as the orderid of the orderinfo
        // request.
        vc->setCode(code);
        root->present(std::make_shared<BaseNavVC>(vc), false);
        // Runs the presentation and the first layout, so the caller can read titles, labels and
        // frames at once.
        ui.pump();
        return vc;
    }
    std::shared_ptr<kit::Label> labelShowing(const std::string& text)
    {
        // Null when no view shows `text`, or when the view found is not a kit::Label, because
        // dynamic_pointer_cast yields null on a mismatch.
        return std::dynamic_pointer_cast<kit::Label>(ui.byText(text));
    }
    static kit::ViewPtr backItem(const std::shared_ptr<kit::ViewController>& vc)
    {
        auto item = vc->navigationItem()->leftBarButtonItem();
        // Null when the screen sets no left item. The back "button" tapped in the tests is this
        // item's custom view.
        return item ? item->customView() : nullptr;
    }
};

// ---- success ----------------------------------------------------------------------

TEST_F(ResultScreenTest, SuccessScreenAsksForTheOrderAndShowsThePointsEarned)
{
    // `total` is raw JSON spliced into {"total":...}: the number 5, the string "12" and the number
    // 2.5. Each must give the same sentence with the value as written, e.g. {"total":2.5} gives
    // "恭喜你，获得了2.5积分".
    const struct {
        const char* total;
        std::string shown;
    } cases[] = {{"5", "恭喜你，获得了5积分"}, {R"("12")", "恭喜你，获得了12积分"}, {"2.5", "恭喜你，获得了2.5积分"}};
    // These two values come back below as the username and token parameters of the request.
    signIn("13800000000", "tok-1");
    // Running count of orderinfo exchanges, handed to settle after each increment: 1, 2 and 3 over
    // the three rounds.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Held, so the label can be seen empty while the request is still unanswered. It only
        // fills after release and settle.
        service.on("orderinfo", Reply::ok(std::string(R"({"total":)") + c.total + "}").held());
        auto vc = present<SuccPayVC>("N20240101");
        EXPECT_EQ(vc->title(), "充值状态");
        EXPECT_EQ(vc->pointLab()->text(), "");
        service.release("orderinfo");
        settle("orderinfo", ++sent);
        EXPECT_EQ(vc->pointLab()->text(), c.shown);
        EXPECT_TRUE(ui.showsText(c.shown)) << ui.textsDump();
    }
    // The third round's request. Every round uses the same code, so its parameters stand for all
    // of them.
    auto req = service.lastRequest("orderinfo");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->param("orderid"), "N20240101");
    EXPECT_EQ(req->param("username"), "13800000000");
    EXPECT_EQ(req->param("token"), "tok-1");
    EXPECT_TRUE(service.protocolErrors().empty());

    auto headline = labelShowing("充值成功");
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->textColor.hex(), 0xffb23cu);
    // Centred on a 110-wide block and shifted 35 right. On a 375-point screen that is x = 265 / 2
    // + 35 = 167.5.
    EXPECT_TRUE(sameRect(headline->frame(), kit::Rect((screenW() - 110) / 2 + 35, 35, 80, 20)));
    auto order = labelShowing("订  单  号：N20240101");
    ASSERT_TRUE(order);
    // Index 9 falls inside the order number: the prefix "订  单  号：" takes indices 0–7, so the
    // number starts at 8.
    EXPECT_EQ(colourAt(*order, 9).hex(), 0x000000u);
    EXPECT_TRUE(sameRect(order->frame(), kit::Rect(20, 100.5, screenW() - 40, 55)));
    auto status = labelShowing("支付状态：已支付");
    ASSERT_TRUE(status);
    EXPECT_EQ(colourAt(*status, 4).hex(), 0x000000u);
    // "支付状态：" takes indices 0–4, so indices 5–7 are the three status characters in the lighter
    // grey.
    for (std::size_t i = 5; i < 8; ++i)
        EXPECT_EQ(colourAt(*status, i).hex(), 0x666666u);
    EXPECT_TRUE(sameRect(status->frame(), kit::Rect(20, 156, screenW() - 40, 55)));
    EXPECT_TRUE(sameRect(ui.byText("返回")->frame(), kit::Rect((screenW() - 100) / 2, 284, 100, 40)));
}

// Only a "fail" answer whose data is null shows its msg as a toast. A fail with other data, and an
// ok answer without a usable total, show nothing. In every case the points label stays empty, the
// screen stays on top and no re-login is sent.
TEST_F(ResultScreenTest, RefusedOrderInfoShowsItsMessageOnlyForEmptyData)
{
    const struct {
        const char* what;
        Reply reply;
        std::vector<std::string> toasts;
    } cases[] = {
        {"null data", Reply::answer("fail", "订单不存在"), {"订单不存在"}},
        {"other data", Reply::answer("fail", "订单不存在", R"({"x":1})"), {}},
        {"ok without total", Reply::ok(R"({"x":1})"), {}},
        {"ok with null data", Reply::ok("null"), {}},
    };
    signIn();
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset each round, so the toasts compared below belong to this round alone.
        ToolClass::resetShown();
        service.on("orderinfo", c.reply);
        auto vc = present<SuccPayVC>("N1");
        settle("orderinfo", ++sent);
        EXPECT_EQ(vc->pointLab()->text(), "");
        EXPECT_EQ(ui.toastsShown(), c.toasts);
        EXPECT_EQ(ui.topViewController()->className(), "SuccPayVC");
        EXPECT_EQ(service.count("login_by_auth"), 0u);
    }
}

// A "fail" answer whose data is the string "no_login" starts login_by_auth. If that succeeds,
// orderinfo is not asked again (its count stays 1) and nothing shows. If it fails, LoginVC comes
// up and the toast is the order answer's msg, not the re-login's.
TEST_F(ResultScreenTest, ExpiredSignInRenewsSilentlyOrAsksForSignInOverTheScreen)
{
    signIn();
    service.on("orderinfo", Reply::answer("fail", "登录已过期", R"("no_login")"));

    // The re-login succeeds: nothing more is asked or shown.
    service.on("login_by_auth",
               Reply::ok(R"({"username":"13800000000","auth":"a2","token":"tok-2","gold":"1","intergral":"2"})"));
    auto vc = present<SuccPayVC>("N1");
    settle("orderinfo");
    EXPECT_EQ(service.count("login_by_auth"), 1u);
    EXPECT_EQ(service.count("orderinfo"), 1u);
    EXPECT_EQ(vc->pointLab()->text(), "");
    EXPECT_EQ(ui.topViewController()->className(), "SuccPayVC");
    EXPECT_TRUE(ui.toastsShown().empty());

    // The re-login fails: the sign-in screen comes over the success screen
    // with the message of the order answer.
    service.on("login_by_auth", Reply::answer("fail", "the re-login's own msg"));
    vc = present<SuccPayVC>("N2");
    // The second orderinfo request of the test; advancing one second afterwards lets the sign-in
    // screen's presentation finish.
    settle("orderinfo", 2);
    ui.advance(1);
    EXPECT_EQ(ui.topViewController()->className(), "LoginVC");
    // The sign-in screen is presented by the navigation controller holding the success screen, so
    // it sits over it rather than replacing it.
    EXPECT_EQ(vc->navigationController()->presentedViewController(), ui.presentedViewController());
    EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{"登录已过期"});
    EXPECT_EQ(vc->pointLab()->text(), "");
}

TEST_F(ResultScreenTest, SuccessScreenIsLeftByReturnOrByTheBackItem)
{
    signIn();
    service.on("orderinfo", Reply::ok(R"({"total":5})"));
    for (bool viaItem : {false, true}) {
        SCOPED_TRACE(viaItem ? "back item" : "返回");
        auto vc = present<SuccPayVC>("N1");
        // The back-item round runs second, so by then two orderinfo exchanges have happened.
        settle("orderinfo", viaItem ? 2 : 1);
        ASSERT_TRUE(viaItem ? ui.tap(backItem(vc)) : ui.tap("返回"));
        ui.advance(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(ui.topViewController(), root);
        // Neither exit sets controller data, unlike "返回首页" on the failure screen, which leaves
        // {"flag":"1"}.
        EXPECT_FALSE(TempData::getcontrollerdata().is_object());
    }
}

TEST_F(ResultScreenTest, RenderedSuccessScreen)
{
    signIn();
    service.on("orderinfo", Reply::ok(R"({"total":5})"));
    present<SuccPayVC>("N20240101");
    settle("orderinfo");
    ui.advance(1);
    keepShot(ui, "success-screen");
    // The red "返回" left of its title, the white panel, the grey page below it.
    EXPECT_TRUE(near(ui.pixel({(screenW() - 100) / 2 + 8, 304}), kit::Color::fromHex(0xff5151)));
    EXPECT_TRUE(near(ui.pixel({5, 64 + 150}), kit::Color::white()));
    // Ten points above the button's top, on the page below the white panel.
    EXPECT_TRUE(near(ui.pixel({5, 274}), kit::Color::fromHex(0xeeeeee)));
}

// ---- failure ------------------------------------------------------------------------

TEST_F(ResultScreenTest, FailureScreenShowsOnlyTheOrderNumberInTheDarkerGrey)
{
    // Codes of length 1, 9 and 25. The label keeps its frame and colours whatever the code's
    // length.
    for (const std::string code : {"7", "N20240101", "2024010112345678901234567"}) {
        SCOPED_TRACE(code);
        auto vc = present<FailPayVC>(code);
        EXPECT_EQ(vc->title(), "充值状态");
        EXPECT_EQ(labelShowing("充值失败")->textColor.hex(), 0x999999u);
        auto order = labelShowing("订  单  号：" + code);
        ASSERT_TRUE(order) << ui.textsDump();
        EXPECT_TRUE(sameRect(order->frame(), kit::Rect(20, 90.5, screenW() - 40, 55)));
        // Indices 0–7 are the "订  单  号：" prefix. The code itself starts at 8 and has its own
        // colour.
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(colourAt(*order, i).hex(), 0x999999u) << i;
        for (std::size_t i = 8; i < 8 + code.size(); ++i)
            EXPECT_EQ(colourAt(*order, i).hex(), 0x666666u) << i;
        auto status = labelShowing("支付状态：未支付");
        ASSERT_TRUE(status);
        EXPECT_EQ(colourAt(*status, 0).hex(), 0x000000u);
        for (std::size_t i = 5; i < 8; ++i)
            EXPECT_EQ(colourAt(*status, i).hex(), 0xff5151u);
        // Two equal buttons with 30-point margins and a 20-point gap: 30 + bw + 20 + bw + 30 =
        // screenW. On a 375-point screen bw = 147.5 and the second button starts at 197.5.
        const double bw = (screenW() - 80) / 2;
        EXPECT_TRUE(sameRect(ui.byText("继续充值")->frame(), kit::Rect(30, 284, bw, 40)));
        EXPECT_TRUE(sameRect(ui.byText("返回首页")->frame(), kit::Rect(bw + 50, 284, bw, 40)));
        keepShot(ui, "failure-screen");
    }
    // The failure screen sends no request at all.
    EXPECT_EQ(service.count(), 0u);
}

TEST_F(ResultScreenTest, FailureScreenButtonsTryAgainOrGoBackToTheStartOfTheTab)
{
    const struct {
        const char* what;
        bool flag;
    } cases[] = {{"继续充值", false}, {"back item", false}, {"返回首页", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each round, so the flag left by "返回首页" cannot carry into a later round.
        TempData::setcontrollerdata(nullptr);
        auto vc = present<FailPayVC>("N1");
        ASSERT_TRUE(std::string(c.what) == "back item" ? ui.tap(backItem(vc)) : ui.tap(c.what));
        ui.advance(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(ui.topViewController(), root);
        if (c.flag)
            EXPECT_EQ(TempData::getcontrollerdata(), nlohmann::json({{"flag", "1"}}));
        else
            EXPECT_TRUE(TempData::getcontrollerdata().is_null());
    }
}

}  // namespace
