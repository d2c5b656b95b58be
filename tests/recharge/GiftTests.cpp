// The gift tab of the game detail page: rows, remaining share, details,
// confirmation, claiming through getcard and copying the code.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/ProgressView.h"
#include "recharge/GetGiftView.h"
#include "recharge/GetSuccessView.h"
#include "recharge/GiftDetailView.h"
#include "recharge/GiftsFixture.h"
#include "shell/BaseNavVC.h"
#include "service/GiftModel.h"
#include "shell/LoginVC.h"

using namespace giftstests;

namespace {

class GiftTabTest : public PageTest {
protected:
    // The page on a game with `packs`, showing its gift tab.
    void openGifts(const std::vector<nlohmann::json>& packs, const std::string& platId = "2")
    {
        openPage(game(nlohmann::json(packs), platId));
        ASSERT_TRUE(ui.tap("游戏礼包"));
        ASSERT_TRUE(page->yxlbView);
    }
    kit::ViewPtr row(int i) const { return page->yxlbView->viewWithTag(1000 + i); }
    std::shared_ptr<kit::Button> claimButton(int i) const
    {
        auto found = ui.allByText("领取", row(i));
        return found.empty() ? nullptr : std::dynamic_pointer_cast<kit::Button>(found.front());
    }
    // Opens the confirmation of pack `i`; whether it shows.
    bool confirm(int i)
    {
        auto button = claimButton(i);
        return button && ui.tap(button) && page->getGiftView && ui.isVisible(*page->getGiftView);
    }
    bool maskShown() const { return page->mask && page->mask->superview() == page->view(); }
};

std::shared_ptr<GiftModel> giftOf(const std::string& all, const std::string& got)
{
    nlohmann::json d = {{"id", "1"}, {"plat_cardname", "新手礼包"}, {"price", "50"}};
    if (!all.empty())
        d["cardcountall"] = all;
    if (!got.empty())
        d["cardcountget"] = got;
    return GiftModel::modelWithDict(d);
}

}  // namespace

// ---- remaining share ----------------------------------------------------------

TEST_F(GiftTabTest, RemainingShareOfARow)
{
    struct Case {
        std::string all, got;
        std::string label;
        double bar;
    };
    const std::vector<Case> cases = {
        {"100", "25", "75%", 0.75},
        {"3", "1", "67%", 2.0 / 3},
        {"3", "3", "0%", 0},
        {"100", "150", "0%", 0},  // more claimed than there were: never below 0 %
        {"100", "101", "0%", 0},  // would round to "-1%"
        {"0", "0", "0%", 0},      // no codes at all
        {"", "", "0%", 0},        // counts missing
        {"abc", "1", "0%", 0},    // no leading number
        {"10个", "0", "100%", 1},
    };
    auto host = std::make_shared<GameDetailVC>();
    for (const auto& c : cases) {
        SCOPED_TRACE("all=" + c.all + " got=" + c.got);
        auto row = host->createView(0, giftOf(c.all, c.got));
        auto share = ui.allByTextContaining("%", row, false);
        ASSERT_EQ(share.size(), 1u);
        EXPECT_EQ(share[0]->accessibleText(), c.label);
        auto bars = ui.allByClass<kit::ProgressView>(row, false);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_NEAR(bars[0]->progress(), c.bar, 1e-6);
    }
}

// ---- the tab ----------------------------------------------------------------------

TEST_F(GiftTabTest, ThreePacksStackTheirRowsAndSizeTheScroll)
{
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50"), pack("12", "豪华礼包", "200"), pack("13", "节日礼包", "80")})));
    const double W = screenW();
    EXPECT_EQ(page->giftAry.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i)->frame(), kit::Rect(0, 80.0 * i, W, 80));
    EXPECT_EQ(page->yxlbView->frame(), kit::Rect(0, page->btnView->frame().maxY(), W, 240));
    EXPECT_EQ(page->mainScroll->contentSize().height, 560);

    // What a row shows.
    EXPECT_TRUE(ui.byText("新手礼包", row(0)));
    EXPECT_TRUE(ui.byText("50积分", row(0)));
    EXPECT_TRUE(ui.byText("75%", row(0)));
    EXPECT_TRUE(ui.byText("使用说明", row(0)));
    EXPECT_EQ(claimButton(0)->tag, 1000);
    EXPECT_EQ(claimButton(2)->tag, 1002);
    keepShot(ui, "gift-tab");
}

