// The browser engine behind web views: real pages drawn in the view's
// bounds, taps and drags reaching them, navigations, history and script
// messages. These need a display (run under xvfb-run -a); without one they
// skip, except the check that web views then stay recorders.

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/Loopback.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/TextField.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/NeededLibraries.h"
#include "kit/web/WebEngine.h"
#include "support/RealTimePump.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using namespace kit;

namespace {

// A few pages on a loopback port.
class Pages {
public:
    Pages() {
        http_.server.set_keep_alive_max_count(1);  // nothing to wait for when it stops
        http_.server.Get("/a", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><head><title>A</title></head><body style='margin:0;background:#00aa55'>"
                "<a id=l href='/b' style='position:absolute;left:0;top:0;width:375px;height:100px;"
                "display:block;background:#ff0000'>to b</a></body></html>",
                "text/html");
        });
        http_.server.Get("/b", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>B</title></head><body style='margin:0;background:#0000ff'></body></html>",
                            "text/html");
        });
        http_.start();
    }
    std::string url(const std::string& path) const { return http_.url(path); }

private:
    nettest::HttpServer http_;
};

class EngineRecorder : public WebViewNavigationDelegate, public ScriptMessageHandler {
public:
    bool decidePolicy(WebView&, const WebNavigationAction& action) override {
        asked.push_back(action);
        return allow;
    }
    void didFinishNavigation(WebView& web) override { finished.push_back(web.url()); }
    void didFailNavigation(WebView&, const std::string& error) override { failures.push_back(error); }
    void didReceiveScriptMessage(WebView&, const ScriptMessage& message) override { messages.push_back(message); }

    bool allow = true;
    std::vector<WebNavigationAction> asked;
    std::vector<std::string> finished, failures;
    std::vector<ScriptMessage> messages;
};

class WebEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::install();
        if (!WebEngine::start())
            GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << "); run under xvfb-run -a";
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);  // real time: pages load in real time
        Application::shared().reset();
        window = std::make_shared<Window>(Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        web = std::make_shared<WebView>(Rect(0, 0, 375, 667));
        recorder = std::make_shared<EngineRecorder>();
        web->setNavigationDelegate(recorder);
        window->addSubview(web);
    }
    void TearDown() override {
        web.reset();
        window.reset();
        RunLoop::main().reset();
        Application::shared().reset();
    }

    // Turns the run loop until `done` holds (a limit only a hang reaches).
    bool pumpUntil(const std::function<bool()>& done) { return pumpRealTimeUntil(done, 60); }
    Color pixel(Point p) {
        Surface s = renderToSurface(*window);
        return s.colorAt(p);
    }
    // Waits until the window shows `hex` at `p`: looks again each time the
    // page drew (and now and then besides).
    bool shows(Point p, std::uint32_t hex) {
        int turns = 0;
        return pumpUntil([&] {
            const bool look = RunLoop::main().takeScreenChanged() || turns++ % 20 == 0;
            return look && pixel(p).hex() == hex;
        });
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    std::shared_ptr<EngineRecorder> recorder;
};

TEST_F(WebEngineTest, ThePageIsDrawnInTheViewsFrame) {
    web->setFrame(Rect(0, 64, 375, 603));
    web->loadHTMLString(
        "<html><head><title>Colours</title></head><body style='margin:0;background:#00aa55'>"
        "<div style='width:100px;height:100px;background:#ff0000'></div></body></html>");
    ASSERT_TRUE(pumpUntil([&] { return !recorder->finished.empty(); }));
    EXPECT_TRUE(pumpUntil([&] { return web->title() == "Colours"; }));
    EXPECT_TRUE(shows(Point(50, 64 + 50), 0xff0000));
    EXPECT_EQ(pixel(Point(200, 400)).hex(), 0x00aa55u);
    EXPECT_EQ(pixel(Point(50, 30)).a, 0.0);  // above the view: nothing of the page
    EXPECT_EQ(WebEngine::pages(), 1);
}

