// The browser engine behind web views: real pages drawn in the view's
// bounds, taps and drags reaching them, navigations, history and script
// messages. These need a display (run under xvfb-run -a); without one they
// skip, except the check that web views then stay recorders.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/Loopback.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "support/RealTimePump.h"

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

// The app asks for the engine when it starts but gets it only with the
// first page: until a web view needs one nothing of it is loaded (the first
// frame never waits for it). In a fresh process: the engine starts once.
TEST(WebEngineWhenNeeded, StartsWithTheFirstPageAndNotBefore) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            const bool expected = WebEngine::startWhenNeeded();
            const bool before = WebEngine::started();
            auto idle = std::make_shared<WebView>(Rect(0, 0, 100, 100));  // made, loads nothing
            const bool afterIdle = WebEngine::started();
            auto web = std::make_shared<WebView>(Rect(0, 0, 100, 100));
            web->loadHTMLString("<p>first</p>");
            std::exit(expected && !before && !afterIdle && WebEngine::started() && web->page() &&
                              WebEngine::pages() == 1 && !idle->page()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The engine gets ready for the first page once the program has been idle
// a moment: never while `busy` says so (no frame shown yet), never after a
// stretch in which anything ran, at the first check after a quiet stretch.
// On the manual clock, in a fresh process (GTK starts once per process).
TEST(WebEngineWarmUp, StartsAfterAQuietStretchAndNotWhileBusy) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Renderer::install();
            RunLoop& loop = RunLoop::main();
            loop.setClock(std::make_shared<ManualClock>());
            if (!WebEngine::startWhenNeeded()) std::exit(2);
            bool busy = true;  // no frame shown yet
            WebEngine::warmUpWhenIdle(1.0, [&] { return busy; });
            loop.advance(30);
            const bool heldWhileBusy = !WebEngine::started() && !WebEngine::warming() && WebEngine::waitingToWarmUp();
            busy = false;
            // Something runs in the next stretch: that stretch is not quiet.
            loop.schedule(0.5, [] {});
            loop.advance(1.0);
            const bool heldAfterWork = !WebEngine::warming() && WebEngine::waitingToWarmUp();
            loop.advance(0.99);
            const bool heldUntilTheCheck = !WebEngine::warming() && WebEngine::waitingToWarmUp();
            loop.advance(0.01);
            const bool warming = WebEngine::warming() && !WebEngine::waitingToWarmUp();
            // Its steps and its page run in real time; then the page goes.
            const bool done = pumpRealTimeUntil([] { return !WebEngine::warming(); }, 120);
            std::exit(heldWhileBusy && heldAfterWork && heldUntilTheCheck && warming && done && WebEngine::started() &&
                              WebEngine::pages() == 0 && !WebEngine::warmUp()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A page opened before the warming is done shows: while the engine's module
// loads (the engine not up yet), and while the warming page loads. Each in
// a fresh process.
struct WarmingMoment {
    const char* name;
    std::function<bool()> reached;  // when the page is opened
};
std::ostream& operator<<(std::ostream& out, const WarmingMoment& m) { return out << m.name; }

class WarmingThenAPage : public ::testing::TestWithParam<WarmingMoment> {};

TEST_P(WarmingThenAPage, ThePageShows) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display here; run under xvfb-run -a";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const WarmingMoment& moment = GetParam();
    EXPECT_EXIT(
        {
            Renderer::install();
            if (!WebEngine::startWhenNeeded() || !WebEngine::warmUp()) std::exit(2);
            if (!pumpRealTimeUntil(moment.reached, 120) || !WebEngine::warming()) std::exit(3);
            auto web = std::make_shared<WebView>(Rect(0, 0, 100, 100));
            web->loadHTMLString("<body style='margin:0;background:#00aa55'></body>");
            // The warming gives way to it at once.
            const bool gaveWay = !WebEngine::warming();
            const bool shown = pumpRealTimeUntil(
                [&] {
                    return !web->isLoading() && renderToSurface(*web).colorAt(Point(50, 50)).hex() == 0x00aa55u;
                },
                120);
            std::exit(gaveWay && shown && WebEngine::pages() == 1 && !WebEngine::warming() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, WarmingThenAPage,
    ::testing::Values(WarmingMoment{"WhileTheModuleLoads", [] { return !WebEngine::started(); }},
                      WarmingMoment{"WhileTheWarmingPageLoads",
                                    [] { return WebEngine::warmingPageShown(); }}),
    [](const ::testing::TestParamInfo<WarmingMoment>& info) { return std::string(info.param.name); });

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
