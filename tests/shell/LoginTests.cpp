// The sign-in screen, the silent re-login, the balance refresh and the
// expired-sign-in rule, against the local test service.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "service/DBHelper.h"
#include "service/HTTP.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "shell/CodeView.h"
#include "shell/LoginVC.h"
#include "shell/UserHelper.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace {

// The three colours the code label is compared against: kRed for the idle title, kGrey for the
// countdown text, and kBlue for the span over the seconds. The tests compare them only by equality
// with the label's attributes, plus one pixel read of kRed's hex.
const kit::Color kRed = kit::Color::fromHex(0xFF5151);
const kit::Color kGrey = kit::Color::fromHex(0x999999);
const kit::Color kBlue = kit::Color::fromHex(0x77A7FF);

// Builds the "data" object of a sign-in answer as JSON text. `extra` is spliced in just before the
// closing brace, so it must start with a comma, as in R"(,"is_special":"1")". Phone and token are
// pasted in unescaped, so they must hold no quote. auth is always "auth-" + phone, the same value
// signedIn stores.
std::string userJson(const std::string& phone, const std::string& token, const std::string& extra = "")
{
    return R"({"username":")" + phone + R"(","auth":"auth-)" + phone + R"(","token":")" + token +
           R"(","gold":"5","intergral":"6","tgid":0,"uid":11)" + extra + "}";
}

// Makes a user current the way the app keeps one: a stored row with autologin 1, then TempData
// pointing at the same object. The returned pointer lets tests check, by identity, whether
// TempData still holds this object. gold "1" is the baseline that the balance-refresh tests expect
// to survive failed or late answers.
std::shared_ptr<UserModel> signedIn(const std::string& phone, const std::string& token = "tok")
{
    auto u = std::make_shared<UserModel>();
    u->username = phone;
    u->auth = "auth-" + phone;
    u->token = token;
    u->gold = "1";
    u->intergral = "2";
    u->autologin = 1;
    DBHelper db;
    db.inittables();
    db.loginWithUsername(phone, *u);
    TempData::setuserdata(u);
    return u;
}

// Writes what the screen shows to $VEXO_KEEP_SHOTS/<name>.png when that is set.
void keepShot(ScreenDriver& ui, const std::string& name)
{
    // Does nothing when the variable is unset, so shots cost nothing in ordinary runs.
    if (const char* dir = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(dir) + "/" + name + ".png");
}

// Counts the two delegate callbacks. It also snapshots TempData at the moment loginSuccess runs,
// so a test can prove the new user was already current before the delegate was told.
struct RecordingDelegate : LoginVCDelegate {
    int successes = 0, failures = 0;
    std::shared_ptr<UserModel> userAtSuccess;
    void loginSuccess() override
    {
        ++successes;
        userAtSuccess = TempData::getuserdata();
    }
    void loginFail() override { ++failures; }
};

// Each test starts with no current user and no controller data, and requests go to the local
// TestService. The fixture owns that service and the root screen that sign-in screens are
// presented from.
class ShellTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // Static state left by an earlier test would otherwise leak in, for instance a current
        // user making reLogin1 send a request.
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
        kit::Settings::set("service_url", service.url());
        // A short timeout lets dropped replies end as failures within the 5-second pumpUntil
        // limits the tests use; TearDown puts back 40.
        HTTP::setTimeout(5);
        DBHelper db;
        // Makes sure the user table exists before any test reads userRows or stores a user.
        db.inittables();
    }
    void TearDown() override
    {
        // Any request the service could not make sense of is recorded by it and fails the test
        // here, with the recorded errors printed.
        EXPECT_TRUE(service.protocolErrors().empty()) << ::testing::PrintToString(service.protocolErrors());
        // Requests still in flight end before the service stops.
        kit::HttpClient::shared().cancelAll();
        // Cleared again after the cancel, so the next test, even in the same process, starts
        // signed out.
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
        HTTP::setTimeout(40);
    }

    // A plain screen at the root of a navigation stack, which presents the
    // sign-in screen as the screens of the app do.
    std::shared_ptr<LoginVC> presentLogin(std::weak_ptr<LoginVCDelegate> delegate = {}, const std::string& flag = {})
    {
        // Presenting through UserHelper runs the same path the app uses. advance(1) lets the
        // presentation finish before the screen is handed back.
        showRoot();
        auto login = UserHelper::presentLogin(root, std::move(delegate), flag);
        ui.advance(1);
        return login;
    }

    // A plain screen at the root of a navigation stack, nothing over it.
    void showRoot()
    {
        // Kept in the fixture so tests can present from it and check it is on top again once a
        // sign-in screen closes.
        root = std::make_shared<BaseVC>();
        ui.show(std::make_shared<BaseNavVC>(root));
    }
    // A fresh DBHelper for each read, so the rows reflect what is stored at that moment.
    DBHelper::Rows userRows()
    {
        DBHelper db;
        return db.getUser();
    }
    // Checks by class name rather than by pointer, so it also works for sign-in screens presented
    // by handleNoLogin, which the test holds no pointer to.
    bool loginShown() { return ui.topViewController() && ui.topViewController()->className() == "LoginVC"; }

    TestService service;
    std::shared_ptr<BaseVC> root;
};