TEST_F(GiftTabTest, NoPacksShowsThePicturesOfThePlatform)
{
    struct Case {
        std::string platId, image;
    };
    for (const Case& c : {Case{"5", "qv_none_gift2"}, Case{"1", "qv_none_gift2"}, Case{"2", "qv_none_gift3"}}) {
        SCOPED_TRACE("plat_id " + c.platId);
        ASSERT_NO_FATAL_FAILURE((openGifts({}, c.platId)));
        auto pictures = ui.allByClass<kit::ImageView>(page->yxlbView);
        ASSERT_EQ(pictures.size(), 1u);
        ASSERT_TRUE(pictures[0]->image());
        EXPECT_EQ(pictures[0]->image()->name(), c.image);
        EXPECT_EQ(pictures[0]->frame(), kit::Rect(0, 20, screenW(), screenW() * 3 / 5));
        EXPECT_EQ(page->yxlbView->frame().height(), 150);
        EXPECT_EQ(page->mainScroll->contentSize().height, 470);
    }
}

// ---- details and confirmation ---------------------------------------------------

TEST_F(GiftTabTest, TappingARowOutsideItsButtonOpensThatPacksDetails)
{
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "A", "1"), pack("12", "B", "2"), pack("13", "C", "3"), pack("14", "D", "4")})));
    ui.scroll(page->mainScroll, 200);
    ui.advance(1);  // past the end: the page springs back before the finger comes again
    auto fourth = row(3);
    // Near the row's left edge, away from "领取".
    const kit::Point p = fourth->convertPointTo(kit::Point(60, 70), nullptr);
    ui.tapAt(p);

    ASSERT_TRUE(page->giftDetailView);
    EXPECT_EQ(page->giftDetailView->giftModel(), page->giftAry[3]);
    EXPECT_TRUE(maskShown());
    // Over the whole page: on the navigation controller's view.
    EXPECT_EQ(page->giftDetailView->superview(), page->navigationController()->view());
    const kit::Rect f = page->giftDetailView->frame();
    EXPECT_EQ(f.x(), 20);
    EXPECT_EQ(f.y(), (screenH() - 240) / 2);
    EXPECT_EQ(f.width(), screenW() - 40);
    EXPECT_GT(f.height(), 200);  // 200 + both measured texts
    EXPECT_TRUE(ui.byText("礼包详情"));
    EXPECT_TRUE(ui.byText("D：金币x1000，体力x50"));
    keepShot(ui, "gift-details");

    ASSERT_TRUE(ui.tap("关闭"));
    EXPECT_FALSE(page->giftDetailView->superview());
    EXPECT_FALSE(page->mask->superview());

    // Its "领取" opens the confirmation of the same pack.
    ASSERT_TRUE(ui.tap(claimButton(3)));
    ASSERT_TRUE(page->getGiftView);
    EXPECT_EQ(page->getGiftView->giftModel(), page->giftAry[3]);
    EXPECT_FALSE(page->giftDetailView->superview());
}

TEST_F(GiftTabTest, ConfirmationShowsThePriceInRed)
{
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    EXPECT_EQ(page->getGiftView->frame(), kit::Rect(20, (screenH() - 200) / 2, screenW() - 40, 200));
    EXPECT_EQ(page->getGiftView->superview(), page->view());
    EXPECT_TRUE(maskShown());
    EXPECT_TRUE(ui.byText("领取礼包"));
    auto price = std::dynamic_pointer_cast<kit::Label>(ui.byText("兑换价格：50积分"));
    ASSERT_TRUE(price);
    const kit::Color red = kit::Color::fromHex(0xff5151);
    EXPECT_NE(colourAt(*price, 4), red);  // "："
    for (std::size_t i = 5; i < 9; ++i)
        EXPECT_EQ(colourAt(*price, i), red);  // "50积分"
    keepShot(ui, "gift-confirmation");

    // Its close icon removes it and the dimming.
    auto close = ui.allByClass<kit::Button>(page->getGiftView).front();
    ASSERT_TRUE(ui.tap(close));
    EXPECT_FALSE(page->getGiftView->superview());
    EXPECT_FALSE(maskShown());
}

