// The recharge questions panel (alone and on the page), the discount and
// currency explanation popups, and the discount explanation page.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "recharge/CZXZView.h"
#include "recharge/DiscountDesView.h"
#include "recharge/DiscountDescripeVC.h"
#include "recharge/GiftsFixture.h"
#include "recharge/WhatIsMoneyView.h"
#include "service/GameModel.h"

using namespace giftstests;

namespace {

// What the panel told its delegate: (question, closed, h). Like the page,
// it makes room for the open answer, so that the rows under it can be tapped.
struct Recorder : CZXZViewDelegate {
    std::vector<std::tuple<int, bool, double>> told;
    std::weak_ptr<CZXZView> panel;
    void record(int n, bool closed, double h)
    {
        told.emplace_back(n, closed, h);
        if (auto p = panel.lock()) {
            kit::Rect f = p->frame();
            f.size.height = 160 + (closed ? 0 : h);
            p->setFrame(f);
        }
    }
    void openQuestion1(bool c, double h) override { record(1, c, h); }
    void openQuestion2(bool c, double h) override { record(2, c, h); }
    void openQuestion3(bool c, double h) override { record(3, c, h); }
    void openQuestion4(bool c, double h) override { record(4, c, h); }
};

bool turned(const kit::View& arrow)
{
    return arrow.transform() == kit::AffineTransform::rotation(std::numbers::pi / 2);
}

class QuestionsPanelTest : public ScreenTest {
protected:
    std::shared_ptr<CZXZView> panel;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void SetUp() override { build(); }
    void build()
    {
        auto host = ui.show(std::make_shared<kit::ViewController>());
        panel = std::make_shared<CZXZView>(kit::Rect(10, 20, screenW() - 20, 160));
        panel->setDelegate(recorder);
        recorder->panel = panel;
        host->view()->addSubview(panel);
    }
    std::vector<std::shared_ptr<kit::Button>> rows() const { return {panel->btn1, panel->btn2, panel->btn3, panel->btn4}; }
    std::vector<double> rowYs() const
    {
        std::vector<double> ys;
        for (auto& r : rows())
            ys.push_back(r->frame().y());
        return ys;
    }
    kit::ViewPtr arrow(int n) const
    {
        const kit::ViewPtr all[4] = {panel->img1, panel->img2, panel->img3, panel->img4};
        return all[n - 1];
    }
    bool flag(int n) const
    {
        const bool all[4] = {panel->flag1, panel->flag2, panel->flag3, panel->flag4};
        return all[n - 1];
    }
    std::vector<kit::ViewPtr> answers() const { return {panel->view1, panel->view2, panel->view3, panel->view4}; }
    int shownAnswers() const
    {
        int n = 0;
        for (auto& a : answers())
            n += a->hidden ? 0 : 1;
        return n;
    }
};

}  // namespace