// ---- the screen ----------------------------------------------------------------

TEST_F(ShellTest, SignInScreenLooksRight)
{
    auto login = presentLogin();
    ASSERT_TRUE(loginShown());
    // The sign-in screen is wrapped in its own navigation controller, whose bar is hidden.
    EXPECT_EQ(ui.presentedViewController()->className(), "BaseNavVC");
    EXPECT_TRUE(ui.navigationController(login)->isNavigationBarHidden());
    for (const char* text : {"取消", "手机号", "验证码", "请输入手机号", "请输入验证码", "发送验证码", "登录",
                             "登录即为同意《用户协议》", "收不到验证码？"})
        EXPECT_TRUE(ui.showsText(text)) << text << " in " << ui.textsDump();
    EXPECT_EQ(login->getCodeLab()->textColor, kRed);
    EXPECT_EQ(login->codeTextField()->returnKeyType, kit::ReturnKeyType::Go);
    EXPECT_EQ(login->accTextField()->keyboardType, kit::KeyboardType::NumberPad);

    ui.type(login->accTextField(), "13800138000");
    // The keyboard is dismissed so the shot shows the whole layout rather than a keyboard over the
    // button.
    ui.dismissKeyboard();
    const std::string png = ui.home() + "/login.png";
    ASSERT_TRUE(ui.shot(png));
    // The sign-in button is the accent red, the panel over the grey page light.
    const double W = 375, headerBottom = W * 504 / 750;
    // With W = 375 the header ends at 375 * 504 / 750 = 252, so the sampled point (30, 372) lies
    // 120 below it, on the sign-in button.
    EXPECT_EQ(ui.pixel({30, headerBottom + 120}).hex(), 0xFF5151u);
    keepShot(ui, "login");
}

TEST_F(ShellTest, PhoneFieldShowsTheStoredPhoneNumberAfterSignOut)
{
    // A stored row is written, signed out in the database and dropped from TempData. Only the row
    // remains as a source for the prefilled phone field.
    signedIn("13900000009");
    {
        DBHelper db;
        db.logout("13900000009");
    }
    TempData::setuserdata(nullptr);
    auto login = presentLogin();
    EXPECT_EQ(login->accTextField()->text(), "13900000009");
}

// ---- SMS code and countdown -------------------------------------------------------

TEST_F(ShellTest, CodeRequestThenCountdownOnTheScreensClock)
{
    service.on("get_code", Reply::ok());
    auto login = presentLogin();
    // Typed as it is: the request layer escapes it, the service gets it back.
    ui.type(login->accTextField(), "138 0013&8=00");
    ui.tap(login->getCodeBtn());
    // Waits up to 5 seconds of pumping for the code answer to start the countdown; the label names
    // the wait if it times out.
    ui.pumpUntil([&] { return login->isCountingDown(); }, 5, "countdown");
    EXPECT_EQ(service.lastRequest("get_code")->param("username"), "138 0013&8=00");
    EXPECT_EQ(ui.toastsShown().back(), "短信已发送，请注意查收!");

    // The first second still shows the button's title.
    EXPECT_EQ(login->getCodeLab()->text(), "发送验证码");
    EXPECT_FALSE(login->getCodeBtn()->userInteractionEnabled);
    // tryTap does not insist that the tap lands. The count check further down proves it sent
    // nothing.
    ui.tryTap(login->getCodeBtn());
    ui.pump();

    // The countdown starts at 59, so one second later the label shows 58.
    ui.advance(1);
    EXPECT_EQ(login->getCodeLab()->text(), "重新发送（58）");
    EXPECT_EQ(login->getCodeLab()->textColor, kGrey);
    keepShot(ui, "login-countdown");
    ASSERT_TRUE(login->getCodeLab()->attributedText());
    const auto& spans = login->getCodeLab()->attributedText()->spans();
    ASSERT_EQ(spans.size(), 1u);
    // The span covers the two digits of 58, starting after the five characters before them.
    EXPECT_EQ(spans[0].range, (kit::AttributedString::Range{5, 2}));
    EXPECT_EQ(spans[0].attributes.color, kBlue);

    // 1 + 57 = 58 seconds in, the count reads 1 and the span shrinks to a single digit.
    ui.advance(57);
    EXPECT_EQ(login->getCodeLab()->text(), "重新发送（1）");
    EXPECT_EQ(login->getCodeLab()->attributedText()->spans().at(0).range, (kit::AttributedString::Range{5, 1}));
    EXPECT_FALSE(login->getCodeBtn()->userInteractionEnabled);

    // The next tick ends the countdown. Title and colour come back, the button takes taps again,
    // and countdown() is reset to 59 for the next run.
    ui.advance(1);
    EXPECT_EQ(login->getCodeLab()->text(), "发送验证码");
    EXPECT_EQ(login->getCodeLab()->textColor, kRed);
    EXPECT_TRUE(login->getCodeBtn()->userInteractionEnabled);
    EXPECT_FALSE(login->isCountingDown());
    EXPECT_EQ(login->countdown(), 59);
    // Taps during the countdown sent nothing.
    EXPECT_EQ(service.count("get_code"), 1u);

    // Once the countdown is over, a second request goes out and starts a new countdown.
    ui.tap(login->getCodeBtn());
    ui.pumpUntil([&] { return service.count("get_code") == 2 && login->isCountingDown(); }, 5, "second code");
}