// ---- claiming ----------------------------------------------------------------------

TEST_F(GiftTabTest, ClaimedCodeIsShownAndCopiedExactly)
{
    signIn();
    service.on("getcard", Reply::ok(R"({"card":"VX-7Q2K-99A0"})"));
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50"), pack("12", "豪华礼包", "200")})));
    kit::Pasteboard::general().setString("something else");
    ASSERT_TRUE(confirm(1));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard");

    auto sent = service.lastRequest("getcard");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param("username"), "13800000000");
    EXPECT_EQ(sent->param("token"), "tok-1");
    EXPECT_EQ(sent->param("cardid"), "12");

    // The confirmation gives way to the success popup over the same dimming.
    EXPECT_FALSE(page->getGiftView->superview());
    EXPECT_TRUE(maskShown());
    ASSERT_TRUE(page->getSuccView);
    EXPECT_EQ(page->getSuccView->frame(), kit::Rect(20, (screenH() - 210) / 2, screenW() - 40, 210));
    EXPECT_TRUE(ui.byText("豪华礼包礼包"));
    EXPECT_TRUE(ui.byText("恭喜您，兑换成功"));
    EXPECT_TRUE(ui.byText("兑换码：VX-7Q2K-99A0"));
    keepShot(ui, "gift-success");

    ASSERT_TRUE(ui.tap("复制兑换码"));
    ASSERT_TRUE(kit::Pasteboard::general().string());
    EXPECT_EQ(*kit::Pasteboard::general().string(), "VX-7Q2K-99A0");
    EXPECT_EQ(ui.lastToast(), "兑换码已复制到剪切板");
    EXPECT_FALSE(page->getSuccView->superview());
    EXPECT_FALSE(maskShown());
}

TEST_F(GiftTabTest, SuccessPopupClosesWithoutCopying)
{
    signIn();
    service.on("getcard", Reply::ok(R"({"card":"C-1"})"));
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    kit::Pasteboard::general().clear();
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard");
    auto close = ui.allByClass<kit::Button>(page->getSuccView).front();
    ASSERT_TRUE(ui.tap(close));
    EXPECT_FALSE(page->getSuccView->superview());
    EXPECT_FALSE(maskShown());
    EXPECT_FALSE(kit::Pasteboard::general().hasStrings());
}

TEST_F(GiftTabTest, RefusedClaimShowsItsMessageAndKeepsTheConfirmation)
{
    signIn();
    service.on("getcard", Reply::answer("fail", "积分不足", "null"));
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard");
    EXPECT_EQ(ui.lastToast(), "积分不足");
    EXPECT_TRUE(ui.isVisible(*page->getGiftView));
    EXPECT_TRUE(maskShown());
    EXPECT_FALSE(page->getSuccView);

    // Other refusals change nothing, not even a toast.
    service.on("getcard", Reply::answer("fail", "稍后再试", R"("busy")"));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard", 2);
    EXPECT_EQ(ui.toastsShown(), std::vector<std::string>{"积分不足"});
    EXPECT_TRUE(ui.isVisible(*page->getGiftView));
}

TEST_F(GiftTabTest, SecondTapWhileTheClaimIsUnderWayIsIgnored)
{
    signIn();
    service.on("getcard", Reply::answer("fail", "已领取", "null").held());
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    auto confirmButton = ui.byText("确定兑换");
    ASSERT_TRUE(ui.tap(confirmButton));
    EXPECT_TRUE(page->getGiftView->isClaiming());
    ASSERT_TRUE(ui.tap(confirmButton));
    ASSERT_TRUE(ui.tap(confirmButton));
    service.release("getcard");
    settle("getcard");
    EXPECT_EQ(service.count("getcard"), 1u);
    EXPECT_FALSE(page->getGiftView->isClaiming());

    // Once answered, the user may try again.
    ASSERT_TRUE(ui.tap(confirmButton));
    settle("getcard", 2);
    EXPECT_EQ(service.count("getcard"), 2u);
}

TEST_F(GiftTabTest, ClaimFreesTheButtonWhenNoAnswerComes)
{
    signIn();
    service.on("getcard", Reply::dropped());
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    ui.pumpUntil([&] { return service.count("getcard") == 1 && kit::HttpClient::shared().inFlight() == 0; });
    ui.pump();
    EXPECT_FALSE(page->getGiftView->isClaiming());
    EXPECT_TRUE(ui.isVisible(*page->getGiftView));
}

