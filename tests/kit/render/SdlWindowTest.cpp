#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Timer.h"
#include "kit/render/FrameSignature.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/QuietPage.h"
#include "kit/ui/WebPage.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

// The window on SDL's dummy video driver: no display needed.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        installRenderer();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        clock_ = std::make_shared<ManualClock>();
        RunLoop::main().reset();
        RunLoop::main().setClock(clock_);
    }
    void TearDown() override {
        if (auto r = View::firstResponder()) r->resignFirstResponder();
        RunLoop::main().reset();
    }

    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    // A white window, shown, with a label that says 第一页.
    static std::pair<std::shared_ptr<Window>, std::shared_ptr<Label>> pageWithLabel() {
        auto root = make<Window>(Rect(0, 0, 375, 667));
        root->backgroundColor = Color::white();
        auto label = make<Label>(Rect(20, 100, 300, 30));
        label->setText("第一页");
        root->addSubview(label);
        root->makeKeyAndVisible();
        return {root, label};
    }

    std::shared_ptr<ManualClock> clock_;
};

// The same session on a plain view and on a kit Window (which takes the
// events through its own entry points).
TEST_F(SdlWindowTest, ShowsTheTreeAndTurnsClicksAndKeysIntoTapsAndTyping) {
    for (const bool kitWindow : {false, true}) {
        SCOPED_TRACE(kitWindow ? "Window root" : "View root");
        ViewPtr root = kitWindow ? ViewPtr(make<Window>(Rect(0, 0, 375, 667))) : make<View>(Rect(0, 0, 375, 667));
        root->backgroundColor = Color::fromHex(0x336699);
        auto button = make<Button>(Rect(100, 100, 100, 44));
        button->setTitle("确定");
        int taps = 0;
        button->addTarget([&taps](Control&) { ++taps; }, ControlEvent::TouchUpInside);
        auto field = make<TextField>(Rect(20, 300, 300, 40));
        root->addSubview(button);
        root->addSubview(field);
        if (kitWindow) std::static_pointer_cast<Window>(root)->makeKeyAndVisible();

        SdlWindow window(*root, 0.5);
        if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();

        window.present();
        ASSERT_EQ(window.frame().width(), 750);
        ASSERT_EQ(window.frame().height(), 1334);
        EXPECT_EQ(window.frame().pixelAtPoint(10, 10) & 0xffffff, 0x336699u);

        // A click in window pixels (half size: a pixel a point) at the
        // button's centre (150, 122 points).
        window.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 150, 122));
        window.handleEvent(mouse(SDL_MOUSEBUTTONUP, 150, 122));
        EXPECT_EQ(taps, 1);
        // Pressed on the button, released far away: no tap.
        window.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 150, 122));
        window.handleEvent(mouse(SDL_MOUSEMOTION, 150, 450));
        window.handleEvent(mouse(SDL_MOUSEBUTTONUP, 150, 450));
        EXPECT_EQ(taps, 1);

        ASSERT_TRUE(field->becomeFirstResponder());
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::snprintf(text.text.text, sizeof text.text.text, "%s", "充值ab");
        window.handleEvent(text);
        EXPECT_EQ(field->text(), "充值ab");
        SDL_Event back{};
        back.type = SDL_KEYDOWN;
        back.key.keysym.sym = SDLK_BACKSPACE;
        window.handleEvent(back);
        EXPECT_EQ(field->text(), "充值a");
        field->resignFirstResponder();

        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_FALSE(window.step(0));
    }
}