TEST_F(ShellTest, CodeButtonTakesNoTapsWhileItsRequestIsPending)
{
    struct Case {
        const char* name;
        Reply reply;
        std::string toast;
    };
    // Held replies stay unanswered until release, so the pending state can be checked. A refusal
    // toasts the service's msg; status 500 and a dropped connection both toast
    // HTTP::kNetworkFailure.
    const std::vector<Case> cases = {
        {"refused", Reply::answer("fail", "手机号格式错误").held(), "手机号格式错误"},
        {"server error", Reply::statusCode(500).held(), HTTP::kNetworkFailure},
        {"dropped", Reply::dropped().held(), HTTP::kNetworkFailure},
    };
    auto login = presentLogin();
    ui.type(login->accTextField(), "13800138000");
    // Each case sends exactly one request, so after n cases the service has counted n. The tryTap
    // during the pending request must add none.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("get_code", c.reply);
        ui.tap(login->getCodeBtn());
        ++sent;
        EXPECT_TRUE(login->isCodeRequestPending());
        EXPECT_FALSE(login->getCodeBtn()->userInteractionEnabled);
        ui.tryTap(login->getCodeBtn());
        service.release("get_code");
        ui.pumpUntil([&] { return !login->isCodeRequestPending(); }, 5, "request end");
        // Whatever the outcome, no countdown and the button works again.
        EXPECT_EQ(service.count("get_code"), sent);
        EXPECT_EQ(ui.toastsShown().back(), c.toast);
        EXPECT_FALSE(login->isCountingDown());
        EXPECT_TRUE(login->getCodeBtn()->userInteractionEnabled);
        EXPECT_EQ(login->getCodeLab()->text(), "发送验证码");
    }
}

TEST_F(ShellTest, CountdownEndsWithItsScreen)
{
    service.on("get_code", Reply::ok());
    // A weak pointer lets the test see whether anything, such as the countdown timer, still holds
    // the screen after it closes.
    std::weak_ptr<LoginVC> first;
    {
        auto login = presentLogin();
        first = login;
        ui.tap(login->getCodeBtn());
        ui.pumpUntil([&] { return login->isCountingDown(); }, 5, "countdown");
        // Three seconds after the start, 59 - 3 = 56.
        ui.advance(3);
        EXPECT_EQ(login->getCodeLab()->text(), "重新发送（56）");
        ui.tap("取消");
        ui.advance(1);
    }
    // The screen is gone, so any countdown tied to it can no longer hold it. The five seconds that
    // follow must touch nothing.
    EXPECT_TRUE(first.expired());
    ui.advance(5);

    // Another sign-in screen starts idle and counts from 59 itself.
    auto second = UserHelper::presentLogin(root);
    ui.advance(1);
    EXPECT_EQ(second->getCodeLab()->text(), "发送验证码");
    EXPECT_EQ(second->countdown(), 59);
    EXPECT_TRUE(second->getCodeBtn()->userInteractionEnabled);
    ui.tap(second->getCodeBtn());
    ui.pumpUntil([&] { return second->isCountingDown(); }, 5, "countdown");
    ui.advance(1);
    EXPECT_EQ(second->getCodeLab()->text(), "重新发送（58）");
}

// ---- signing in ------------------------------------------------------------------------

