// The order sheet and the must-read warning of the game detail page, on a
// plain host screen, against the local test service.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "recharge/PayView.h"
#include "recharge/TipView.h"
#include "service/DBHelper.h"
#include "service/HTTP.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "PopupFixture.h"

using namespace popuptests;

namespace {

const kit::Color kBlue = kit::Color::fromHex(0x77a7ff);
const kit::Color kGrey = kit::Color::fromHex(0x999999);

struct Recorder : PayViewDelegate, TipViewDelegate {
    std::vector<int32_t> pays;
    int sheetCloses = 0, continues = 0, tipCloses = 0;
    void containPay(int32_t payType) override { pays.push_back(payType); }
    void payViewClose() override { ++sheetCloses; }
    void tipViewContinuePay() override { ++continues; }
    void tipViewClose() override { ++tipCloses; }
};

nlohmann::json summary()
{
    return {{"gamename", "王者传说"}, {"plat", "天天平台"}, {"account", "player01"}, {"num", "100元宝"},
            {"money", "12.50"}};
}

const char* const kUserInfo = R"({"intergral":"30","gold":"88","tgid":"7","uid":12})";
const char* const kQuestionZone = R"({"question_zone":{"z_num":"123456","z_key":"abc"}})";

class PopupTest : public PopupScreenTest {
protected:
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    kit::ViewPtr host;

    std::shared_ptr<PayView> openSheet()
    {
        if (!host)
            host = showHost();
        addMask(host);
        auto sheet = PayView::create(kit::Rect(20, (screenH() - 370) / 2, screenW() - 40, 370), summary());
        sheet->setDelegate(std::weak_ptr<PayViewDelegate>(recorder));
        host->addSubview(sheet);
        return sheet;
    }
    // A sheet whose refresh was answered with the user info above.
    std::shared_ptr<PayView> openRefreshedSheet()
    {
        service.on("get_user_info", Reply::ok(kUserInfo));
        auto sheet = openSheet();
        settle("get_user_info");
        return sheet;
    }
    std::shared_ptr<TipView> openWarning()
    {
        if (!host) {
            host = showHost();
            addMask(host);
        }
        auto tip = TipView::create(kit::Rect(20, (screenH() - 320) / 2, screenW() - 40, 320));
        tip->setDelegate(std::weak_ptr<TipViewDelegate>(recorder));
        host->addSubview(tip);
        return tip;
    }
    std::shared_ptr<kit::Label> labelShowing(const std::string& text)
    {
        return std::dynamic_pointer_cast<kit::Label>(ui.byText(text));
    }
};

// ---- order sheet -------------------------------------------------------------

TEST_F(PopupTest, SheetShowsTheSummaryAndOffersChannelsOnlyAfterTheRefresh)
{
    signIn("13800000000", "tok-1", "1");
    service.on("get_user_info", Reply::ok(kUserInfo).held());
    auto sheet = openSheet();

    // The summary is there at once, before the refresh has answered.
    EXPECT_TRUE(ui.showsText("确认订单"));
    const std::vector<std::pair<std::string, uint32_t>> values = {
        {"王者传说", 0x1b1b1b}, {"天天平台", 0x77a7ff}, {"player01", 0x666666},
        {"100元宝", 0x666666}, {"12.50元", 0xff5151}};
    for (const auto& [text, colour] : values) {
        auto l = labelShowing(text);
        ASSERT_TRUE(l) << text << " in " << ui.textsDump();
        EXPECT_EQ(l->textColor.hex(), colour) << text;
        EXPECT_EQ(l->font.size, 12) << text;
    }
    for (const char* caption : {"游戏名称:", "游戏提供:", "游戏账号:", "购买数量:", "实付金额:"})
        EXPECT_EQ(labelShowing(caption)->textColor.hex(), 0x999999u) << caption;
    // Rows 31 points apart inside the grey box; the last one at y 134.
    EXPECT_TRUE(sameRect(labelShowing("实付金额:")->frame(), kit::Rect(10, 134, 60, 30)));
    EXPECT_TRUE(sameRect(labelShowing("12.50元")->frame(), kit::Rect(70, 134, screenW() - 40 - 70, 30)));
    EXPECT_TRUE(sameRect(sheet->infoView()->frame(), kit::Rect(10, 40, screenW() - 60, 170)));
    EXPECT_TRUE(sameRect(sheet->backView()->frame(), kit::Rect(0, 30, screenW() - 40, 340)));
    EXPECT_FALSE(ui.showsText("请选择支付方式"));
    EXPECT_FALSE(ui.showsText("确认支付"));
    EXPECT_EQ(sheet->payType(), PayView::kNone);

    service.release("get_user_info");
    settle("get_user_info");
    auto req = service.lastRequest("get_user_info");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->param("username"), "13800000000");
    EXPECT_EQ(req->param("token"), "tok-1");