// The desktop's ways in a phone window: the wheel scrolls what is under the
// pointer, Return is the focused field's return key, copied text reaches
// the desktop clipboard.
TEST_F(SdlWindowTest, WheelReturnAndClipboardWorkAsOnTheDesktop) {
    auto root = make<Window>(Rect(0, 0, 375, 667));
    auto page = make<ScrollView>(Rect(0, 0, 375, 667));
    page->setContentSize(Size(0, 2000));
    int refreshes = 0;
    RefreshHeader::install(page, [&refreshes] { ++refreshes; });
    auto strip = make<ScrollView>(Rect(0, 100, 375, 150));
    strip->setContentSize(Size(1500, 0));
    page->addSubview(strip);
    auto field = make<TextField>(Rect(20, 400, 300, 40));
    page->addSubview(field);
    root->addSubview(page);
    root->makeKeyAndVisible();

    SdlWindow window(*root, 0.5);  // window pixels are points
    if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
    auto wheel = [&](int x, int y, float dx, float dy, SDL_Keymod mods = KMOD_NONE) {
        SDL_SetModState(mods);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        e.wheel.preciseX = dx;
        e.wheel.preciseY = dy;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        window.handleEvent(e);
        SDL_SetModState(KMOD_NONE);
    };

    // Up at the top: nothing moves, and no pull-to-refresh.
    wheel(200, 500, 0, 1);
    EXPECT_EQ(page->contentOffset(), Point(0, 0));
    EXPECT_EQ(refreshes, 0);
    // Down over the sideways strip: the page, which can move that way, scrolls.
    wheel(200, 150, 0, -2);
    EXPECT_EQ(page->contentOffset(), Point(0, 80));
    EXPECT_EQ(strip->contentOffset(), Point(0, 0));
    // Sideways (a tilt, or Shift with the wheel) over the strip moves the strip.
    wheel(200, 100, 1, 0);
    EXPECT_EQ(strip->contentOffset(), Point(40, 0));
    wheel(200, 100, 0, -1, KMOD_LSHIFT);
    EXPECT_EQ(strip->contentOffset(), Point(80, 0));
    EXPECT_EQ(page->contentOffset(), Point(0, 80));
    // The page stops at its end.
    for (int i = 0; i < 60; ++i) wheel(200, 500, 0, -1);
    EXPECT_EQ(page->contentOffset(), Point(0, 2000 - 667));

    // Return on the focused field asks its delegate, as the phone's key does.
    struct Returns : TextFieldDelegate {
        int count = 0;
        bool textFieldShouldReturn(TextField&) override { return ++count, true; }
    };
    auto returns = std::make_shared<Returns>();
    field->setDelegate(returns);
    ASSERT_TRUE(field->becomeFirstResponder());
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    window.handleEvent(enter);
    EXPECT_EQ(returns->count, 1);
    field->resignFirstResponder();

    // Text the app copies goes to the desktop's clipboard too.
    Pasteboard::general().setString("GIFT-8H3K-22QX");
    char* desktop = SDL_GetClipboardText();
    EXPECT_STREQ(desktop, "GIFT-8H3K-22QX");
    SDL_free(desktop);
}

// A page that draws a square wherever it was told to, and says where it drew
// anew when a window looks (as the engine's pages do).
struct SquarePage : kittest::QuietPage {
    Point at{10, 10};
    std::optional<Rect> drawn;
    void moveTo(Point p) {
        const Rect before(at.x, at.y, 20, 20);
        at = p;
        drawn = before.united(Rect(at.x, at.y, 20, 20));
    }
    bool paint(Canvas& canvas, const Rect& rect) override {
        if (FrameSignature::signPage(canvas, this, rect, drawn)) return true;
        canvas.fillRect(rect, Color::fromHex(0x2255aa));
        canvas.fillRect(Rect(rect.x() + at.x, rect.y() + at.y, 20, 20), Color::fromHex(0xffcc00));
        return true;
    }
};

