// Password recovery (its code button, its own countdown, the answers) and
// password change (hidden entries, the repeated entry, sign-out on success,
// the expired sign-in).
#include "MineFixture.h"
#include "kit/ui/NavigationItem.h"
#include "shell/LoginVC.h"
#include "usercentre/ChangePSDVC.h"
#include "usercentre/GetBackPSDVC.h"

using namespace minetests;

// Fixture for the recovery screen. Each test opens it with an account number already typed, so a
// code request has a username to send.
class GetBackTest : public UserCentreTest {
protected:
    std::shared_ptr<GetBackPSDVC> open()
    {
        // The screen is pushed over a plain root and given half a second to appear. The keyboard
        // is then dismissed so it cannot cover the code button before any tap lands.
        auto vc = push(std::make_shared<GetBackPSDVC>());
        ui.replaceText(vc->accTextField, "13812345678");
        ui.dismissKeyboard();
        return vc;
    }
    // Taps the code button as a finger would; whether the service was asked.
    bool askCode(const std::shared_ptr<GetBackPSDVC>& vc)
    {
        // Counting before and after the tap keeps the result independent of requests made earlier
        // in the same test.
        const std::size_t before = service.count("get_code_by_name");
        // Taps the button's centre in window coordinates instead of calling its action. A disabled
        // or non-interactive button therefore really swallows the tap.
        ui.tapAt(vc->codeBtn->convertRectTo(vc->codeBtn->bounds(), nullptr).center());
        settle();
        return service.count("get_code_by_name") > before;
    }
};

TEST_F(GetBackTest, TheCodeButtonCountsDownFiftyNineSecondsAndTakesNoTapMeanwhile)
{
    // The held reply keeps the request open until it is released. That is what lets the test tap a
    // second time while the first request is still pending.
    service.on("get_code_by_name", Reply::ok().held());
    auto vc = open();
    EXPECT_EQ(vc->navigationItem()->title(), "找回密码");
    EXPECT_TRUE(vc->codeTextField->secureTextEntry);
    EXPECT_TRUE(vc->psdTextField->secureTextEntry);
    // The frame follows the screen width: on a 375-wide screen the button must sit at x 275, 80
    // wide and 20 high.
    EXPECT_TRUE(sameRect(vc->codeBtn->frame(), kit::Rect(screenW() - 100, 65.5, 80, 20)));

    // While the request is on its way a second tap asks nothing.
    ui.tapAt(vc->codeBtn->convertRectTo(vc->codeBtn->bounds(), nullptr).center());
    // Pumps until the service has seen exactly one request, so the pending check below runs while
    // the answer is still held.
    ui.pumpUntil([&] { return service.count("get_code_by_name") == 1; });
    EXPECT_TRUE(vc->isCodeRequestPending());
    ui.tapAt(vc->codeBtn->convertRectTo(vc->codeBtn->bounds(), nullptr).center());
    // Releasing the held reply lets the success path start the countdown. The second tap must
    // already have been ignored, hence a count of one.
    service.release("get_code_by_name");
    settle();
    EXPECT_EQ(service.count("get_code_by_name"), 1u);
    EXPECT_EQ(service.lastRequest("get_code_by_name")->param("username"), "13812345678");
    EXPECT_EQ(ui.lastToast(), "短信已发送，请注意查收!");
    EXPECT_TRUE(vc->isCountingDown());
    EXPECT_FALSE(askCode(vc));

    // After one simulated second the title reads 59, so the countdown steps once per second from a
    // full value.
    ui.advance(1);
    EXPECT_EQ(vc->codeBtn->currentTitle(), "59秒");
    EXPECT_EQ(vc->codeBtn->alpha, 0.4);
    EXPECT_FALSE(vc->codeBtn->isEnabled());
    shot("password-recovery");
    // At 1 + 57 = 58 seconds the title reads 2. One more second restores the original title
    // instead of showing 1, so the button is ready again at 59 seconds.
    ui.advance(57);
    EXPECT_EQ(vc->codeBtn->currentTitle(), "2秒");
    EXPECT_FALSE(askCode(vc));
    ui.advance(1);
    EXPECT_EQ(vc->codeBtn->currentTitle(), "获取验证码");
    EXPECT_EQ(vc->codeBtn->alpha, 1.0);
    EXPECT_TRUE(vc->codeBtn->isEnabled());
    EXPECT_FALSE(vc->isCountingDown());
    EXPECT_TRUE(askCode(vc));
}