    EXPECT_TRUE(ui.showsText("请选择支付方式"));
    EXPECT_TRUE(ui.showsText("确认支付"));
    // The gold button shows the refreshed balance, not the one held before.
    EXPECT_TRUE(ui.showsText("88个")) << ui.textsDump();
    EXPECT_FALSE(ui.showsText("1个"));
    const double bw = (screenW() - 40 - 40) / 3;
    EXPECT_TRUE(sameRect(sheet->zfbBtn()->frame(), kit::Rect(10, 240, bw, 40)));
    EXPECT_TRUE(sameRect(sheet->wxBtn()->frame(), kit::Rect(bw + 20, 240, bw, 40)));
    EXPECT_TRUE(sameRect(sheet->yeBtn()->frame(), kit::Rect(2 * bw + 30, 240, bw, 40)));

    // The refreshed user is current and stored.
    auto user = TempData::getuserdata();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->gold, "88");
    EXPECT_EQ(user->intergral, "30");
    EXPECT_EQ(user->tgid, 7);
    EXPECT_EQ(user->uid, 12);
    EXPECT_EQ(user->autologin, 1);
    EXPECT_EQ(user->token, "tok-1");
    DBHelper db;
    auto rows = db.getUser();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("gold"), "88");
    EXPECT_EQ(rows[0].stringForColumn("username"), "13800000000");
}

TEST_F(PopupTest, SheetWhoseRefreshIsRefusedKeepsOnlyItsSummaryAndCloseButton)
{
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"state fail", Reply::answer("fail", "用户不存在")},
        {"expired sign-in", Reply::answer("fail", "请重新登录", R"("no_login")")},
        {"ok without data", Reply::ok("null")},
        {"ok with text data", Reply::ok(R"("x")")},
        {"no JSON", Reply::raw("<html>")},
    };
    signIn();
    host = showHost();
    for (const auto& [what, reply] : cases) {
        SCOPED_TRACE(what);
        service.clear();
        service.on("get_user_info", reply);
        ToolClass::resetShown();
        auto sheet = openSheet();
        settle("get_user_info");
        EXPECT_FALSE(sheet->zfbBtn());
        EXPECT_FALSE(ui.showsText("请选择支付方式"));
        EXPECT_FALSE(ui.showsText("确认支付"));
        EXPECT_TRUE(ui.showsText("确认订单"));
        EXPECT_EQ(service.count("login_by_auth"), 0u);  // no re-login from here
        EXPECT_EQ(TempData::getuserdata()->gold, "1");

        const int before = recorder->sheetCloses;
        ASSERT_TRUE(ui.tap(sheet->subviews().front()));  // the close button
        EXPECT_EQ(recorder->sheetCloses, before + 1);
        EXPECT_TRUE(recorder->pays.empty());
        sheet->removeFromSuperview();
        auto mask = host->subviews().back();  // the sheet's mask
        mask->removeFromSuperview();
    }
    // Only the transport's own toast for the body that is no JSON.
    EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{HTTP::kNetworkFailure});
}

TEST_F(PopupTest, SheetOpenedWhileNobodyIsSignedInAsksNothing)
{
    auto sheet = openSheet();
    ui.advance(1);
    ui.pump();
    EXPECT_EQ(service.count(), 0u);
    EXPECT_FALSE(sheet->zfbBtn());
}