TEST_F(WebEngineTest, AMovingPageMarksTheScreenChangedAndAStillOneLetsItRest) {
    web->loadHTMLString("<html><body style='margin:0'><canvas id=c width=300 height=300></canvas><script>"
                        "var n = 0, g = document.getElementById('c').getContext('2d');"
                        "function f() { g.fillStyle = n++ % 2 ? '#ff0000' : '#0000ff'; g.fillRect(0, 0, 300, 300);"
                        " if (!window.still) requestAnimationFrame(f); }"
                        "f(); document.addEventListener('click', function () { window.still = true;"
                        " requestAnimationFrame(function () { g.fillStyle = '#00aa55'; g.fillRect(0, 0, 300, 300);"
                        " document.title = 'still'; }); });"
                        "</script></body></html>");
    ASSERT_TRUE(pumpUntil([&] { return !recorder->finished.empty(); }));
    // Each frame of the animation tells the window to draw.
    int changes = 0;
    EXPECT_TRUE(pumpUntil([&] { return (changes += RunLoop::main().takeScreenChanged()) >= 10; }));

    window->sendTap(Point(10, 10));
    ASSERT_TRUE(pumpUntil([&] { return web->title() == "still"; }));
    ASSERT_TRUE(shows(Point(100, 100), 0x00aa55));
    // Once its last frame is on screen the page draws nothing more and the
    // loop sleeps: a while (up to a timer) passes in a turn or two with no
    // frame from the page.
    bool still = false;
    int turns = 0;
    for (int i = 0; i < 40 && !still; ++i) {
        RunLoop::main().takeScreenChanged();
        bool due = false;
        RunLoop::main().schedule(0.3, [&] { due = true; });
        turns = 0;
        while (!due) {  // set by the timer, in a turn
            RunLoop::main().runOnce(-1);
            ++turns;
        }
        still = !RunLoop::main().takeScreenChanged();
    }
    EXPECT_TRUE(still);
    EXPECT_LE(turns, 5);
}

TEST_F(WebEngineTest, ATapReachesThePageAndADragScrollsIt) {
    web->loadHTMLString(
        "<html><body style='margin:0;height:3000px'><script>"
        "document.addEventListener('click', function (e) { document.title = 'tap ' + e.clientX + ',' + e.clientY; });"
        "window.addEventListener('scroll', function () { document.title = 'scroll ' + window.scrollY; });"
        "</script></body></html>",
        "http://127.0.0.1/");
    ASSERT_TRUE(pumpUntil([&] { return !recorder->finished.empty(); }));
    window->sendTap(Point(100, 120));
    EXPECT_TRUE(pumpUntil([&] { return web->title() == "tap 100,120"; })) << web->title();

    // The page scrolls from where the finger crossed the 15-point slop (on
    // its first move, 20 points up): 185 points.
    window->sendDrag(Point(200, 500), Point(200, 300));
    EXPECT_TRUE(pumpUntil([&] { return web->title() == "scroll 185"; })) << web->title();
}

TEST_F(WebEngineTest, DecisionsSeeTheAddressAndBackAndForwardFollowTheHistory) {
    Pages pages;
    web->loadRequest(pages.url("/a"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->finished.size() == 1; }));
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0].url, pages.url("/a"));
    ASSERT_TRUE(shows(Point(50, 50), 0xff0000));

    // A link the delegate refuses leaves the page where it is.
    recorder->allow = false;
    window->sendTap(Point(50, 50));
    ASSERT_TRUE(pumpUntil([&] { return recorder->asked.size() == 2; }));
    EXPECT_EQ(recorder->asked[1].url, pages.url("/b"));
    EXPECT_EQ(recorder->asked[1].type, WebNavigationAction::Type::LinkActivated);
    RunLoop::main().runOnce(0.2);
    EXPECT_EQ(web->url(), pages.url("/a"));
    EXPECT_FALSE(web->canGoBack());

    recorder->allow = true;
    window->sendTap(Point(50, 50));
    ASSERT_TRUE(pumpUntil([&] { return recorder->finished.size() == 2; }));
    EXPECT_EQ(web->url(), pages.url("/b"));
    EXPECT_TRUE(pumpUntil([&] { return web->title() == "B"; }));
    EXPECT_TRUE(shows(Point(50, 50), 0x0000ff));
    ASSERT_TRUE(pumpUntil([&] { return web->canGoBack(); }));

    web->goBack();
    ASSERT_TRUE(pumpUntil([&] { return recorder->finished.size() == 3; }));
    EXPECT_EQ(web->url(), pages.url("/a"));
    EXPECT_EQ(recorder->asked.back().type, WebNavigationAction::Type::BackForward);
    EXPECT_EQ(recorder->asked.back().url, pages.url("/a"));
    ASSERT_TRUE(pumpUntil([&] { return web->canGoForward() && !web->canGoBack(); }));
    EXPECT_EQ(web->backForwardList(), (std::vector<std::string>{pages.url("/a"), pages.url("/b")}));

    web->goForward();
    ASSERT_TRUE(pumpUntil([&] { return recorder->finished.size() == 4; }));
    EXPECT_EQ(web->url(), pages.url("/b"));
    EXPECT_EQ(recorder->asked.size(), 5u);  // each navigation decided once
}