TEST_F(ShellTest, SignInStoresOneRowMakesItCurrentAndTellsTheDelegate)
{
    // After sign-in only one row is left, so this earlier row is replaced rather than kept beside
    // the new one.
    signedIn("13100000000");  // an earlier user's row
    TempData::setuserdata(nullptr);
    kit::UserDefaults::standard().setString("is_special", "0");
    service.on("login_by_code", Reply::ok(userJson("13800138000", "fresh", R"(,"is_special":"1")")));
    auto delegate = std::make_shared<RecordingDelegate>();
    auto login = presentLogin(delegate);
    // The phone field may be prefilled from a stored row, so it is cleared before typing.
    ui.clear(login->accTextField());
    ui.type(login->accTextField(), "13800138000");
    ui.type(login->codeTextField(), "123456");
    ui.tap("登录");
    ui.pumpUntil([&] { return delegate->successes == 1; }, 5, "signed in");
    // Lets the dismissal finish before the screen's state is checked.
    ui.advance(1);

    auto req = *service.lastRequest("login_by_code");
    EXPECT_EQ(req.param("username"), "13800138000");
    EXPECT_EQ(req.param("code"), "123456");
    // "0" is sent when no push client id is stored; the next test stores one.
    EXPECT_EQ(req.param("client_id"), "0");
    const auto deviceId = kit::UserDefaults::standard().stringForKey("deviceId");
    ASSERT_TRUE(deviceId);
    // 36 characters is the length of a hyphenated UUID string.
    EXPECT_EQ(deviceId->size(), 36u);
    EXPECT_EQ(req.param("device_id"), *deviceId);
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("UUID"), "NO");
    // The answer's is_special overwrites the "0" set before sign-in.
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("is_special"), "1");

    // The delegate found the new user already current.
    ASSERT_TRUE(delegate->userAtSuccess);
    EXPECT_EQ(delegate->userAtSuccess->token, "fresh");
    EXPECT_EQ(TempData::getuserdata(), delegate->userAtSuccess);
    EXPECT_EQ(TempData::getuserdata()->autologin, 1);
    auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("username"), "13800138000");
    EXPECT_EQ(rows[0].stringForColumn("token"), "fresh");
    EXPECT_EQ(rows[0].intForColumn("autologin"), 1);
    EXPECT_EQ(delegate->failures, 0);

    // The screen has closed.
    EXPECT_FALSE(ui.presentedViewController());
    EXPECT_EQ(ui.topViewController(), root);
}

TEST_F(ShellTest, LaterSignInsReuseTheDeviceIdAndSendThePushClientId)
{
    kit::UserDefaults::standard().setString("clientId", "push-7");
    service.on("login_by_code", Reply::ok(userJson("13800138000", "t")));
    std::vector<std::string> deviceIds;
    // Two full sign-ins. Each waits until the service has counted i + 1 requests and the screen
    // has closed.
    for (int i = 0; i < 2; ++i) {
        auto login = presentLogin();
        ui.type(login->accTextField(), "13800138000");
        ui.tap("登录");
        ui.pumpUntil([&] { return service.count("login_by_code") == std::size_t(i + 1) && !ui.presentedViewController(); },
                     5, "signed in");
        deviceIds.push_back(service.lastRequest("login_by_code")->param("device_id"));
        EXPECT_EQ(service.lastRequest("login_by_code")->param("client_id"), "push-7");
    }
    // The same id both times shows it is made once, stored, and reused.
    EXPECT_EQ(deviceIds[0], deviceIds[1]);
    EXPECT_EQ(deviceIds[0].size(), 36u);
}

TEST_F(ShellTest, PhoneNumberIsStoredAsTyped)
{
    // The quote and percent sign check escaping both in the request and in the stored row.
    const std::string typed = "138'0013 8000%";
    // The answer names no username, so the stored name can only come from the field.
    service.on("login_by_code", Reply::ok(R"({"auth":"a","token":"t"})"));
    auto login = presentLogin();
    ui.type(login->accTextField(), typed);
    ui.tap("登录");
    ui.pumpUntil([&] { return TempData::getuserdata() != nullptr; }, 5, "signed in");
    EXPECT_EQ(service.lastRequest("login_by_code")->param("username"), typed);
    auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("username"), typed);
    // The answer named no phone number: the user is the one who typed it.
    EXPECT_EQ(TempData::getuserdata()->username, typed);
}

TEST_F(ShellTest, ReturnKeyOfTheCodeFieldSignsIn)
{
    service.on("login_by_code", Reply::ok(userJson("13800138000", "t")));
    auto login = presentLogin();
    ui.type(login->codeTextField(), "1234");
    // The code field's return key, type Go, starts sign-in as the button does.
    EXPECT_TRUE(ui.pressReturn());
    ui.pumpUntil([&] { return service.count("login_by_code") == 1; }, 5, "sign-in sent");
    EXPECT_EQ(service.lastRequest("login_by_code")->param("code"), "1234");
}