TEST_F(PopupTest, ChoosingAChannelMarksItUntilAnotherIsTapped)
{
    signIn();
    auto sheet = openRefreshedSheet();
    // Paying before choosing sends 0: the page says what is missing.
    ASSERT_TRUE(ui.tap("确认支付"));
    EXPECT_EQ(recorder->pays, std::vector<int32_t>{0});

    auto look = [&](const std::shared_ptr<kit::Button>& b) {
        return std::make_pair(b->backgroundColor.hex(), b->borderColor.hex());
    };
    const auto chosen = std::make_pair(0xfff8e7u, 0xffb618u);
    const auto plain = std::make_pair(0xffffffu, 0xe8e8e8u);
    EXPECT_EQ(look(sheet->zfbBtn()), plain);
    EXPECT_EQ(sheet->zfbBtn()->borderWidth, 1);
    EXPECT_EQ(sheet->zfbBtn()->cornerRadius, 3);

    const struct {
        std::shared_ptr<kit::Button> button;
        int32_t type;
    } steps[] = {{sheet->zfbBtn(), 1}, {sheet->zfbBtn(), 1}, {sheet->wxBtn(), 2}, {sheet->yeBtn(), 3},
                 {sheet->zfbBtn(), 1}};
    for (const auto& step : steps) {
        ASSERT_TRUE(ui.tap(step.button));
        EXPECT_EQ(sheet->payType(), step.type);
        EXPECT_EQ(look(sheet->zfbBtn()), step.type == 1 ? chosen : plain);
        EXPECT_EQ(look(sheet->wxBtn()), step.type == 2 ? chosen : plain);
        EXPECT_EQ(look(sheet->yeBtn()), step.type == 3 ? chosen : plain);
    }
    ASSERT_TRUE(ui.tap("确认支付"));
    EXPECT_EQ(recorder->pays, (std::vector<int32_t>{0, 1}));
}

TEST_F(PopupTest, SheetIgnoresPayAndChannelTapsWhileItsPaymentIsUnderWay)
{
    signIn();
    auto sheet = openRefreshedSheet();
    ui.tap(sheet->wxBtn());
    {
        auto hold = sheet->holdBusy();
        auto second = sheet->holdBusy();
        EXPECT_TRUE(sheet->isBusy());
        ui.tap("确认支付");
        ui.tap(sheet->yeBtn());
        EXPECT_TRUE(recorder->pays.empty());
        EXPECT_EQ(sheet->payType(), PayView::kWeChat);
        hold.reset();
        EXPECT_TRUE(sheet->isBusy());  // busy while any hold lives
    }
    EXPECT_FALSE(sheet->isBusy());
    ui.tap("确认支付");
    EXPECT_EQ(recorder->pays, std::vector<int32_t>{2});

    sheet->setBusy(true);
    sheet->setBusy(true);
    ui.tap("确认支付");
    sheet->setBusy(false);
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_EQ(recorder->pays.size(), 1u);
}

// The page keeps a hold in the callbacks of its payment request: the sheet
// frees itself however the exchange ends, also when the transport calls
// neither callback.
TEST_F(PopupTest, BusyHoldInARequestsCallbacksEndsWithTheExchange)
{
    signIn();
    auto sheet = openRefreshedSheet();
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"answer", Reply::ok(R"({"out_trade_no":"N1"})").held()},
        {"status 500", Reply::statusCode(500).held()},
        {"no JSON", Reply::raw("oops").held()},
        {"dropped", Reply::dropped()},
    };
    std::size_t sent = 0;
    for (const auto& [what, reply] : cases) {
        SCOPED_TRACE(what);
        service.on("pay_order", reply);
        auto hold = sheet->holdBusy();
        ServerController::pay("13800000000", "tok-1", "9", "player01", "2", "100",
                              [hold](const nlohmann::json&) {}, [hold](const std::string&) {});
        hold.reset();
        EXPECT_TRUE(sheet->isBusy());
        service.release("pay_order");
        settle("pay_order", ++sent);
        EXPECT_FALSE(sheet->isBusy());
    }
}

TEST_F(PopupTest, RenderedSheetShowsTheChosenChannelAndThePayBar)
{
    signIn();
    auto sheet = openRefreshedSheet();
    ui.tap(sheet->zfbBtn());
    keepShot(ui, "order-sheet");
    const double top = (screenH() - 370) / 2;
    // The pay bar across the bottom of the card, left of its title.
    EXPECT_TRUE(near(ui.pixel({25, top + 30 + 320}), kit::Color::fromHex(0xff5151)));
    // The chosen Alipay button's pale background beside its picture.
    EXPECT_TRUE(near(ui.pixel({20 + 10 + 5, top + 30 + 240 + 6}), kit::Color::fromHex(0xfff8e7)));
    // The host under the mask: #eeeeee darkened by 40 % black.
    EXPECT_TRUE(near(ui.pixel({5, 5}), kit::Color::fromHex(0x8f8f8f)));
}

// ---- warning popup -------------------------------------------------------------