TEST_F(WebEngineTest, AScriptMessageReachesItsHandlerAndAFailedLoadKeepsThePage) {
    web->addScriptMessageHandler(recorder, "qqZone");
    web->loadHTMLString(
        "<html><body style='background:#ffcc00'><script>"
        "window.webkit.messageHandlers.qqZone.postMessage(JSON.stringify({zone: '610203040', key: 'k'}));"
        "window.webkit.messageHandlers.qqZone.postMessage({deep: [1, 2]});"
        "</script></body></html>");
    ASSERT_TRUE(pumpUntil([&] { return recorder->messages.size() == 2; }));
    EXPECT_EQ(recorder->messages[0].name, "qqZone");
    EXPECT_EQ(recorder->messages[0].body, R"({"zone":"610203040","key":"k"})");
    EXPECT_EQ(recorder->messages[1].body, (nlohmann::json{{"deep", {1, 2}}}));
    ASSERT_TRUE(shows(Point(200, 300), 0xffcc00));

    // Nothing listens on a port just closed: the load fails, no error page
    // replaces what was shown.
    std::string closed;
    {
        Pages gone;
        closed = gone.url("/a");
    }
    web->loadRequest(closed);
    ASSERT_TRUE(pumpUntil([&] { return !recorder->failures.empty(); }));
    RunLoop::main().runOnce(0.2);
    EXPECT_EQ(pixel(Point(200, 300)).hex(), 0xffcc00u);
}

TEST_F(WebEngineTest, AScreenMayLetItsWebViewGoWhenThePageFinishes) {
    class Leaving : public WebViewNavigationDelegate {
    public:
        std::shared_ptr<WebView>* owner = nullptr;
        void didFinishNavigation(WebView& web) override {
            web.removeFromSuperview();
            owner->reset();
        }
    };
    auto leaving = std::make_shared<Leaving>();
    leaving->owner = &web;
    web->setNavigationDelegate(leaving);
    std::weak_ptr<WebView> weak = web;
    web->loadHTMLString("<p>bye</p>");
    ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));
    EXPECT_TRUE(pumpUntil([] { return WebEngine::pages() == 0; }));
}

// The tests below each run in a fresh process (GTK starts once per process)
// and need a display.
bool displayHere() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Turns the run loop one turn at a time in real time (each turn as the
// app's loop turns it) until `done` holds; a limit only a hang reaches.
bool turnUntil(const std::function<bool()>& done, double limitSeconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        RunLoop::main().runOnce(0.01);
    }
    return true;
}

// Turns the run loop for `seconds` of real time.
void turnFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) RunLoop::main().runOnce(0.01);
}

// What a window shows at `p` of `view` (white: a page not drawn yet; the
// grey sheet: no engine).
std::uint32_t shownAt(View& view, Point p) { return renderToSurface(view).colorAt(p).hex(); }