TEST_F(GetBackTest, AFailedCodeRequestLeavesTheButtonReady)
{
    // Three kinds of failure are tried: a refusal carrying a message, an HTTP 500 status, and a
    // dropped connection.
    const std::vector<Reply> failures = {Reply::answer("fail", "该手机号还没有注册"), Reply::statusCode(500),
                                         Reply::dropped()};
    auto vc = open();
    for (const Reply& reply : failures) {
        service.on("get_code_by_name", reply);
        // Each pass must reach the service again, which proves the previous failure left the
        // button enabled and idle.
        EXPECT_TRUE(askCode(vc));
        EXPECT_FALSE(vc->isCountingDown());
        EXPECT_FALSE(vc->isCodeRequestPending());
        EXPECT_TRUE(vc->codeBtn->userInteractionEnabled);
        EXPECT_EQ(vc->codeBtn->currentTitle(), "获取验证码");
    }
    // Of the three failures, only the refusal carries a message, and it is the first reply served.
    EXPECT_EQ(ui.toastsShown().front(), "该手机号还没有注册");
}

TEST_F(GetBackTest, TheCountdownEndsWithItsScreenAndAnotherScreenStartsAfresh)
{
    auto first = open();
    ASSERT_TRUE(askCode(first));
    ui.advance(5);
    ASSERT_EQ(first->codeBtn->currentTitle(), "55秒");
    // Weak pointers let the test see whether the screen and its timer are freed once the screen
    // leaves the stack.
    std::weak_ptr<GetBackPSDVC> gone = first;
    std::weak_ptr<kit::Timer> timer = first->_timer;
    // The test's own strong reference is dropped first; otherwise the screen could never expire.
    first.reset();
    nav->pop(false);
    // One simulated second gives any still-scheduled timer a chance to fire before the expiry
    // checks.
    ui.advance(1);
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(timer.expired());

    auto second = std::make_shared<GetBackPSDVC>();
    nav->push(second, false);
    ui.advance(0.5);
    // A new screen starts from the full countdown constant, not from the 55 the previous screen
    // had reached.
    EXPECT_EQ(second->countdown(), GetBackPSDVC::kCountdownSeconds);
    EXPECT_EQ(second->codeBtn->currentTitle(), "获取验证码");
    ui.replaceText(second->accTextField, "13812345678");
    ASSERT_TRUE(askCode(second));
    ui.advance(1);
    EXPECT_EQ(second->codeBtn->currentTitle(), "59秒");
}

TEST_F(GetBackTest, ARecoverySignsOutAndClosesARefusalShowsTheMessage)
{
    signIn();
    // The queued replies answer the first and second submissions in order: a refusal, then
    // success.
    service.on("get_pwd", {Reply::answer("fail", "验证码错误或已失效"), Reply::ok()});
    auto vc = open();
    ui.replaceText(vc->codeTextField, "123456");
    ui.replaceText(vc->psdTextField, "newpass1");
    ui.dismissKeyboard();
    ASSERT_TRUE(ui.tap("确认"));
    settle("get_pwd");
    auto request = service.lastRequest("get_pwd");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("username"), "13812345678");
    EXPECT_EQ(request->param("code"), "123456");
    EXPECT_EQ(request->param("newpwd"), "newpass1");
    EXPECT_EQ(ui.lastToast(), "验证码错误或已失效");
    // After the refusal the screen stays on top, the typed password is kept, and the signed-in
    // user survives.
    EXPECT_EQ(ui.topScreen(), vc);
    EXPECT_EQ(vc->psdTextField->text(), "newpass1");
    EXPECT_NE(TempData::getuserdata(), nullptr);

    ASSERT_TRUE(ui.tap("确认"));
    // Waits for the second request of this name, which receives the success reply.
    settle("get_pwd", 2);
    ui.advance(0.5);
    EXPECT_EQ(ui.lastToast(), "密码已找回，请重新登录！");
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    // Recovery clears the in-memory user but leaves the stored auto sign-in flag at 1.
    EXPECT_EQ(userRows().at(0).intForColumn("autologin"), 1) << "the stored row is not touched";
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Fixture for the change screen. It needs a signed-in user because the request carries that user's
// name and token.
class ChangePasswordTest : public UserCentreTest {
protected:
    // The screen two deep, so that going back to the root shows.
    std::shared_ptr<ChangePSDVC> open()
    {
        signIn();
        // The plain screen in between makes the stack three deep. A return to the root is then
        // distinguishable from a single pop.
        push(std::make_shared<BaseVC>());
        auto vc = std::make_shared<ChangePSDVC>();
        nav->push(vc, false);
        ui.advance(0.5);
        return vc;
    }
    void fill(const std::shared_ptr<ChangePSDVC>& vc, const std::string& current, const std::string& fresh,
              const std::string& again)
    {
        ui.replaceText(vc->curTextField, current);
        ui.replaceText(vc->newTextField, fresh);
        ui.replaceText(vc->rnewTextField, again);
        ui.dismissKeyboard();
    }
};