// At rest the window draws nothing: a turn that ran work draws a frame only
// when the views would look different, or when a page drew, or when the
// desktop lost the window's pixels.
TEST_F(SdlWindowTest, AFrameIsDrawnOnlyWhenWhatItShowsChanged) {
    SquarePage* page = nullptr;
    WebView::setPageFactory([&page](WebPageClient&) {
        auto p = std::make_unique<SquarePage>();
        page = p.get();
        return p;
    });
    auto root = make<Window>(Rect(0, 0, 375, 667));
    root->backgroundColor = Color::white();
    auto label = make<Label>(Rect(20, 100, 300, 30));
    label->setText("余额 0");
    root->addSubview(label);
    auto strip = make<ScrollView>(Rect(0, 200, 375, 100));
    strip->setContentSize(Size(375 * 3, 100));
    auto farAway = make<Label>(Rect(375 * 2 + 20, 20, 200, 30));
    farAway->setText("第三页");
    strip->addSubview(farAway);
    root->addSubview(strip);
    auto web = make<WebView>(Rect(0, 400, 375, 200));
    root->addSubview(web);
    web->loadRequest("http://127.0.0.1:9/page");
    WebView::setPageFactory(nullptr);
    ASSERT_NE(page, nullptr);
    root->makeKeyAndVisible();

    SdlWindow window(*root, 0.5);
    if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    window.step(0);
    const auto first = window.framesPresented();
    EXPECT_EQ(first, 1u);

    struct Turn {
        const char* what;
        std::function<void()> work;
        bool draws;
    } turns[] = {
        {"nothing ran", nullptr, false},
        {"work that changes nothing on screen", [] {}, false},
        {"the same text set again", [&] { label->setText("余额 0"); }, false},
        {"a new text", [&] { label->setText("余额 120"); }, true},
        {"a change off screen (another page of a strip)", [&] { farAway->setText("第三页 new"); }, false},
        {"the strip turns to that page", [&] { strip->setContentOffset(Point(375 * 2, 0)); }, true},
        {"a hidden view", [&] { label->hidden = true; }, true},
        {"a page drew", [&] {
             page->moveTo(Point(100, 50));
             RunLoop::main().markScreenChanged();
         }, true},
        {"a source looked for changes and no page drew", [] { RunLoop::main().markScreenChanged(); }, false},
    };
    auto frames = first;
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.what);
        if (t.work) RunLoop::main().post(t.work);
        window.step(0);
        EXPECT_EQ(window.framesPresented(), frames + (t.draws ? 1 : 0));
        frames = window.framesPresented();
    }

    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    window.step(0);
    EXPECT_EQ(window.framesPresented(), frames + 1);
    frames = window.framesPresented();

    // Something that moves (a carousel turning a page every 3 s) costs its
    // own frames and none between them, whatever else the timers do.
    RunLoop::main().post([&] { label->hidden = false; });
    int pageTurns = 0;
    auto turn =
        Timer::scheduled(3.0, true, [&](Timer&) { label->setText("第" + std::to_string(++pageTurns) + "页"); });
    int ticks = 0;
    auto busy = Timer::scheduled(0.3, true, [&](Timer&) { ++ticks; });
    window.step(0);
    frames = window.framesPresented();  // the label shown again
    for (int i = 0; i < 90; ++i) {
        RunLoop::main().advance(0.1);
        window.step(0);
    }
    EXPECT_EQ(pageTurns, 3);
    EXPECT_GE(ticks, 29);
    EXPECT_EQ(window.framesPresented(), frames + 3);
}