TEST_F(GiftTabTest, ClaimWhileSignedOutOpensSignInAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    ui.pump();
    EXPECT_EQ(service.count("getcard"), 0u);
    auto presented = page->navigationController()->presentedViewController();
    auto nav = std::dynamic_pointer_cast<BaseNavVC>(presented);
    ASSERT_TRUE(nav);
    auto login = std::dynamic_pointer_cast<LoginVC>(nav->topViewController());
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->delegate());
    // The confirmation waits underneath.
    EXPECT_TRUE(page->getGiftView->superview());
    EXPECT_TRUE(maskShown());
}

TEST_F(GiftTabTest, ExpiredSignInWhoseReLoginFailsAsksToSignIn)
{
    signIn();
    service.on("getcard", Reply::answer("fail", "登录已过期", R"("no_login")"));
    service.on("login_by_auth", Reply::answer("fail", "请重新登录", "null"));
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard");
    ui.pumpUntil([&] { return service.count("login_by_auth") == 1; });
    ui.pump();
    EXPECT_EQ(service.lastRequest("login_by_auth")->param("auth"), "auth-13800000000");
    auto nav = std::dynamic_pointer_cast<BaseNavVC>(page->navigationController()->presentedViewController());
    ASSERT_TRUE(nav);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginVC>(nav->topViewController()));
    EXPECT_EQ(ui.lastToast(), "登录已过期");
    EXPECT_EQ(service.count("getcard"), 1u);
}

TEST_F(GiftTabTest, ExpiredSignInRenewedSilentlyShowsNothing)
{
    signIn();
    service.on("getcard", Reply::answer("fail", "登录已过期", R"("no_login")"));
    service.on("login_by_auth",
               Reply::ok(R"({"username":"13800000000","auth":"auth-2","token":"tok-2","intergral":"500"})"));
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard");
    ui.pumpUntil([&] { return service.count("login_by_auth") == 1; });
    ui.pump();
    EXPECT_FALSE(page->navigationController()->presentedViewController());
    EXPECT_TRUE(ui.toastsShown().empty());
    EXPECT_TRUE(ui.isVisible(*page->getGiftView));
    EXPECT_EQ(*TempData::getuserdata()->token, "tok-2");
    EXPECT_EQ(service.count("getcard"), 1u);  // not repeated: the user confirms again

    service.on("getcard", Reply::ok(R"({"card":"C-2"})"));
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard", 2);
    EXPECT_EQ(service.lastRequest("getcard")->param("token"), "tok-2");
    EXPECT_TRUE(ui.byText("兑换码：C-2"));
}

TEST_F(GiftTabTest, TransportFailureOnlyLogs)
{
    signIn();
    service.on("getcard", Reply::raw("<html>busy</html>"));
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    kit::Log::clearRecent();
    ASSERT_TRUE(ui.tap("确定兑换"));
    settle("getcard");
    EXPECT_TRUE(kit::Log::contains("error "));
    EXPECT_TRUE(ui.isVisible(*page->getGiftView));
    EXPECT_FALSE(page->getSuccView);
}

// ---- popups without their page --------------------------------------------------------

namespace {

struct Closer : GetGiftViewDelegate, GiftDetailViewDelegate, GetSuccessViewDelegate {
    int closes = 0;
    std::vector<std::string> copied;
    std::vector<std::shared_ptr<GiftModel>> claims;
    void getGiftViewClose() override { ++closes; }
    void duihuan(const std::shared_ptr<GiftModel>& g) override { claims.push_back(g); }
    void giftDetailViewClose() override { ++closes; }
    void getSuccessViewClose() override { ++closes; }
    void getSuccessViewCopy(const std::string& code) override { copied.push_back(code); }
};

}  // namespace