TEST_F(ShellTest, RefusedOrMalformedSignInLeavesTheScreenUp)
{
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> toasts;
        int failures;
    };
    // failures counts answers that arrive but cannot sign in: a refusal, non-object data, a
    // non-object answer, or missing data. Status 500 and non-JSON text only toast the network
    // failure and do not call the delegate. A toast appears only when the answer carries a msg.
    const std::vector<Case> cases = {
        {"refused", Reply::answer("fail", "验证码错误"), {"验证码错误"}, 1},
        {"ok without a user", Reply::json(R"({"state":"ok","data":"nope","msg":"?"})"), {"?"}, 1},
        {"not an object", Reply::json(R"(["ok"])"), {}, 1},
        {"ok without data", Reply::json(R"({"state":"ok"})"), {}, 1},
        {"status 500", Reply::statusCode(500), {HTTP::kNetworkFailure}, 0},
        {"not JSON", Reply::raw("<html>"), {HTTP::kNetworkFailure}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The toast record is reset so each case compares only its own toasts.
        ToolClass::resetShown();
        service.on("login_by_code", c.reply);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto login = presentLogin(delegate);
        ui.type(login->accTextField(), "13800138000");
        ui.type(login->codeTextField(), "000000");
        const auto before = service.count("login_by_code");
        ui.tap("登录");
        // Waits for this case's request to be counted and the progress indicator to go away,
        // meaning the answer has been handled.
        ui.pumpUntil([&] { return service.count("login_by_code") == before + 1 && !ui.progressShowing(); }, 5,
                     "answer");
        ui.advance(1);
        EXPECT_EQ(ui.toastsShown(), c.toasts);
        EXPECT_EQ(delegate->failures, c.failures);
        EXPECT_EQ(delegate->successes, 0);
        EXPECT_TRUE(loginShown());
        EXPECT_EQ(login->codeTextField()->text(), "000000");
        EXPECT_EQ(TempData::getuserdata(), nullptr);
        EXPECT_TRUE(userRows().empty());
        // Each case closes its screen so the next one presents on a clean root.
        ui.tap("取消");
        ui.advance(1);
    }
}

TEST_F(ShellTest, SignInWithoutIsSpecialRemovesTheStoredOne)
{
    kit::UserDefaults::standard().setString("is_special", "1");
    service.on("login_by_code", Reply::ok(userJson("13800138000", "t")));
    auto login = presentLogin();
    ui.tap("登录");
    ui.pumpUntil([&] { return TempData::getuserdata() != nullptr; }, 5, "signed in");
    // An answer without is_special removes the stored value rather than leaving the old "1".
    EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("is_special").is_null());
}

TEST_F(ShellTest, CancelSetsTheControllerFlagOnlyWhenAsked)
{
    for (const std::string flag : {"1", ""}) {
        SCOPED_TRACE(flag);
        TempData::setcontrollerdata(nullptr);
        presentLogin({}, flag);
        ui.tap("取消");
        ui.advance(1);
        EXPECT_FALSE(ui.presentedViewController());
        // Flag "1" leaves {"flag":"1"} as controller data on cancel; an empty flag leaves it null.
        const nlohmann::json expected = flag == "1" ? nlohmann::json{{"flag", "1"}} : nlohmann::json();
        EXPECT_EQ(TempData::getcontrollerdata(), expected);
        EXPECT_EQ(TempData::getuserdata(), nullptr);
    }
}

TEST_F(ShellTest, TermsLinkPushesTheTermsPage)
{
    auto login = presentLogin();
    ui.tap("登录即为同意《用户协议》");
    ui.advance(1);
    auto top = ui.topViewController();
    ASSERT_EQ(top->className(), "ServiceClauseVC");
    EXPECT_EQ(top->title(), "服务条款");
    EXPECT_EQ(ui.navigationClassNames(top), (std::vector<std::string>{"LoginVC", "ServiceClauseVC"}));
    // The terms page shows the navigation bar. Popping back hides it again for the sign-in screen.
    EXPECT_FALSE(ui.navigationController(top)->isNavigationBarHidden());

    ui.navigationController(top)->pop(true);
    ui.advance(1);
    EXPECT_EQ(ui.topViewController(), login);
    EXPECT_TRUE(ui.navigationController(login)->isNavigationBarHidden());
}

TEST_F(ShellTest, NoCodeHelpPopupLeadsToTheQQGroup)
{
    // The help popup shows z_num. Because the mqqapi scheme can be opened, joining opens a URL
    // carrying z_num and z_key.
    service.on("kefu_info", Reply::ok(R"({"question_zone":{"z_num":123456,"z_key":"k/y+"}})"));
    kit::Application::shared().setCanOpenScheme("mqqapi", true);
    auto login = presentLogin();
    ui.tap("收不到验证码？");
    ASSERT_TRUE(ui.waitForText("点击加入Vexo疑问解答群：123456"));
    ASSERT_TRUE(login->codeView());
    keepShot(ui, "login-help");
    // The mask takes every touch outside the popup.
    EXPECT_EQ(ui.tapAt({10, 10}), login->mask());
    EXPECT_TRUE(login->mask());

    ui.tap("点击加入");
    ASSERT_EQ(kit::Application::shared().openedURLs().size(), 1u);
    // z_key "k/y+" is percent-encoded in the URL as k%2Fy%2B.
    EXPECT_EQ(kit::Application::shared().openedURLs()[0],
              "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=123456&key=k%2Fy%2B&card_type=group&"
              "source=external");
    EXPECT_TRUE(login->codeView());  // stays open

    // The close button is the popup's second subview. Closing removes both the popup and the mask.
    ui.tap(ui.byClassName("CodeView")->subviews().at(1));  // the close button
    EXPECT_FALSE(login->codeView());
    EXPECT_FALSE(ui.byClassName("CodeView"));
    EXPECT_FALSE(login->mask());
}