// The window draws what a turn changed before the loop sleeps: its first
// frame before the first wait, and what a task or a timer changed before
// the wait that follows, so no other event is needed to show it.
TEST_F(SdlWindowTest, WhatATurnChangedIsDrawnBeforeTheLoopWaits) {
    const auto page = pageWithLabel();
    const auto& root = page.first;
    const auto& label = page.second;
    SdlWindow window(*root, 0.5);
    if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // A source of the loop: it sees how many frames there are whenever the
    // loop is about to wait.
    struct Probe : RunLoop::EventSource {
        explicit Probe(SdlWindow& w) : window(w) {}
        double prepare(std::vector<pollfd>&) override {
            seen.push_back(window.framesPresented());
            return -1;
        }
        bool dispatch(const pollfd*, std::size_t) override { return false; }
        SdlWindow& window;
        std::vector<std::uint64_t> seen;
    };
    auto probe = std::make_shared<Probe>(window);
    const auto id = RunLoop::main().addSource(probe);

    RunLoop::main().runOnce(0);  // the loop's own turn, not the window's step
    ASSERT_FALSE(probe->seen.empty());
    EXPECT_EQ(probe->seen.back(), 1u) << "the first frame comes before the first wait";

    RunLoop::main().post([&] { label->setText("第二页"); });
    RunLoop::main().runOnce(0);
    EXPECT_EQ(probe->seen.back(), 2u) << "a task's change is drawn before the wait after it";

    // A timer fires at the end of a turn: the next turn draws it before it waits.
    RunLoop::main().schedule(0, [&] { label->setText("第三页"); });
    RunLoop::main().runOnce(0);
    RunLoop::main().runOnce(0);
    EXPECT_EQ(probe->seen.back(), 3u);

    RunLoop::main().runOnce(0);
    EXPECT_EQ(probe->seen.back(), 3u) << "nothing changed: no frame";
    RunLoop::main().removeSource(id);
}

// At full size frames go straight into the window's pixels; when the
// desktop window gets another size, SDL lets those pixels go with their
// surface, and the frames go into pixels of their own, whole.
TEST_F(SdlWindowTest, AWindowMadeSmallerDrawsIntoAFrameOfItsOwn) {
    const auto page = pageWithLabel();
    const auto& root = page.first;
    const auto& label = page.second;
    SdlWindow window(*root, 1.0);
    if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
    window.step(0);
    ASSERT_TRUE(window.drawsIntoWindow());
    cairo_surface_t* windowPixels = window.frame().get();

    SDL_SetWindowSize(window.desktopWindow(), 375, 667);
    label->setText("第二页");
    window.step(0);
    EXPECT_FALSE(window.drawsIntoWindow());
    EXPECT_NE(window.frame().get(), windowPixels) << "the frame still draws into the pixels SDL let go";
    const Surface whole = Painter::render(*root, 2.0);
    ASSERT_EQ(window.frame().width(), whole.width());
    ASSERT_EQ(window.frame().height(), whole.height());
    long differ = 0;
    for (int y = 0; y < whole.height(); y += 5)
        for (int x = 0; x < whole.width(); x += 5) differ += window.frame().pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differ, 0);
}

// A page shown in a web view scrolls itself under the wheel; the scroll
// view around the web view stays where it is.
TEST_F(SdlWindowTest, WheelOverAShownPageScrollsThePage) {
    struct Page : kittest::QuietPage {
        std::vector<std::pair<Point, Point>>* scrolls;
        explicit Page(std::vector<std::pair<Point, Point>>* s) : scrolls(s) {}
        void scroll(Point p, double dx, double dy) override { scrolls->push_back({p, Point(dx, dy)}); }
    };
    std::vector<std::pair<Point, Point>> scrolls;
    WebView::setPageFactory([&scrolls](WebPageClient&) { return std::make_unique<Page>(&scrolls); });

    auto root = make<Window>(Rect(0, 0, 375, 667));
    auto outer = make<ScrollView>(Rect(0, 0, 375, 667));
    outer->setContentSize(Size(0, 2000));
    auto web = make<WebView>(Rect(0, 100, 375, 400));
    outer->addSubview(web);
    root->addSubview(outer);
    root->makeKeyAndVisible();
    web->loadRequest("http://127.0.0.1:9/page");

    SdlWindow window(*root, 0.5);
    if (!window.isOpen()) {
        WebView::setPageFactory(nullptr);
        GTEST_SKIP() << "no SDL video: " << window.error();
    }
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.mouseX = 50;
    e.wheel.mouseY = 150;
    e.wheel.preciseY = -1;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    window.handleEvent(e);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].second, Point(0, 40));
    EXPECT_EQ(outer->contentOffset(), Point(0, 0));
    WebView::setPageFactory(nullptr);
}

}  // namespace