TEST_F(ChangePasswordTest, NoEntryShowsWhatIsTypedAndDifferingNewEntriesSendNothing)
{
    auto vc = open();
    EXPECT_EQ(vc->navigationItem()->title(), "修改密码");
    for (const auto& field : {vc->curTextField, vc->newTextField, vc->rnewTextField})
        EXPECT_TRUE(field->secureTextEntry) << field->placeholder;
    fill(vc, "oldpass1", "newpass1", "newpass2");
    // No view exposes the typed current password as readable text.
    EXPECT_EQ(ui.byTextContaining("oldpass1"), nullptr);
    shot("password-change");
    ASSERT_TRUE(ui.tap("提交"));
    ui.pump();
    // The mismatch is caught on the device: a toast appears and no request is sent.
    EXPECT_EQ(ui.lastToast(), "两次输入的新密码不一致");
    EXPECT_EQ(service.count("modify_pwd"), 0u);
}

TEST_F(ChangePasswordTest, AChangeSignsOutForTheNextStartAndGoesBackToTheRoot)
{
    auto vc = open();
    fill(vc, "oldpass1", "newpass1", "newpass1");
    ASSERT_TRUE(ui.tap("提交"));
    settle("modify_pwd");
    ui.advance(0.5);
    auto request = service.lastRequest("modify_pwd");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("username"), kPhone);
    EXPECT_EQ(request->param("token"), "tok-1");
    EXPECT_EQ(request->param("oldpwd"), "oldpass1");
    EXPECT_EQ(request->param("newpwd"), "newpass1");
    EXPECT_EQ(request->param("renewpwd"), "newpass1");
    EXPECT_EQ(ui.lastToast(), "密码修改成功，请重新登录！");
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    // Unlike recovery, a change sets the stored auto sign-in flag to 0, so the next start does not
    // sign in on its own.
    EXPECT_EQ(userRows().at(0).intForColumn("autologin"), 0);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ChangePasswordTest, AnExpiredSignInPresentsTheBareSignInScreenAtOnce)
{
    // Each case pairs a refusal with whether it must present sign-in. Only data that is the bare
    // string "no_login" counts, not an object holding that key.
    struct Case {
        Reply reply;
        bool asksSignIn;
    } cases[] = {{Reply::answer("fail", "登录已过期，请重新登录", "\"no_login\""), true},
                 {Reply::answer("fail", "原密码错误"), false},
                 {Reply::answer("fail", "登录已过期", R"({"no_login":1})"), false}};
    for (const Case& c : cases) {
        service.on("modify_pwd", c.reply);
        // Each pass signs in and pushes a fresh screen, so every case starts from the same state.
        auto vc = open();
        fill(vc, "oldpass1", "newpass1", "newpass1");
        ASSERT_TRUE(ui.tap("提交"));
        settle();
        ui.advance(0.5);
        auto presented = ui.presentedViewController();
        if (c.asksSignIn) {
            EXPECT_NE(std::dynamic_pointer_cast<LoginVC>(presented), nullptr)
                << (presented ? presented->className() : "nothing");
            EXPECT_EQ(ui.lastToast(), "登录已过期，请重新登录");
        } else {
            EXPECT_EQ(presented, nullptr);
        }
        // In every case no automatic re-login is attempted, the user stays in memory, and the
        // change screen stays on top of the stack.
        EXPECT_EQ(service.count("login_by_auth"), 0u);
        EXPECT_NE(TempData::getuserdata(), nullptr);
        EXPECT_EQ(nav->topViewController(), vc);
        // Dismissing here keeps a presented sign-in screen from leaking into the next case.
        if (presented)
            presented->dismiss(false);
        ui.advance(0.5);
    }
    // Each of the three refusals shows exactly one toast.
    EXPECT_EQ(ui.toastsShown().size(), 3u);
}