TEST_F(ShellTest, NoCodeHelpWithoutAGroupOpensNothing)
{
    // Replies are served in order. The refusal toasts its msg and shows no popup; the "null" data
    // shows the popup, but joining then opens nothing.
    service.on("kefu_info", {Reply::answer("fail", "暂无客服"), Reply::ok("null")});
    auto login = presentLogin();
    ui.tap("收不到验证码？");
    ui.pumpUntil([&] { return !ui.toastsShown().empty(); }, 5, "toast");
    EXPECT_EQ(ui.toastsShown().back(), "暂无客服");
    EXPECT_FALSE(login->codeView());

    ui.tap("收不到验证码？");
    ui.pumpUntil([&] { return login->codeView() != nullptr; }, 5, "popup");
    ui.tap("点击加入");
    EXPECT_TRUE(kit::Application::shared().openedURLs().empty());
}

// ---- silent re-login ----------------------------------------------------------------------

TEST_F(ShellTest, ReLoginWithNobodySignedInSendsNothing)
{
    // With no current user, reLogin1 returns a falsy answer and sends no request.
    EXPECT_FALSE(UserHelper::reLogin1());
    EXPECT_EQ(service.count(), 0u);
}

TEST_F(ShellTest, ReLoginRenewsTheUserAndItsRow)
{
    signedIn("13800138000", "expired");
    kit::UserDefaults::standard().setString("is_special", "1");
    service.on("login_by_auth", Reply::ok(userJson("13800138000", "renewed")));
    auto answer = UserHelper::reLogin1();
    ASSERT_TRUE(answer);
    auto req = *service.lastRequest("login_by_auth");
    EXPECT_EQ(req.param("client_id"), "0");
    // No deviceId is stored in this test, and "(null)" is what goes out in its place.
    EXPECT_EQ(req.param("device_id"), "(null)");
    EXPECT_EQ(req.param("auth"), "auth-13800138000");
    EXPECT_EQ(TempData::getuserdata()->token, "renewed");
    EXPECT_EQ(TempData::getuserdata()->autologin, 1);
    EXPECT_EQ(userRows().at(0).stringForColumn("token"), "renewed");
    // No is_special in the answer: the stored one goes.
    EXPECT_TRUE(kit::UserDefaults::standard().objectForKey("is_special").is_null());
}

TEST_F(ShellTest, RefusedOrEmptyReLoginChangesNothing)
{
    // Neither a refusal nor an answer without usable data touches the user. TempData keeps the
    // same object, the row keeps the old token, and is_special stays. reLogin1 still returns the
    // answer itself, which is truthy.
    for (const auto& reply : {Reply::answer("fail", "请重新登录"), Reply::json(R"({"state":"ok"})"),
                              Reply::json(R"({"state":"ok","data":"x"})"), Reply::json("[]")}) {
        SCOPED_TRACE(reply.body);
        auto before = signedIn("13800138000", "expired");
        kit::UserDefaults::standard().setString("is_special", "1");
        service.on("login_by_auth", reply);
        auto answer = UserHelper::reLogin1();
        ASSERT_TRUE(answer);
        EXPECT_EQ(TempData::getuserdata(), before);
        EXPECT_EQ(userRows().at(0).stringForColumn("token"), "expired");
        EXPECT_EQ(kit::UserDefaults::standard().stringForKey("is_special"), "1");
    }
}

TEST_F(ShellTest, ReLoginAnswerWithoutPhoneOrCredentialKeepsTheOnesWeHad)
{
    signedIn("13800138000", "expired");
    // An answer that only renews the token leaves username and auth as they were, both in memory
    // and in the row.
    service.on("login_by_auth", Reply::ok(R"({"token":"renewed"})"));
    ASSERT_TRUE(UserHelper::reLogin1());
    EXPECT_EQ(TempData::getuserdata()->token, "renewed");
    EXPECT_EQ(TempData::getuserdata()->username, "13800138000");
    EXPECT_EQ(TempData::getuserdata()->auth, "auth-13800138000");
    auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("auth"), "auth-13800138000");
}