TEST_F(GiftTabTest, PopupsTalkToTheirDelegateAndCloseThemselvesOnceItIsGone)
{
    auto host = ui.show(std::make_shared<kit::ViewController>());
    auto gift = giftOf("10", "1");
    const kit::Rect frame(20, 100, screenW() - 40, 240);

    struct Popup {
        std::string name;
        std::function<kit::ViewPtr(std::shared_ptr<Closer>)> make;  // null delegate: none set
    };
    const std::vector<Popup> popups = {
        {"GetGiftView",
         [&](std::shared_ptr<Closer> d) {
             auto v = std::make_shared<GetGiftView>(frame, gift);
             if (d) v->setDelegate(d);
             return v;
         }},
        {"GiftDetailView",
         [&](std::shared_ptr<Closer> d) {
             auto v = std::make_shared<GiftDetailView>(frame, "内容", "用法", 20.f, 20.f, gift);
             if (d) v->setDelegate(d);
             return v;
         }},
        {"GetSuccessView",
         [&](std::shared_ptr<Closer> d) {
             auto v = std::make_shared<GetSuccessView>(frame, "新手", "CODE-1");
             if (d) v->setDelegate(d);
             return v;
         }},
    };
    for (const auto& p : popups) {
        SCOPED_TRACE(p.name);
        auto closeIcon = [&](const kit::ViewPtr& v) { return ui.allByClass<kit::Button>(v).front(); };

        // With its delegate: the delegate is told and the popup stays until it acts.
        auto delegate = std::make_shared<Closer>();
        auto popup = p.make(delegate);
        host->view()->addSubview(popup);
        ASSERT_TRUE(ui.tap(closeIcon(popup)));
        EXPECT_EQ(delegate->closes, 1);
        EXPECT_TRUE(popup->superview());

        // Never given one: nothing happens.
        popup->removeFromSuperview();
        auto orphan = p.make(nullptr);
        host->view()->addSubview(orphan);
        ASSERT_TRUE(ui.tap(closeIcon(orphan)));
        EXPECT_TRUE(orphan->superview());
        orphan->removeFromSuperview();

        // Its delegate gone: it closes itself.
        auto abandoned = p.make(delegate);
        host->view()->addSubview(abandoned);
        delegate.reset();
        ASSERT_TRUE(ui.tap(closeIcon(abandoned)));
        EXPECT_FALSE(abandoned->superview());
    }

    // The foot buttons carry the pack and the code.
    auto d = std::make_shared<Closer>();
    auto confirmation = std::make_shared<GetGiftView>(frame, gift);
    confirmation->setDelegate(d);
    host->view()->addSubview(confirmation);
    ASSERT_TRUE(ui.tap("确定兑换"));
    ASSERT_EQ(d->claims.size(), 1u);
    EXPECT_EQ(d->claims[0], gift);
    confirmation->removeFromSuperview();
    auto success = std::make_shared<GetSuccessView>(frame, "新手", "CODE-1");
    success->setDelegate(d);
    host->view()->addSubview(success);
    ASSERT_TRUE(ui.tap("复制兑换码"));
    EXPECT_EQ(d->copied, std::vector<std::string>{"CODE-1"});
}

TEST_F(GiftTabTest, ClaimAnswerAfterThePageIsGoneDoesNothing)
{
    signIn();
    service.on("getcard", Reply::ok(R"({"card":"LATE"})").held());
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    std::weak_ptr<GameDetailVC> weak = page;
    page.reset();
    ui.setRoot(std::make_shared<kit::ViewController>());
    EXPECT_TRUE(weak.expired());
    service.release("getcard");
    ui.pumpUntil([&] { return service.count("getcard") == 1 && kit::HttpClient::shared().inFlight() == 0; });
    ui.pump();
    EXPECT_FALSE(ui.byTextContaining("LATE"));
}

TEST_F(GiftTabTest, CodeClaimedAfterTheConfirmationWasClosedStillShowsOverADimming)
{
    signIn();
    service.on("getcard", Reply::ok(R"({"card":"C-9"})").held());
    ASSERT_NO_FATAL_FAILURE((openGifts({pack("11", "新手礼包", "50")})));
    ASSERT_TRUE(confirm(0));
    ASSERT_TRUE(ui.tap("确定兑换"));
    ASSERT_TRUE(ui.tap(ui.allByClass<kit::Button>(page->getGiftView).front()));  // close icon
    EXPECT_FALSE(maskShown());
    service.release("getcard");
    settle("getcard");
    EXPECT_TRUE(ui.byText("兑换码：C-9"));
    EXPECT_TRUE(maskShown());
}
