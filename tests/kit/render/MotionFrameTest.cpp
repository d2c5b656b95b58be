// Motion in the window: while a screen is pushed and popped, a sign-in
// screen rises and goes down, a panel slides up and an arrow turns, every
// frame the window draws (only what changed, over the last frame) equals a
// whole repaint of what the screen shows at that instant, and the window
// draws nothing more once everything has stopped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/render/FrameCompare.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

using namespace kit;
using kittest::compare;
using kittest::Difference;

namespace {

// A screen with a coloured body, a caption and a row of blocks.
class Page : public ViewController {
public:
    Page(std::string name, std::uint32_t colour) : name_(std::move(name)), colour_(colour) { setTitle(name_); }
    void viewDidLoad() override {
        view()->backgroundColor = Color::fromHex(colour_);
        auto caption = make<Label>(Rect(20, 100, 335, 40));
        caption->setText(name_ + " 页面");
        caption->font = Font::bold(24);
        view()->addSubview(caption);
        for (int i = 0; i < 4; ++i) {
            auto block = make<View>(Rect(20 + i * 85, 200 + i * 60, 70, 70));
            block->backgroundColor = Color::fromHex(0x222222 + 0x303030 * i);
            block->cornerRadius = 8;
            view()->addSubview(block);
        }
    }

private:
    std::string name_;
    std::uint32_t colour_;
};

class MotionFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::freshWindowWorld();
        home = std::make_shared<Page>("首页", 0xeeeeee);
        nav = std::make_shared<NavigationController>(home);
        other = std::make_shared<NavigationController>(std::make_shared<Page>("消息", 0xddeeff));
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({nav, other});
        window = std::make_shared<Window>();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        Application::shared().reset();
        RunLoop::main().reset();
    }

    // Steps the window frame by frame through `seconds` of the manual clock
    // (one frame of the run loop's at a time); every frame must equal a
    // whole repaint. Returns the frames drawn. Keeps pictures of an early
    // and the middle frame when VEXO_KEEP_SHOTS names a folder.
    int play(SdlWindow& sdl, double seconds, const std::string& name) {
        int frames = 0;
        const int steps = static_cast<int>(std::round(seconds / RunLoop::kFrameInterval));
        for (int i = 0; i < steps; ++i) {
            SCOPED_TRACE(name + ", frame " + std::to_string(i));
            RunLoop::main().advance(RunLoop::kFrameInterval);
            const auto before = sdl.framesPresented();
            sdl.step(0);
            frames += static_cast<int>(sdl.framesPresented() - before);
            const Surface whole = Painter::render(*window, 2.0);
            const Difference d = compare(sdl.frame(), whole);
            EXPECT_EQ(d.count, 0) << "first at (" << d.x << ", " << d.y << "): " << std::hex << d.was << " for "
                                  << d.is;
            if (d.count) return frames;
            if (i == 2 || i == steps / 2)
                if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
                    renderToPNG(*window, std::string(keep) + "/motion-" + name + "-" + std::to_string(i) + ".png");
        }
        return frames;
    }

    // After the motion: within one frame the window has nothing to draw and
    // the run loop nothing to wake for.
    void expectStill(SdlWindow& sdl) {
        RunLoop::main().advance(RunLoop::kFrameInterval);
        sdl.step(0);
        const auto before = sdl.framesPresented();
        EXPECT_FALSE(RunLoop::main().wantsFrames());
        EXPECT_FALSE(Animator::isAnimating());
        sdl.step(0);
        EXPECT_EQ(sdl.framesPresented(), before);
    }

    std::shared_ptr<Page> home;
    std::shared_ptr<NavigationController> nav, other;
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<Window> window;
};

}  // namespace

TEST_F(MotionFrameTest, APushAndAPopDrawEveryFrameAsAWholeRepaint) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    sdl.step(0);
    auto detail = std::make_shared<Page>("详情", 0xffe4e4);
    detail->setHidesBottomBarWhenPushed(true);
    nav->push(detail, true);
    // Half way: the new screen has come part of the way in from the right,
    // the old one is moving left under it, the tab bar leaving with it.
    RunLoop::main().advance(TransitionTimes::kPush / 2);
    auto dv = detail->view();
    const double w = window->bounds().width();
    const double x = dv->presentedFrame().x();
    EXPECT_GT(x, 0.2 * w);
    EXPECT_LT(x, 0.8 * w);
    EXPECT_EQ(dv->frame().x(), 0) << "the model is where it ends";
    const Rect tabBar = tabs->tabBar()->presentedFrame();
    EXPECT_NEAR(tabBar.maxX(), x, 1e-6) << "the tab bar keeps its edge at the new screen's edge";
    EXPECT_NEAR(home->view()->presentedFrame().x(), -(w - x) / 3, 1e-6);
    sdl.step(0);
    EXPECT_GT(play(sdl, TransitionTimes::kPush, "push"), 5);
    expectStill(sdl);
    EXPECT_EQ(dv->presentedFrame().x(), 0);

    nav->pop(true);
    EXPECT_GT(play(sdl, TransitionTimes::kPush + 0.05, "pop"), 5);
    expectStill(sdl);
}