// ---- the expired-sign-in rule --------------------------------------------------------------

const nlohmann::json kExpired = {{"state", "fail"}, {"data", "no_login"}, {"msg", "登录已过期"}};

TEST_F(ShellTest, ExpiredSignInRenewedSilentlyShowsNothing)
{
    showRoot();
    signedIn("13800138000", "expired");
    service.on("login_by_auth", Reply::ok(userJson("13800138000", "renewed")));

    // A successful silent re-login means no screen, no toast, and one login_by_auth request.
    EXPECT_EQ(UserHelper::handleNoLogin(kExpired, root), UserHelper::NoLoginOutcome::Renewed);
    ui.advance(1);
    EXPECT_EQ(service.count("login_by_auth"), 1u);
    EXPECT_EQ(TempData::getuserdata()->token, "renewed");
    EXPECT_FALSE(ui.presentedViewController());
    EXPECT_TRUE(ui.toastsShown().empty());
}

TEST_F(ShellTest, ExpiredSignInRefusedPresentsSignInAndToastsTheTriggeringMsg)
{
    showRoot();
    signedIn("13800138000", "expired");
    service.on("login_by_auth", Reply::answer("fail", "the re-login's own msg"));
    auto delegate = std::make_shared<RecordingDelegate>();
    UserHelper::NoLoginOptions options;
    options.delegate = delegate;
    options.flag = "1";

    // When the re-login is refused, the delegate and flag from the options reach the presented
    // screen. The toast is the triggering answer's msg, not the re-login's.
    EXPECT_EQ(UserHelper::handleNoLogin(kExpired, root, options), UserHelper::NoLoginOutcome::SignInAsked);
    ui.advance(1);
    ASSERT_TRUE(loginShown());
    auto login = std::dynamic_pointer_cast<LoginVC>(ui.topViewController());
    EXPECT_EQ(ui.presentedViewController()->className(), "BaseNavVC");
    EXPECT_EQ(login->flag(), "1");
    EXPECT_EQ(login->delegate(), delegate);
    EXPECT_EQ(ui.toastsShown(), (std::vector<std::string>{"登录已过期"}));
}

TEST_F(ShellTest, ExpiredSignInRuleCases)
{
    struct Case {
        const char* name;
        nlohmann::json answer;
        UserHelper::NoLoginOptions options;
        UserHelper::NoLoginOutcome outcome;
        std::size_t relogins;
        bool signInShown;
        std::vector<std::string> toasts;
    };
    // toastOnly tries re-login and toasts without presenting; atOnce skips the re-login and
    // presents straight away.
    UserHelper::NoLoginOptions toastOnly;
    toastOnly.presentLogin = false;
    UserHelper::NoLoginOptions atOnce;
    atOnce.tryReLogin = false;
    using O = UserHelper::NoLoginOutcome;
    // Only a JSON object with state "fail" and data "no_login" counts as expired; anything else is
    // NotExpired and sends nothing. Without a msg the rule still asks for sign-in, but there is
    // nothing to toast.
    const std::vector<Case> cases = {
        {"data null", {{"state", "fail"}, {"data", nullptr}, {"msg", "失败"}}, {}, O::NotExpired, 0, false, {}},
        {"ok with no_login", {{"state", "ok"}, {"data", "no_login"}, {"msg", ""}}, {}, O::NotExpired, 0, false, {}},
        {"other text", {{"state", "fail"}, {"data", "no_money"}, {"msg", "x"}}, {}, O::NotExpired, 0, false, {}},
        {"not an object", "no_login", {}, O::NotExpired, 0, false, {}},
        {"no msg", {{"state", "fail"}, {"data", "no_login"}}, {}, O::SignInAsked, 1, true, {}},
        {"toast only", kExpired, toastOnly, O::SignInAsked, 1, false, {"登录已过期"}},
        {"at once", kExpired, atOnce, O::SignInAsked, 0, true, {"登录已过期"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolClass::resetShown();
        // Clears the service's counts so each case's relogins are counted from zero.
        service.clear();
        showRoot();
        signedIn("13800138000", "expired");
        service.on("login_by_auth", Reply::answer("fail", "refused"));
        EXPECT_EQ(UserHelper::handleNoLogin(c.answer, root, c.options), c.outcome);
        ui.advance(1);
        EXPECT_EQ(service.count("login_by_auth"), c.relogins);
        EXPECT_EQ(loginShown(), c.signInShown);
        EXPECT_EQ(ui.toastsShown(), c.toasts);
    }
}

TEST_F(ShellTest, ExpiredSignInWithTheNetworkDownPresentsSignIn)
{
    showRoot();
    signedIn("13800138000", "expired");
    service.on("login_by_auth", Reply::dropped());
    EXPECT_EQ(UserHelper::handleNoLogin(kExpired, root), UserHelper::NoLoginOutcome::SignInAsked);
    ui.advance(1);
    EXPECT_EQ(ui.toastsShown(), (std::vector<std::string>{"登录已过期"}));
    // The network alert stays on top of the sign-in screen, and is shown once.
    EXPECT_EQ(ToolClass::shown().alerts.size(), 1u);
    auto alert = ui.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, HTTP::kAlertTitle);
    EXPECT_EQ(ui.topScreen()->className(), "LoginVC");
    ui.tapAlertAction(HTTP::kAlertButton);
    ui.advance(1);
    EXPECT_FALSE(ui.alert());
    EXPECT_TRUE(loginShown());
    // The user stays as it was; the sign-in screen is the way out.
    EXPECT_EQ(TempData::getuserdata()->token, "expired");
}

// ---- balance refresh ---------------------------------------------------------------------

TEST_F(ShellTest, BalanceRefreshUpdatesTheCurrentUser)
{
    signedIn("13800138000", "tok");
    // Fields arrive in mixed types. gold 105 is stored as the text "105", tgid "12" as the integer
    // 12, and intergral "7.5" as text. token and auth are not in the answer and stay as they were.
    service.on("get_user_info", Reply::ok(R"({"gold":105,"intergral":"7.5","tgid":"12","uid":3})"));
    UserHelper::getUserInfo();
    ui.pumpUntil([&] { return TempData::getuserdata()->gold == "105"; }, 5, "refresh");
    auto req = *service.lastRequest("get_user_info");
    EXPECT_EQ(req.param("username"), "13800138000");
    EXPECT_EQ(req.param("token"), "tok");
    auto user = TempData::getuserdata();
    EXPECT_EQ(user->intergral, "7.5");
    EXPECT_EQ(user->tgid, 12);
    EXPECT_EQ(user->uid, 3);
    EXPECT_EQ(user->token, "tok");
    EXPECT_EQ(user->auth, "auth-13800138000");
    auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("gold"), "105");
    EXPECT_EQ(rows[0].intForColumn("autologin"), 1);
}