TEST_F(PopupTest, WarningCanOnlyBeLeftAfterTenSecondsOfReading)
{
    service.on("kefu_info", Reply::ok(kQuestionZone));
    auto tip = openWarning();
    EXPECT_FALSE(ui.showsText("注意，该账号上次充值失败"));  // content comes with the answer
    settle("kefu_info");

    for (const char* text : {"注意，该账号上次充值失败", "失败的原因可能为：", "1. 该游戏账号未按照本站折扣规则注册；",
                             "2. 或者该游戏账号还未注册。", "折扣规则：", "玩家疑问解答群：123456", "立即加入"})
        EXPECT_TRUE(ui.showsText(text)) << text << " in " << ui.textsDump();
    EXPECT_TRUE(ui.byTextContaining("在登录界面注册的游戏账号"));

    auto lab = tip->timerLab();
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->text(), "必读时间（10s）");
    EXPECT_EQ(colourAt(*lab, 4), kGrey);
    EXPECT_EQ(colourAt(*lab, 5), kBlue);
    EXPECT_EQ(colourAt(*lab, 6), kBlue);
    EXPECT_EQ(colourAt(*lab, 7), kGrey);
    EXPECT_TRUE(tip->isCounting());

    const struct {
        double after;
        std::string text;
        bool ready;
    } steps[] = {
        {1, "必读时间（9s）", false}, {4, "必读时间（5s）", false}, {4, "必读时间（1s）", false},
        {0.9, "必读时间（1s）", false}, {0.1, "必读时间（0s）", true},
    };
    for (const auto& step : steps) {
        ui.advance(step.after);
        SCOPED_TRACE(step.text);
        EXPECT_EQ(lab->text(), step.text);
        // The two characters from index 5: the digit and "s" once the number has one digit.
        EXPECT_EQ(colourAt(*lab, 5), kBlue);
        EXPECT_EQ(colourAt(*lab, 6), kBlue);
        EXPECT_EQ(ui.showsText("继续充值"), step.ready);
        EXPECT_EQ(ui.showsText("等会再说"), step.ready);
        EXPECT_EQ(ui.isVisible(*tip->timerView()), !step.ready);
        if (!step.ready) {
            // Nothing to tap where the buttons will be: the bar is in the way.
            auto hit = ui.tapAt(tip->convertPointTo({10, 300}, nullptr));
            EXPECT_TRUE(hit && !std::dynamic_pointer_cast<kit::Button>(hit));
            EXPECT_EQ(recorder->continues + recorder->tipCloses, 0);
        }
    }
    EXPECT_FALSE(tip->isCounting());
    EXPECT_EQ(tip->countdown(), 0);
    ui.advance(5);
    EXPECT_EQ(lab->text(), "必读时间（0s）");

    ASSERT_TRUE(ui.tap("继续充值"));
    EXPECT_EQ(recorder->continues, 1);
    ASSERT_TRUE(ui.tap("等会再说"));
    EXPECT_EQ(recorder->tipCloses, 1);
}

TEST_F(PopupTest, CountdownStopsWhenThePopupIsTakenAway)
{
    service.on("kefu_info", Reply::ok(kQuestionZone));
    auto tip = openWarning();
    settle("kefu_info");
    ui.advance(3);
    EXPECT_EQ(tip->countdown(), 7);
    const std::size_t timers = kit::RunLoop::main().pendingTimers();

    tip->removeFromSuperview();
    EXPECT_FALSE(tip->isCounting());
    EXPECT_EQ(kit::RunLoop::main().pendingTimers(), timers - 1);
    ui.advance(20);
    EXPECT_EQ(tip->countdown(), 7);
    EXPECT_EQ(tip->timerLab()->text(), "必读时间（7s）");
    EXPECT_TRUE(tip->btnView()->hidden);

    // A popup released while counting leaves no timer behind.
    auto second = openWarning();
    settle("kefu_info", 2);
    ASSERT_TRUE(second->isCounting());
    const std::size_t counting = kit::RunLoop::main().pendingTimers();
    std::weak_ptr<TipView> weak = second;
    second->removeFromSuperview();
    second.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(kit::RunLoop::main().pendingTimers(), counting - 1);
    // Time goes on and nothing of either popup ticks any more.
    ui.advance(15);
    EXPECT_EQ(kit::RunLoop::main().pendingTimers(), counting - 1);
    EXPECT_EQ(tip->countdown(), 7);
    EXPECT_TRUE(tip->btnView()->hidden);
}

