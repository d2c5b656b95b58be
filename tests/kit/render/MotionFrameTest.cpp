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
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarController.h"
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
        installRenderer();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().reset();
        Application::shared().reset();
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