TEST_F(QuestionsPanelTest, NewPanelShowsFourClosedQuestions)
{
    EXPECT_EQ(panel->w, screenW() - 20);
    EXPECT_EQ(panel->h, 30);
    EXPECT_EQ(rowYs(), (std::vector<double>{40, 70, 100, 130}));
    EXPECT_EQ(panel->btn4->frame().maxY(), 160);
    EXPECT_EQ(shownAnswers(), 0);
    for (auto& img : {panel->img1, panel->img2, panel->img3, panel->img4})
        EXPECT_TRUE(img->transform().isIdentity());
    EXPECT_TRUE(panel->flag1 && panel->flag2 && panel->flag3 && panel->flag4);
    EXPECT_TRUE(ui.byText("常见充值问题"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(ui.byText(CZXZView::questionText(n))) << n;
    EXPECT_EQ(panel->view1->frame(), kit::Rect(0, 70, panel->w, 90));
    EXPECT_EQ(panel->view4->frame(), kit::Rect(0, 160, panel->w, panel->h4));
}

TEST_F(QuestionsPanelTest, EachQuestionOpensUnderItsRowAfterTheArrowTurns)
{
    struct Case {
        int n;
        std::vector<double> rows;
        kit::Rect answer;
    };
    const double w = screenW() - 20;
    const std::vector<Case> cases = {
        {1, {40, 160, 190, 220}, {0, 70, w, 90}},
        {2, {40, 70, 190, 220}, {0, 100, w, 90}},
        {3, {40, 70, 100, 190}, {0, 130, w, 60}},
        {4, {40, 70, 100, 130}, {0, 160, w, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("question " + std::to_string(c.n));
        build();
        ASSERT_TRUE(ui.tap(rows()[c.n - 1]));
        EXPECT_EQ(rowYs(), c.rows);
        kit::Rect expected = c.answer;
        if (expected.height() < 0)
            expected.size.height = panel->h4;
        EXPECT_EQ(answers()[c.n - 1]->frame(), expected);
        EXPECT_TRUE(turned(*arrow(c.n)));
        // The answer shows when the 0.25 s movement is over; its flag is down at once.
        EXPECT_EQ(shownAnswers(), 0);
        EXPECT_FALSE(flag(c.n));
        ui.advance(0.24);
        EXPECT_EQ(shownAnswers(), 0);
        ui.advance(0.02);
        EXPECT_FALSE(answers()[c.n - 1]->hidden);
        EXPECT_EQ(shownAnswers(), 1);
        ASSERT_EQ(recorder->told.size(), 1u);
        EXPECT_EQ(recorder->told[0], std::make_tuple(c.n, false, panel->answerHeight(c.n)));
        recorder->told.clear();
    }
}

TEST_F(QuestionsPanelTest, OpeningAnotherQuestionClosesTheFirstWithoutTellingIt)
{
    ASSERT_TRUE(ui.tap(panel->btn1));
    ui.advance(0.3);
    recorder->told.clear();

    ASSERT_TRUE(ui.tap(panel->btn3));
    EXPECT_TRUE(panel->view1->hidden);  // at once
    EXPECT_TRUE(panel->flag1);
    EXPECT_TRUE(panel->img1->transform().isIdentity());
    EXPECT_TRUE(turned(*panel->img3));
    EXPECT_EQ(rowYs(), (std::vector<double>{40, 70, 100, 190}));
    EXPECT_EQ(recorder->told, (std::vector<std::tuple<int, bool, double>>{{3, false, 60}}));
    ui.advance(0.25);
    EXPECT_FALSE(panel->view3->hidden);
    EXPECT_EQ(shownAnswers(), 1);

    // Tapping it again folds it.
    recorder->told.clear();
    ASSERT_TRUE(ui.tap(panel->btn3));
    EXPECT_TRUE(panel->view3->hidden);
    EXPECT_TRUE(panel->img3->transform().isIdentity());
    EXPECT_EQ(rowYs(), (std::vector<double>{40, 70, 100, 130}));
    EXPECT_EQ(recorder->told, (std::vector<std::tuple<int, bool, double>>{{3, true, 60}}));
}

TEST_F(QuestionsPanelTest, QuickTapsNeverLeaveAClosedAnswerShowing)
{
    // Open 1 and close it again before its answer appeared.
    ASSERT_TRUE(ui.tap(panel->btn1));
    ui.advance(0.1);
    ASSERT_TRUE(ui.tap(panel->btn1));
    ui.advance(0.5);
    EXPECT_TRUE(panel->view1->hidden);
    EXPECT_TRUE(panel->flag1);

    // Open 1, then 2 before 1 appeared: only 2 shows.
    ASSERT_TRUE(ui.tap(panel->btn1));
    ui.advance(0.1);
    ASSERT_TRUE(ui.tap(panel->btn2));
    ui.advance(0.5);
    EXPECT_TRUE(panel->view1->hidden);
    EXPECT_FALSE(panel->view2->hidden);
    EXPECT_EQ(shownAnswers(), 1);
}

TEST_F(QuestionsPanelTest, WorksWithoutADelegate)
{
    panel->setDelegate({});
    ASSERT_TRUE(ui.tap(panel->btn2));
    ui.advance(0.3);
    EXPECT_FALSE(panel->view2->hidden);
    EXPECT_EQ(panel->frame().height(), 160);  // the panel never resizes itself
}

TEST_F(QuestionsPanelTest, AnswerTwoStylesItsPhraseWithoutALink)
{
    auto label = ui.allByClass<kit::Label>(panel->view2, false).front();
    ASSERT_TRUE(label->attributedText());
    const auto at = label->attributedText()->find(CZXZView::kAnswer2Link);
    ASSERT_TRUE(at);
    const auto runs = label->displayText().runs(label->textStyle());
    auto runAt = [&](std::size_t i) {
        for (const auto& r : runs)
            if (i >= r.charStart && i < r.charEnd)
                return r;
        return kit::AttributedString::Run{};
    };
    for (std::size_t i = *at; i < *at + 14; ++i) {
        EXPECT_EQ(runAt(i).color, kit::Color::fromHex(0x77a7ff));
        EXPECT_TRUE(runAt(i).underline);
    }
    EXPECT_FALSE(runAt(*at - 1).underline);
    EXPECT_FALSE(runAt(*at + 14).underline);
    EXPECT_EQ(runAt(0).color, kit::Color::fromHex(0x999999));
    EXPECT_FALSE(label->userInteractionEnabled);
}

TEST_F(QuestionsPanelTest, AnswerFourFollowsTheScreenWidth)
{
    const double wide = panel->h4;
    EXPECT_GT(wide, 0);
    kit::Screen::main().setMode(kit::Size(640, 1136));
    build();
    EXPECT_GT(panel->h4, wide);
    EXPECT_EQ(panel->view4->frame().height(), panel->h4);
    // Fourteen lines, four of them empty, no line feed at the end.
    const std::string text = CZXZView::answerText(4);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_NE(text.back(), '\n');
}

// ---- the panel on the page -------------------------------------------------------------

namespace {

class PageQuestionsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        openPage(game());
        ASSERT_TRUE(page->czxzView);
        ASSERT_EQ(page->czxzViewH, 160);
        ASSERT_EQ(page->czddViewH, 400);
        ASSERT_EQ(page->scrollContentH, 620);
    }
    void expectSizes(double panelH, double formH, double contentH)
    {
        EXPECT_EQ(page->czxzView->frame(), kit::Rect(10, 182, screenW() - 20, panelH));
        EXPECT_EQ(page->czddView->frame(), kit::Rect(0, page->btnView->frame().maxY(), screenW(), formH));
        EXPECT_EQ(page->mainScroll->contentSize(), kit::Size(0, contentH));
    }
};

}  // namespace

TEST_F(PageQuestionsTest, OpenOneSwitchToThreeAndClose)
{
    auto panel = page->czxzView;
    ASSERT_TRUE(ui.tap(panel->btn1));
    expectSizes(250, 490, 710);
    ui.advance(0.35);  // the page scrolls there in 0.3 s
    EXPECT_EQ(page->mainScroll->contentOffset().y, 310);
    EXPECT_FALSE(panel->view1->hidden);
    keepShot(ui, "questions-open-1");

    ASSERT_TRUE(ui.tap(panel->btn3));
    EXPECT_TRUE(panel->view1->hidden);
    expectSizes(220, 460, 680);
    ui.advance(0.35);
    EXPECT_EQ(page->mainScroll->contentOffset().y, 280);
    EXPECT_FALSE(panel->view3->hidden);
    keepShot(ui, "questions-open-3");

    ASSERT_TRUE(ui.tap(panel->btn3));
    expectSizes(160, 400, 620);
    EXPECT_EQ(page->mainScroll->contentOffset().y, 280);  // closing does not scroll
    ui.advance(0.3);
    EXPECT_TRUE(panel->view3->hidden);
}

TEST_F(PageQuestionsTest, OpeningTheLastQuestionGrowsByItsMeasuredHeight)
{
    auto panel = page->czxzView;
    ui.scroll(page->mainScroll, 200);
    ui.advance(1);  // past the end: it springs back first
    ASSERT_TRUE(ui.tap(panel->btn4));
    expectSizes(160 + panel->h4, 400 + panel->h4, 620 + panel->h4);
    ui.advance(0.35);
    EXPECT_EQ(page->mainScroll->contentOffset().y, 620 + panel->h4 - 400);
}

// ---- explanation popups ------------------------------------------------------------------

namespace {

struct PopupCloser : DiscountDesViewDelegate, WhatIsMoneyViewDelegate {
    int closes = 0;
    void discountDesViewClose() override { ++closes; }
    void WhatIsMoneyViewClose() override { ++closes; }
};

std::shared_ptr<GameModel> currencyGame(const std::optional<std::string>& currency)
{
    auto g = std::make_shared<GameModel>();
    g->plat_currency = currency;
    return g;
}

class ExplanationTest : public PageTest {};

}  // namespace

TEST_F(ExplanationTest, FontSizesFollowTheDisplayMode)
{
    struct Case {
        kit::Size mode;
        double size;
    };
    auto labelsOf = [&](const kit::ViewPtr& root) { return ui.allByClass<kit::Label>(root, false); };
    auto labelShowing = [&](const kit::ViewPtr& root, const std::string& part) -> std::shared_ptr<kit::Label> {
        for (auto& l : labelsOf(root))
            if (l->text().find(part) != std::string::npos)
                return l;
        return nullptr;
    };
    for (const Case& c : {Case{{640, 1136}, 12}, Case{{640, 960}, 12}, Case{{750, 1334}, 13}, Case{{1242, 2208}, 13}}) {
        SCOPED_TRACE(std::to_string(c.mode.width) + "x" + std::to_string(c.mode.height));
        kit::Screen::main().setMode(c.mode);
        const double W = screenW() - 40;

        auto discount = std::make_shared<DiscountDesView>(kit::Rect(20, 0, W, 430), currencyGame("元宝"));
        EXPECT_EQ(discount->fontSize(), c.size);
        int texts = 0;
        for (auto& label : labelsOf(discount)) {
            if (label->text().empty())
                continue;
            if (dynamic_cast<kit::Button*>(label->superviewPointer())) {
                EXPECT_EQ(label->font.size, 15) << "the button title keeps its size";
                continue;
            }
            EXPECT_EQ(label->font.size, c.size) << label->text();
            ++texts;
        }
        // Notice, two section tags, three badges and steps, method heading and
        // text, slogan, three features.
        EXPECT_EQ(texts, 15);

        auto money = std::make_shared<WhatIsMoneyView>(kit::Rect(20, 0, W, 300));
        for (const char* part : {"代金券，是平台货币的统称", "游戏账号里面代金券有余额时"}) {
            auto answer = labelShowing(money, part);
            ASSERT_TRUE(answer) << part;
            EXPECT_EQ(answer->font.size, c.size);
            EXPECT_EQ(answer->text().rfind("        ", 0), 0u);  // the eight-space indent
        }
        EXPECT_EQ(labelShowing(money, "什么是代金券")->font.size, 13);
        EXPECT_EQ(labelShowing(money, "关于代金券？")->font.size, 18);
    }
}

TEST_F(ExplanationTest, DiscountPopupTextsAndCurrency)
{
    auto discount = std::make_shared<DiscountDesView>(kit::Rect(20, 0, 335, 430), currencyGame("元宝"));
    auto has = [&](const std::string& text) { return !ui.allByText(text, discount, false).empty(); };
    EXPECT_TRUE(has("以折扣价购买元宝；"));
    EXPECT_TRUE(has("将元宝充值进游戏即可。"));
    EXPECT_TRUE(has("在游戏内点“充值”，选择元宝支付。"));
    auto notice = std::dynamic_pointer_cast<kit::Label>(
        ui.allByText("※Vexo手游折扣，仅支持本APP下载和注册的游戏！", discount, false).front());
    EXPECT_EQ(colourAt(*notice, 0), kit::Color::fromHex(0xff5151));
    EXPECT_EQ(colourAt(*notice, 1), kit::Color::fromHex(0x666666));
    auto feature = std::dynamic_pointer_cast<kit::Label>(
        ui.allByText("特色②：自动打折，任意时间充值无障碍", discount, false).front());
    EXPECT_EQ(colourAt(*feature, 2), kit::Color::fromHex(0xff5151));
    EXPECT_EQ(colourAt(*feature, 3), kit::Color::fromHex(0x999999));
    auto badge = std::dynamic_pointer_cast<kit::Label>(ui.allByText("1", discount, false).front());
    EXPECT_EQ(badge->frame(), kit::Rect(10, 115, 20, 20));
    EXPECT_EQ(badge->borderWidth, 1);

    // An empty name leaves nothing in its place; none at all reads as the general word.
    auto empty = std::make_shared<DiscountDesView>(kit::Rect(20, 0, 335, 430), currencyGame(""));
    EXPECT_FALSE(ui.allByText("以折扣价购买；", empty, false).empty());
    auto none = std::make_shared<DiscountDesView>(kit::Rect(20, 0, 335, 430), currencyGame(std::nullopt));
    EXPECT_FALSE(ui.allByText("以折扣价购买代金券；", none, false).empty());
}

TEST_F(ExplanationTest, PopupsOnASmallScreenAndClosing)
{
    kit::Screen::main().setMode(kit::Size(640, 1136));
    openPage(game());
    page->to_zksm();
    ASSERT_TRUE(page->desView);
    EXPECT_EQ(page->desView->frame(), kit::Rect(20, 69, 280, 430));
    EXPECT_EQ(page->mask->frame(), kit::Rect(0, 0, 320, 568));
    EXPECT_EQ(page->mask->backgroundColor, kit::Color::fromHex(0x000000, 0.4));
    auto ok = ui.byText("我知道了", page->desView);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->frame().origin, kit::Point(65, 375));
    keepShot(ui, "discount-popup-small");
    ASSERT_TRUE(ui.tap(ok));
    EXPECT_FALSE(page->desView->superview());
    EXPECT_FALSE(page->mask->superview());

    page->moneyDescription();
    ASSERT_TRUE(page->whatView);
    EXPECT_EQ(page->whatView->frame(), kit::Rect(20, 134, 280, 300));
    keepShot(ui, "currency-popup-small");
    // Its close icon.
    ASSERT_TRUE(ui.tap(ui.allByClass<kit::Button>(page->whatView).front()));
    EXPECT_FALSE(page->whatView->superview());
    EXPECT_FALSE(page->mask->superview());
}

TEST_F(ExplanationTest, DiscountPopupEndsEditingCurrencyPopupDoesNot)
{
    openPage(game());
    ASSERT_TRUE(page->accText);
    ASSERT_TRUE(page->accText->becomeFirstResponder());
    page->to_zksm();
    EXPECT_FALSE(page->accText->isFirstResponder());
    page->discountDesViewClose();

    ASSERT_TRUE(page->accText->becomeFirstResponder());
    page->moneyDescription();
    EXPECT_TRUE(page->accText->isFirstResponder());
}

TEST_F(ExplanationTest, PopupWhosePageIsGoneClosesItself)
{
    auto host = ui.show(std::make_shared<kit::ViewController>());
    auto closer = std::make_shared<PopupCloser>();
    auto discount = std::make_shared<DiscountDesView>(kit::Rect(20, 100, 335, 430), currencyGame("元宝"));
    discount->setDelegate(closer);
    host->view()->addSubview(discount);
    ASSERT_TRUE(ui.tap("我知道了"));
    EXPECT_EQ(closer->closes, 1);
    EXPECT_TRUE(discount->superview());
    closer.reset();
    ASSERT_TRUE(ui.tap("我知道了"));
    EXPECT_FALSE(discount->superview());

    auto money = std::make_shared<WhatIsMoneyView>(kit::Rect(20, 100, 335, 300));
    host->view()->addSubview(money);
    ASSERT_TRUE(ui.tap("我知道了"));
    EXPECT_TRUE(money->superview());  // never had a delegate: stays
    auto other = std::make_shared<PopupCloser>();
    money->setDelegate(other);
    other.reset();
    ASSERT_TRUE(ui.tap("我知道了"));
    EXPECT_FALSE(money->superview());
}

// ---- the discount explanation page ---------------------------------------------------------

namespace {

class DiscountPageTest : public ScreenTest {
protected:
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<DiscountDescripeVC> vc;

    void open()
    {
        nav = std::make_shared<BaseNavVC>(std::make_shared<kit::ViewController>());
        ui.setRoot(nav);
        nav->setNavigationBarHidden(true);
        vc = std::make_shared<DiscountDescripeVC>();
        vc->setHidesBottomBarWhenPushed(true);
        nav->push(vc, true);
        ui.advance(1);
    }
    void expectPlainBarAgain()
    {
        EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(nav->navigationBar()->barTintColor(), kit::Color::white());
        EXPECT_EQ(nav->navigationBar()->tintColor(), kit::Color::white());
        EXPECT_EQ(nav->navigationBar()->titleTextAttributes().color, kit::Color::black());
    }
    std::shared_ptr<kit::ImageView> picture() const { return ui.allByClass<kit::ImageView>(vc->view(), false).front(); }
};

}  // namespace

TEST_F(DiscountPageTest, ShowsThePictureUnderAPurpleBar)
{
    open();
    EXPECT_EQ(vc->title(), "折扣说明");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->navigationBar()->barTintColor(), kit::Color::fromHex(0x721aa6));
    EXPECT_EQ(nav->navigationBar()->tintColor(), kit::Color::fromHex(0x721aa6));
    EXPECT_EQ(nav->navigationBar()->titleTextAttributes().color, kit::Color::white());
    EXPECT_EQ(vc->view()->backgroundColor, kit::Color::white());
    EXPECT_NEAR(picture()->frame().height(), 375.0 * 2147 / 720, 1e-9);  // 1118.2
    auto scroll = ui.allByClass<kit::ScrollView>(vc->view(), false).front();
    EXPECT_EQ(scroll->contentSize().width, 0);
    EXPECT_NEAR(scroll->contentSize().height, 375.0 * 2147 / 720, 1e-9);
    keepShot(ui, "discount-page");
}

TEST_F(DiscountPageTest, BackArrowPopsAndPutsThePlainBarBack)
{
    open();
    auto item = vc->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    EXPECT_EQ(item->customView()->frame().size, kit::Size(50, 44));
    ASSERT_TRUE(ui.tap(item->customView()));
    ui.advance(1);
    expectPlainBarAgain();
}

TEST_F(DiscountPageTest, BottomZonePopsOnASmallScreen)
{
    kit::Screen::main().setMode(kit::Size(640, 1136));
    open();
    const double pictureH = 320.0 * 2147 / 720;  // 954.2
    EXPECT_NEAR(picture()->frame().height(), pictureH, 1e-9);
    auto zone = ui.allByClass<kit::Button>(picture()->superview(), false).front();
    EXPECT_NEAR(zone->frame().y(), pictureH - 100, 1e-9);
    EXPECT_EQ(zone->frame().height(), 100);
    ui.scroll(picture()->superview(), 2000);
    ui.advance(1);  // the picture's end springs back under the bar
    ASSERT_TRUE(ui.tap(zone));
    ui.advance(1);
    expectPlainBarAgain();
}
