// The registration screen: its form, the agreement gate, the terms page,
// and the answers (sign-in on success, the service's message otherwise).
#include "MineFixture.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationItem.h"
#include "usercentre/RegisterVC.h"

using namespace minetests;

// Fixture for the registration screen, pushed over a plain root as in the other user-centre tests.
class RegisterTest : public UserCentreTest {
protected:
    std::shared_ptr<RegisterVC> open()
    {
        auto vc = push(std::make_shared<RegisterVC>());
        // One pump lets the layout run before frames and images are checked.
        ui.pump();
        return vc;
    }
    void fill(const std::shared_ptr<RegisterVC>& vc, const std::string& phone, const std::string& password)
    {
        ui.replaceText(vc->accTextField, phone);
        ui.replaceText(vc->psdTextField, password);
        ui.dismissKeyboard();
    }
};

TEST_F(RegisterTest, TheFormHidesThePasswordAndTheButtonWaitsForTheAgreement)
{
    auto vc = open();
    EXPECT_EQ(vc->navigationItem()->title(), "用户注册");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(vc->accTextField->placeholder, "请输入11位大陆手机号码");
    EXPECT_EQ(vc->accTextField->keyboardType, kit::KeyboardType::NumberPad);
    EXPECT_FALSE(vc->accTextField->secureTextEntry);
    EXPECT_TRUE(vc->psdTextField->secureTextEntry);
    EXPECT_TRUE(sameRect(vc->psdTextField->frame(), kit::Rect(95, 60.5, 200, 30)));
    EXPECT_TRUE(sameRect(vc->registerBtn->frame(), kit::Rect(30, 150, screenW() - 60, 40)));
    // The agreement starts ticked, so a fresh form can register at once.
    EXPECT_TRUE(vc->selected);
    EXPECT_EQ(vc->agreeBtn->currentBackgroundImage()->name(), "qv_mine_check");

    fill(vc, "13700001111", "secret1");
    // The typed password is absent even from the accessible text, not only from what is drawn.
    EXPECT_EQ(vc->psdTextField->accessibleText().find("secret1"), std::string::npos);
    shot("register");
    // Samples a pixel 4 points in and halfway down the 40-high button to check its fill colour.
    EXPECT_TRUE(sameColor(ui.pixel(vc->registerBtn->convertRectTo(kit::Rect(4, 20, 1, 1), nullptr).origin), 0xff5151));

    // Unticked: "注册" is dimmed and takes no tap.
    ASSERT_TRUE(ui.tap(vc->agreeBtn));
    EXPECT_FALSE(vc->selected);
    EXPECT_EQ(vc->agreeBtn->currentBackgroundImage()->name(), "qv_mine_uncheck");
    EXPECT_EQ(vc->registerBtn->alpha, 0.4);
    // Tapping by coordinates goes through hit testing, so a button that takes no tap really sends
    // nothing.
    ui.tapAt(vc->registerBtn->convertRectTo(vc->registerBtn->bounds(), nullptr).center());
    ui.pump();
    EXPECT_EQ(service.count("register"), 0u);

    // Ticked again, it sends the number and the password twice.
    ASSERT_TRUE(ui.tap(vc->agreeBtn));
    EXPECT_EQ(vc->registerBtn->alpha, 1.0);
    ASSERT_TRUE(ui.tap(vc->registerBtn));
    settle("register");
    auto request = service.lastRequest("register");
    ASSERT_TRUE(request);
    // The password goes out twice, once as password and once as repassword, because the form has
    // only one password entry.
    EXPECT_EQ(request->param("username"), "13700001111");
    EXPECT_EQ(request->param("password"), "secret1");
    EXPECT_EQ(request->param("repassword"), "secret1");
}

TEST_F(RegisterTest, ARefusalShowsTheServiceMessageAndKeepsTheForm)
{
    service.on("register", Reply::answer("fail", "请输入正确的手机号"));
    auto vc = open();
    // Empty fields go out as they are.
    ASSERT_TRUE(ui.tap(vc->registerBtn));
    settle("register");
    EXPECT_EQ(service.lastRequest("register")->param("username"), "");
    EXPECT_EQ(ui.lastToast(), "请输入正确的手机号");
    fill(vc, "123", "pw");
    ASSERT_TRUE(ui.tap(vc->registerBtn));
    // The second submission is awaited. The form keeps its text, stays on top, and nobody is
    // signed in.
    settle("register", 2);
    EXPECT_EQ(vc->accTextField->text(), "123");
    EXPECT_EQ(ui.topScreen(), vc);
    EXPECT_EQ(TempData::getuserdata(), nullptr);
}

TEST_F(RegisterTest, ARegistrationSignsTheNewUserInAndClosesTheScreen)
{
    // The success data carries the credentials that must end up in memory and in the stored row.
    service.on("register", Reply::ok(R"({"username":"13700001111","auth":"a-9","token":"t-9","gold":"0","intergral":"50","tgid":0,"uid":20001})"));
    auto vc = open();
    fill(vc, "13700001111", "secret1");
    ASSERT_TRUE(ui.tap(vc->registerBtn));
    settle("register");
    ui.advance(0.5);
    EXPECT_EQ(ui.lastToast(), "注册成功，已登录");
    auto user = TempData::getuserdata();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->token, "t-9");
    // A registration signs in with auto sign-in on, both in memory and in the single stored row.
    EXPECT_EQ(user->autologin, 1);
    const auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("username"), "13700001111");
    EXPECT_EQ(rows[0].stringForColumn("auth"), "a-9");
    EXPECT_EQ(rows[0].intForColumn("autologin"), 1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(RegisterTest, PresentedWithFlagOneItsBackButtonDismissesItAndSoDoesSuccess)
{
    service.on("register", Reply::ok(R"({"username":"13700001111","auth":"a-9","token":"t-9"})"));
    // The two passes close the presented screen in two ways: its left bar button first, then a
    // successful registration.
    for (bool registerFirst : {false, true}) {
        // A fresh root each pass ensures nothing presented in the first pass remains for the
        // second.
        auto root = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(root);
        auto vc = std::make_shared<RegisterVC>();
        vc->setFlag("1");
        root->present(std::make_shared<BaseNavVC>(vc), false);
        ui.advance(0.5);
        auto left = vc->navigationItem()->leftBarButtonItem();
        ASSERT_NE(left, nullptr);
        // With the flag "1" the left item must be a custom view 50 by 44 rather than the screen's
        // own back button.
        ASSERT_NE(left->customView(), vc->backButton());
        EXPECT_TRUE(sameRect(left->customView()->bounds(), kit::Rect(0, 0, 50, 44)));
        if (registerFirst) {
            fill(vc, "13700001111", "secret1");
            ASSERT_TRUE(ui.tap(vc->registerBtn));
            settle("register");
        } else {
            ASSERT_TRUE(ui.tap(left->customView()));
        }
        ui.advance(0.5);
        // Either path leaves nothing presented over the root.
        EXPECT_EQ(ui.presentedViewController(), nullptr);
    }
}

TEST_F(RegisterTest, TheTermsOpenOverTheForm)
{
    auto vc = open();
    // Tapping the terms link pushes the terms screen onto the same stack, directly above the form.
    ASSERT_TRUE(ui.tap("《Vexo手游服务条款》"));
    ui.advance(0.5);
    EXPECT_EQ(ui.navigationClassNames(), (std::vector<std::string>{"BaseVC", "RegisterVC", "ServiceClauseVC"}));
}