TEST_F(ShellTest, BalanceRefreshThatFailsChangesNothing)
{
    // A refusal, non-object data, missing data and status 500 each leave the same user object and
    // the row's gold "1".
    for (const auto& reply : {Reply::answer("fail", "x"), Reply::json(R"({"state":"ok","data":[1]})"),
                              Reply::json(R"({"state":"ok"})"), Reply::statusCode(500)}) {
        ToolClass::resetShown();
        auto before = signedIn("13800138000", "tok");
        // Cleared after signedIn so that count 1 refers to this case's request alone.
        service.clear();
        service.on("get_user_info", reply);
        UserHelper::getUserInfo();
        ui.pumpUntil([&] { return service.count("get_user_info") == 1 && !ui.progressShowing(); }, 5, "answer");
        // An extra pump lets any callback queued behind the answer run before the checks.
        ui.pump();
        EXPECT_EQ(TempData::getuserdata(), before);
        EXPECT_EQ(userRows().at(0).stringForColumn("gold"), "1");
    }
}

TEST_F(ShellTest, BalanceRefreshArrivingAfterTheUserChangedIsDropped)
{
    // Held until released, so the user can change while the request is in flight.
    const Reply late = Reply::ok(R"({"gold":"999","intergral":"9","tgid":0,"uid":1})").held();
    service.on("get_user_info", late);

    // Signed out meanwhile: the user stays signed out, the row signed out.
    signedIn("13800138000", "tok");
    // The refresh is sent for this user, who is then signed out in both the database and memory
    // before the answer comes back.
    UserHelper::getUserInfo();
    {
        DBHelper db;
        db.logout("13800138000");
    }
    TempData::setuserdata(nullptr);
    service.release("get_user_info");
    ui.pumpUntil([&] { return service.count("get_user_info") == 1 && !ui.progressShowing(); }, 5, "answer");
    ui.pump();
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    ASSERT_EQ(userRows().size(), 1u);
    EXPECT_EQ(userRows()[0].intForColumn("autologin"), 0);
    EXPECT_EQ(userRows()[0].stringForColumn("gold"), "1");

    // Another user signed in meanwhile: that user and its row stay.
    service.on("get_user_info", late);
    signedIn("13800138000", "tok");
    UserHelper::getUserInfo();
    auto other = signedIn("13900000000", "other");
    service.release("get_user_info");
    ui.pumpUntil([&] { return service.count("get_user_info") == 2 && !ui.progressShowing(); }, 5, "answer");
    ui.pump();
    EXPECT_EQ(TempData::getuserdata(), other);
    auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("username"), "13900000000");
    EXPECT_EQ(rows[0].stringForColumn("gold"), "1");
}

}  // namespace