TEST_F(MotionFrameTest, APresentedScreenRisesAndGoesDown) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    sdl.step(0);
    auto login = std::make_shared<NavigationController>(std::make_shared<Page>("登录", 0xffffff));
    home->present(login, true);
    RunLoop::main().advance(TransitionTimes::kPresent / 2);
    const double h = window->bounds().height();
    const double y = login->view()->presentedFrame().y();
    EXPECT_GT(y, 0.2 * h);
    EXPECT_LT(y, 0.8 * h);
    // Above it the screen it covers still shows, though it left the tree.
    EXPECT_EQ(tabs->view()->superview(), nullptr);
    EXPECT_EQ(renderToSurface(*window).colorAt(300, 0.1 * h).hex(), 0xeeeeeeu);
    sdl.step(0);
    EXPECT_GT(play(sdl, TransitionTimes::kPresent, "present"), 5);
    expectStill(sdl);

    login->dismiss(true);
    EXPECT_GT(play(sdl, TransitionTimes::kPresent + 0.05, "dismiss"), 5);
    expectStill(sdl);
}

// A popup's panel slides up from below the screen while an arrow turns a
// quarter and a line moves under a tab: the app's own animations.
TEST_F(MotionFrameTest, APanelSlidingAndAnArrowTurningDrawEveryFrameAsAWholeRepaint) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    auto root = home->view();
    auto mask = make<View>(root->bounds());
    mask->backgroundColor = Color(0, 0, 0, 0.4);
    root->addSubview(mask);
    auto panel = make<View>(Rect(0, 667, 375, 200));
    panel->backgroundColor = Color::white();
    panel->shadowOpacity = 0.3;
    panel->shadowRadius = 6;
    root->addSubview(panel);
    auto arrow = make<View>(Rect(300, 120, 24, 12));
    arrow->backgroundColor = Color::fromHex(0xff5151);
    root->addSubview(arrow);
    auto line = make<View>(Rect(0, 150, 125, 2));
    line->backgroundColor = Color::fromHex(0xff5151);
    root->addSubview(line);
    sdl.step(0);
    View::animate(0.25, [&] {
        panel->setFrame(Rect(0, 467, 375, 200));
        arrow->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
        line->setFrame(Rect(125, 150, 125, 2));
    });
    EXPECT_GT(play(sdl, 0.3, "panel"), 10);
    expectStill(sdl);
    EXPECT_EQ(panel->presentedFrame(), Rect(0, 467, 375, 200));
}

// What ends early leaves nothing behind: a slide taken over mid-way by
// another, a view taken out while it moves; and a cross-dissolve shows the
// old look fading into the new one.
TEST_F(MotionFrameTest, InterruptedAndRemovedMotionAndACrossDissolveLeaveNothingStale) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    auto root = home->view();
    auto card = make<View>(Rect(20, 300, 120, 80));
    card->backgroundColor = Color::fromHex(0x77a7ff);
    card->cornerRadius = 10;
    root->addSubview(card);
    auto ball = make<View>(Rect(300, 500, 40, 40));
    ball->backgroundColor = Color::fromHex(0xffb23c);
    ball->cornerRadius = 20;
    root->addSubview(ball);
    auto badge = make<View>(Rect(240, 120, 100, 40));
    badge->backgroundColor = Color::fromHex(0xff0000);
    root->addSubview(badge);
    sdl.step(0);

    View::animate(0.4, [&] {
        card->setFrame(Rect(200, 420, 120, 80));
        ball->setCenter(Point(60, 600));
    });
    View::transition(badge, 0.4, View::kTransitionCrossDissolve, [&] { badge->backgroundColor = Color::fromHex(0x0000ff); });
    play(sdl, 0.2, "interrupted-before");
    // Half way: the badge is a blend of red and blue.
    const Color mid = renderToSurface(*window).colorAt(290, 140);
    EXPECT_GT(mid.r, 0.2);
    EXPECT_GT(mid.b, 0.2);
    // Taken over from where it is, and the ball taken out mid-way.
    View::animate(0.3, [&] { card->setFrame(Rect(20, 200, 120, 80)); });
    ball->removeFromSuperview();
    play(sdl, 0.4, "interrupted-after");
    expectStill(sdl);
    EXPECT_EQ(renderToSurface(*window).colorAt(290, 140).hex(), 0x0000ffu);
    EXPECT_EQ(card->presentedFrame(), Rect(20, 200, 120, 80));
}