// The app asks for the engine when it starts but gets it only with the
// first page, and that page's load does not wait for it: the view gets a
// page at once that says it is loading and draws white, the engine starts
// off the loop, and the page shows once it is up.
TEST(WebEngineWhenNeeded, AFirstPageDoesNotWaitForTheEngineAndShowsOnceItIsUp) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            const bool expected = WebEngine::startWhenNeeded();
            auto idle = std::make_shared<WebView>(Rect(0, 0, 100, 100));  // made, loads nothing
            auto web = std::make_shared<WebView>(Rect(0, 0, 100, 100));
            web->loadHTMLString("<body style='margin:0;background:#00aa55'></body>");
            const bool asked = !WebEngine::started() && web->page() && web->isLoading() &&
                               shownAt(*web, Point(50, 50)) == 0xffffffu;
            const bool shown = pumpRealTimeUntil([&] { return !web->isLoading() && shownAt(*web, Point(50, 50)) == 0x00aa55u; }, 120);
            std::exit(expected && asked && shown && WebEngine::started() && WebEngine::pages() == 1 && !idle->page()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The warm-up is armed by the app and begins only once a screen says a page
// is one tap away, and never before the window's first frame: until then
// nothing of the engine is loaded. Then it runs to its end: the engine up,
// the warming page drawn and let go.
TEST(WebEngineWarmUp, BeginsOnceAPageIsNearAndNotBeforeTheFirstFrame) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            if (!WebEngine::startWhenNeeded()) std::exit(2);
            bool frameUp = true;
            WebEngine::warmUpWhenNear([&] { return frameUp; });
            turnFor(0.3);
            if (WebEngine::warming() || !WebEngine::waitingToWarmUp()) std::exit(3);  // no page near yet
            frameUp = false;
            PageNear::tell();
            turnFor(0.3);
            if (WebEngine::warming() || WebEngine::started() || !WebEngine::waitingToWarmUp()) std::exit(4);  // no frame
            frameUp = true;
            const bool began = turnUntil([] { return WebEngine::warming(); });
            const bool done = turnUntil([] { return !WebEngine::warming(); });
            std::exit(began && done && WebEngine::started() && WebEngine::pages() == 0 && !WebEngine::warmingPageShown() &&
                              !WebEngine::warmUp()
                          ? 0
                          : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// The user's own timers (a focused field's blinking caret) do not keep the
// warm-up off; the user's hand on the window does: it begins only once the
// user is not acting, and its steps wait while the user acts again.
TEST(WebEngineWarmUp, BeginsBesideAFocusedFieldAndPausesWhileTheUserActs) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            if (!WebEngine::startWhenNeeded()) std::exit(2);
            auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
            window->makeKeyAndVisible();
            auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
            window->addSubview(field);
            if (!field->becomeFirstResponder()) std::exit(3);
            bool acting = true;
            WebEngine::yieldTo([&] { return acting; });
            WebEngine::warmUpWhenNear([] { return true; });
            PageNear::tell();
            turnFor(0.3);
            if (WebEngine::warming()) std::exit(4);  // begun while the user acts
            acting = false;
            if (!turnUntil([] { return WebEngine::stepsTaken() >= 1; }, 30)) std::exit(5);  // not begun beside the field
            acting = true;
            const std::uint64_t steps = WebEngine::stepsTaken();
            turnFor(0.3);
            if (WebEngine::stepsTaken() != steps || !WebEngine::warming()) std::exit(6);  // stepped while the user acts
            acting = false;
            const bool done = turnUntil([] { return !WebEngine::warming(); });
            std::exit(done && WebEngine::started() && field->isFirstResponder() ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each of the warm-up's steps on the main thread takes a turn of the run
// loop of its own: a tap posted meanwhile waits for one step at most.
TEST(WebEngineWarmUp, ATapWaitsForOneStepAtMost) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            if (!WebEngine::startWhenNeeded() || !WebEngine::warmUp()) std::exit(2);
            std::uint64_t longestWait = 0;
            const bool done = turnUntil([&] {
                const std::uint64_t posted = WebEngine::stepsTaken();
                RunLoop::main().post([&longestWait, posted] {
                    longestWait = std::max(longestWait, WebEngine::stepsTaken() - posted);
                });
                return !WebEngine::warming();
            });
            RunLoop::main().drain();
            std::exit(done && WebEngine::stepsTaken() >= 4 && longestWait <= 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The most of the engine's steps taken between two of the loop's waits.
struct StepsPerWait : RunLoop::EventSource {
    std::uint64_t last = 0;
    std::uint64_t most = 0;
    double prepare(std::vector<pollfd>&) override {
        const std::uint64_t now = WebEngine::stepsTaken();
        most = std::max(most, now - last);
        last = now;
        return -1;
    }
    bool dispatch(const pollfd*, std::size_t) override { return false; }
};

// A step runs only once the loop has waited (looked at its input) since the
// one before, whichever way the one before was run: here the first runs
// from the timer that looked again after the user acted.
TEST(WebEngineWarmUp, NoTwoStepsWithoutTheLoopWaitingBetween) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            auto counter = std::make_shared<StepsPerWait>();
            RunLoop::main().addSource(counter);
            bool acting = true;
            WebEngine::yieldTo([&] { return acting; });
            if (!WebEngine::startWhenNeeded() || !WebEngine::warmUp()) std::exit(2);
            turnFor(0.3);
            acting = false;
            const bool done = turnUntil([] { return !WebEngine::warming(); });
            std::exit(done && WebEngine::stepsTaken() >= 4 ? counter->most <= 1 ? 0 : 4 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// While something moves on screen (the run loop wants frames), the steps
// wait for it to come to rest; once it has moved for half a second they run
// right after its frames: on a turn's timers, after the turn's before-waiting
// observers (where a window draws the frame, as this test's observer
// stands for), never on the turn's first tasks, ahead of the drawing.
TEST(WebEngineWarmUp, WaitsForMotionToRestAWhileThenStepsBetweenFrames) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            RunLoop& loop = RunLoop::main();
            if (!WebEngine::startWhenNeeded()) std::exit(2);
            const double began = loop.now();
            loop.addFrameCallback([&](double now) { return now - began < 3.0; });
            // Steps taken when the last turn ended, and how often one ran on
            // a turn before its drawing while something moved.
            std::uint64_t afterTurn = 0;
            int inTheWay = 0;
            loop.addBeforeWaiting([&] {
                if (loop.wantsFrames() && WebEngine::stepsTaken() > afterTurn) ++inTheWay;
            });
            if (!WebEngine::warmUp()) std::exit(3);
            double firstStep = -1;
            const bool done = turnUntil([&] {
                afterTurn = WebEngine::stepsTaken();
                if (firstStep < 0 && afterTurn > 0) firstStep = loop.now();
                return !WebEngine::warming();
            });
            std::exit(done ? firstStep - began >= 0.5 ? inTheWay == 0 ? 0 : 5 : 4 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A page asked for before the warm-up is done shows at once what a page
// that has not drawn yet shows (white, loading), never waiting for the
// engine, and comes once the engine is up: while the engine's module
// loads, and while the warming page loads (which then gives way).
struct WarmingMoment {
    const char* name;
    std::function<bool()> reached;  // when the page is asked for
};
std::ostream& operator<<(std::ostream& out, const WarmingMoment& m) { return out << m.name; }

class WarmingThenAPage : public ::testing::TestWithParam<WarmingMoment> {};

TEST_P(WarmingThenAPage, ThePageShowsItsViewAtOnceAndThePageWhenTheEngineIsUp) {
    if (!displayHere()) GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const WarmingMoment& moment = GetParam();
    EXPECT_EXIT(
        {
            Renderer::install();
            if (!WebEngine::startWhenNeeded() || !WebEngine::warmUp()) std::exit(2);
            if (!turnUntil(moment.reached) || !WebEngine::warming()) std::exit(3);
            const bool engineUp = WebEngine::started();
            auto web = std::make_shared<WebView>(Rect(0, 0, 100, 100));
            web->loadHTMLString("<body style='margin:0;background:#00aa55'></body>");
            // (A page the engine has made draws what the engine gives it.)
            const bool atOnce =
                WebEngine::started() == engineUp && (engineUp || shownAt(*web, Point(50, 50)) == 0xffffffu);
            const bool shown = turnUntil(
                [&] { return !web->isLoading() && shownAt(*web, Point(50, 50)) == 0x00aa55u; });
            std::exit(atOnce && shown && WebEngine::pages() == 1 && !WebEngine::warmingPageShown() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WarmingThenAPage,
    ::testing::Values(WarmingMoment{"WhileTheModuleLoads", [] { return !WebEngine::started(); }},
                      WarmingMoment{"WhileTheWarmingPageLoads",
                                    [] { return WebEngine::warmingPageShown(); }}),
    [](const ::testing::TestParamInfo<WarmingMoment>& info) { return std::string(info.param.name); });

// The engine's libraries are loaded one at a time before its module (each
// after those it needs), so that the module's own loading finds them all;
// a file that is no shared object loads nothing. In a fresh process, where
// nothing of the engine is loaded yet.
TEST(EngineLibraries, LoadOneAtATimeBeforeTheModule) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            char self[4096] = {};
            const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            const std::string dir = std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0u);
            const std::string module = dir.substr(0, dir.rfind('/') + 1) + "libvexo_web.so";
            const auto loaded = [](const char* name) { return dlopen(name, RTLD_NOW | RTLD_NOLOAD) != nullptr; };
            // (Sanitizer builds link the engine with the program: nothing to load.)
            if (loaded("libwebkit2gtk-4.1.so.0")) std::exit(0);
            const bool nothingFromText = loadNeededLibraries(std::string(VEXO_ASSETS_DIR) + "/settings.json") == 0;
            const std::size_t count = loadNeededLibraries(module);
            std::exit(nothingFromText && count > 50 && loaded("libwebkit2gtk-4.1.so.0") &&
                              loaded("libgtk-3.so.0") && !loaded(module.c_str())
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without a display GTK cannot start: web views stay recorders and draw the
// placeholder. Run in a fresh process, since GTK starts once per process.
TEST(WebEngineWithoutDisplay, WebViewsStayRecordersAndDrawAPlaceholder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "BROADWAY_DISPLAY", "GDK_BACKEND"}) unsetenv(name);
            Renderer::install();
            const bool started = WebEngine::start();
            const bool expected = WebEngine::startWhenNeeded();
            const bool warmed = WebEngine::warmUp() || WebEngine::warming();
            auto web = std::make_shared<WebView>(Rect(0, 0, 100, 100));
            web->loadRequest("http://127.0.0.1:9/");
            Surface s = renderToSurface(*web);
            const bool placeholder = s.colorAt(Point(50, 50)).hex() == 0xf4f4f4;
            std::exit(!started && !expected && !warmed && !WebEngine::failure().empty() && !web->page() && web->loads().size() == 1 &&
                              placeholder
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