TEST_F(PopupTest, WarningTakenAwayBeforeItsContentArrivesNeverCounts)
{
    service.on("kefu_info", Reply::ok(kQuestionZone).held());
    auto tip = openWarning();
    tip->removeFromSuperview();
    service.release("kefu_info");
    settle("kefu_info");
    EXPECT_TRUE(tip->backView());
    EXPECT_FALSE(tip->isCounting());
    ui.advance(11);
    EXPECT_EQ(tip->countdown(), 10);
}

TEST_F(PopupTest, TwoWarningsCountEachTheirOwnTenSeconds)
{
    service.on("kefu_info", Reply::ok(kQuestionZone));
    auto first = openWarning();
    settle("kefu_info");
    ui.advance(4);
    auto second = openWarning();
    settle("kefu_info", 2);
    EXPECT_EQ(first->countdown(), 6);
    EXPECT_EQ(second->countdown(), 10);
    EXPECT_EQ(second->timerLab()->text(), "必读时间（10s）");

    ui.advance(6);
    EXPECT_EQ(first->countdown(), 0);
    EXPECT_FALSE(first->btnView()->hidden);
    EXPECT_EQ(second->countdown(), 4);
    EXPECT_TRUE(second->btnView()->hidden);
    ui.advance(4);
    EXPECT_FALSE(second->btnView()->hidden);
    EXPECT_EQ(first->countdown(), 0);
}

TEST_F(PopupTest, WarningWhoseContentFailsAsksToBeClosed)
{
    const struct {
        const char* what;
        Reply reply;
        std::string toast;
    } cases[] = {
        {"refused", Reply::answer("fail", "服务繁忙"), "服务繁忙"},
        {"status 500", Reply::statusCode(500), HTTP::kNetworkFailure},
        {"dropped", Reply::dropped(), HTTP::kNetworkFailure},
        {"no JSON", Reply::raw("<html>"), HTTP::kNetworkFailure},
    };
    host = showHost();
    int closes = 0;
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.on("kefu_info", c.reply);
        auto mask = addMask(host);
        auto tip = openWarning();
        settle("kefu_info", ++sent);
        EXPECT_EQ(ui.lastToast(), c.toast);
        EXPECT_FALSE(tip->backView());
        EXPECT_FALSE(ui.showsText("注意，该账号上次充值失败"));
        EXPECT_FALSE(tip->isCounting());
        EXPECT_EQ(recorder->tipCloses, ++closes) << "the page is told to remove popup and mask";
        EXPECT_EQ(recorder->continues, 0);
        tip->removeFromSuperview();
        mask->removeFromSuperview();
    }
}

TEST_F(PopupTest, JoinOpensTheQuestionGroupsCardAndKeepsThePopup)
{
    service.on("kefu_info", Reply::ok(R"({"question_zone":{"z_num":123456,"z_key":"k&y"}})"));
    kit::Application::shared().setCanOpenScheme("mqqapi", true);
    auto tip = openWarning();
    settle("kefu_info");
    EXPECT_TRUE(ui.showsText("玩家疑问解答群：123456"));
    ASSERT_TRUE(ui.tap("立即加入"));
    ASSERT_FALSE(kit::Application::shared().openedURLs().empty());
    // A group key cannot add parameters of its own to the address.
    EXPECT_EQ(kit::Application::shared().openedURLs().back(),
              "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=123456&key=k%26y"
              "&card_type=group&source=external");
    EXPECT_TRUE(tip->superview());
    EXPECT_EQ(recorder->tipCloses, 0);
}

TEST_F(PopupTest, RenderedWarningShowsTheCountdownBarThenTheTwoButtons)
{
    service.on("kefu_info", Reply::ok(kQuestionZone));
    auto tip = openWarning();
    settle("kefu_info");
    ui.advance(2);
    keepShot(ui, "warning-counting");
    const double top = (screenH() - 320) / 2;
    EXPECT_TRUE(near(ui.pixel({25, top + 300}), kit::Color::fromHex(0xeeeeee)));
    ui.advance(8);
    keepShot(ui, "warning-ready");
    ui.render();
    EXPECT_TRUE(near(ui.pixel({25, top + 300}), kit::Color::fromHex(0xffb618)));
    EXPECT_TRUE(near(ui.pixel({screenW() - 25, top + 300}), kit::Color::fromHex(0xff9518)));
}

}  // namespace