// A small ball glides by fractions of a point over a field of rounded
// cards and round badges: every frame redraws only where the ball was and
// is, cutting through the shapes it passes, and still equals a whole
// repaint pixel for pixel (the shapes' edge pixels come out the same
// whichever part of them a frame draws).
TEST_F(MotionFrameTest, ABallGlidingOverRoundedShapesLeavesTheirEdgesAsAWholeRepaint) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    auto root = home->view();
    for (int i = 0; i < 12; ++i) {
        auto shape = make<View>(Rect(15.3 + (i % 4) * 88.7, 150.6 + (i / 4) * 97.9, 60 + i % 3 * 7.1, 44 + i % 2 * 21.3));
        shape->backgroundColor = Color::fromHex(0x3050a0 + 0x0a1408 * i);
        shape->cornerRadius = i % 2 ? 9.5 : 30;
        shape->borderWidth = i % 3 == 0 ? 1.5 : 0;
        shape->borderColor = Color::fromHex(0xffb23c);
        root->addSubview(shape);
    }
    auto ball = make<View>(Rect(10, 140, 14, 14));
    ball->backgroundColor = Color::fromHex(0xff5151);
    ball->cornerRadius = 7;
    root->addSubview(ball);
    sdl.step(0);
    View::animate(1.0, [&] { ball->setFrame(Rect(352.7, 431.3, 14, 14)); });
    EXPECT_GT(play(sdl, 1.05, "ball"), 50);
    expectStill(sdl);
}

// A push onto a screen without the bar: the bar leaves with the screen it
// belonged to, showing what it showed (not the next screen's items, not a
// look the leaving screen gave it for the next one).
TEST_F(MotionFrameTest, ABarThatHidesLeavesShowingWhatItShowed) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    struct Bare : Page {
        using Page::Page;
        void viewWillAppear(bool animated) override { navigationController()->setNavigationBarHidden(true); }
    };
    sdl.step(0);
    const Surface before = renderToSurface(*window);
    auto bare = std::make_shared<Bare>("无栏", 0xfff0d0);
    nav->push(bare, true);
    // The leaving screen gives the bar another look (as a screen may).
    nav->navigationBar()->setBarTintColor(Color::fromHex(0x000000));
    EXPECT_TRUE(nav->navigationBar()->hidden);
    RunLoop::main().advance(TransitionTimes::kPush / 2);
    const Surface mid = renderToSurface(*window);
    // Its left part is the bar as it was, moved left with its edge at the
    // incoming screen's edge.
    const double edge = bare->view()->presentedFrame().x();
    EXPECT_EQ(mid.colorAt(edge - 4, 40).hex(), before.colorAt(window->bounds().width() - 4, 40).hex());
    EXPECT_EQ(mid.colorAt(edge + 4, 40).hex(), 0xfff0d0u);
    EXPECT_GT(play(sdl, TransitionTimes::kPush, "bar-leaves"), 5);
    expectStill(sdl);
}

// A deleted row fades under the rows after it, which close up over it: in
// every frame each row drawn whole over it, and the frames as a whole
// repaint.
TEST_F(MotionFrameTest, ADeletedRowFadesUnderTheRowsClosingUp) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    struct Colours : TableViewDataSource, TableViewDelegate {
        std::vector<std::uint32_t> rows{0xff5151, 0x77a7ff, 0xffb23c, 0x22c55e, 0x8b5cf6, 0x0ea5e9};
        long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(rows.size()); }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
            auto cell = tv.dequeueReusableCell("Row");
            if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
            cell->backgroundColor = Color::fromHex(rows[static_cast<std::size_t>(ip.row)]);
            return cell;
        }
        double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 60; }
    };
    auto colours = std::make_shared<Colours>();
    auto table = make<TableView>(Rect(0, 100, 375, 400));
    table->setDataSource(colours);
    table->setDelegate(colours);
    home->view()->addSubview(table);
    sdl.step(0);
    colours->rows.erase(colours->rows.begin() + 1);
    table->deleteRowsAtIndexPaths({IndexPath::forRow(1, 0)});
    RunLoop::main().advance(TransitionTimes::kRowChange / 2);
    // Half way the next row has come half its height up over the fading one.
    const double top = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->presentedFrame().y();
    EXPECT_NEAR(top, 90, 0.5);
    EXPECT_EQ(renderToSurface(*window).colorAt(100, 100 + top + 5).hex(), 0xffb23cu);
    EXPECT_GT(play(sdl, TransitionTimes::kRowChange, "row-deleted"), 5);
    expectStill(sdl);
}
