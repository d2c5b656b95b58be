// Pages take touches and the keyboard as a phone's web view hands them
// over: touch events with the mouse events of a tap after them, drags that
// scroll unless the page keeps them, typing into the page's fields, and the
// keyboard moving between the page's fields and the app's own.
//
// The first group drives the web view's rules with a page whose answers the
// test gives; the rest run real pages in the engine (they need a display:
// run under xvfb-run -a; without one they skip).

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Application.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/QuietPage.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "support/RealTimePump.h"

using namespace kit;

namespace {

std::string at(Point p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

// A window whose root screen holds the web view (and a native field above
// it, clear of the keyboard, for the keyboard's moves between the two).
class InputFixture : public ::testing::Test {
protected:
    void setUpWindow(const Rect& webFrame) {
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        Application::shared().reset();
        KeyboardManager::shared().reset();
        window = std::make_shared<Window>(Rect(0, 0, 375, 667));
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        web = std::make_shared<WebView>(webFrame);
        root->view()->addSubview(web);
        field = std::make_shared<TextField>(Rect(20, 20, 300, 40));
        root->view()->addSubview(field);
    }
    void TearDown() override {
        if (window) window->endEditing(true);
        web.reset();
        field.reset();
        root.reset();
        window.reset();
        KeyboardManager::shared().reset();
        RunLoop::main().reset();
        Application::shared().reset();
        WebView::setPageFactory(nullptr);
    }
    Point centerOf(const ViewPtr& v) { return v->convertRectTo(v->bounds(), nullptr).center(); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<WebView> web;
    std::shared_ptr<TextField> field;
};

// ---- the web view's rules, with a page the test answers for ------------------

// Records what the web view hands the page; the answers to touches wait
// until the test gives them.
class ScriptedPage : public kittest::QuietPage {
public:
    explicit ScriptedPage(WebPageClient& c) : client(c) {}
    void click(Point p) override { calls.push_back("click " + at(p)); }
    void scroll(Point, double dx, double dy) override { calls.push_back("scroll " + at(Point(dx, dy))); }
    void touch(TouchStage stage, Point p, double time, std::function<void(const TouchAnswer&)> answered) override {
        static const char* names[] = {"touchstart", "touchmove", "touchend", "touchcancel"};
        calls.push_back(std::string(names[int(stage)]) + " " + at(p));
        times.push_back(time);
        waiting.push_back(std::move(answered));
    }
    void insertText(const std::string& text) override { calls.push_back("text " + text); }
    void pressKey(Key key) override { calls.push_back("key " + std::to_string(int(key))); }
    void endEditing() override { calls.push_back("blur"); }

    // The page answers its oldest unanswered touches, in order.
    void answer(std::vector<bool> prevented, Pan pan = Pan::Both) {
        for (bool p : prevented) {
            ASSERT_FALSE(waiting.empty());
            auto next = std::move(waiting.front());
            waiting.erase(waiting.begin());
            TouchAnswer a;
            a.prevented = p;
            a.pan = pan;
            next(a);
        }
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    WebPageClient& client;
    std::vector<std::string> calls;
    std::vector<double> times;  // each touch's
    std::vector<std::function<void(const TouchAnswer&)>> waiting;
};

class WebInputRulesTest : public InputFixture {
protected:
    void SetUp() override {
        WebView::setPageFactory([this](WebPageClient& client) {
            auto p = std::make_unique<ScriptedPage>(client);
            page = p.get();
            return p;
        });
        setUpWindow(Rect(0, 64, 375, 500));
        web->loadRequest("http://m.test/game");
        ASSERT_NE(page, nullptr);
    }
    ScriptedPage* page = nullptr;
};

TEST_F(WebInputRulesTest, TheClickOfATapWaitsForThePagesAnswers) {
    const struct {
        const char* what;
        std::vector<bool> answers;  // touchstart, touchend
        bool clicks;
    } cases[] = {
        {"nothing prevented", {false, false}, true},
        {"touchstart prevented", {true, false}, false},
        {"touchend prevented", {false, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->sendTap(Point(100, 164));
        EXPECT_EQ(page->take(), (std::vector<std::string>{"touchstart 100,100", "touchend 100,100"}));
        page->answer(c.answers);
        EXPECT_EQ(page->take(), c.clicks ? std::vector<std::string>{"click 100,100"} : std::vector<std::string>{});
    }
    // A finger held down is a long press: touches only.
    window->sendLongPress(Point(100, 164), 0.8);
    page->answer({false, false});
    EXPECT_EQ(page->take(), (std::vector<std::string>{"touchstart 100,100", "touchend 100,100"}));
}

// Each touch reaches the page with the time of the window's event (when
// the finger was there), not the time it is handed on; a runner that says
// no time stamps it now.
TEST_F(WebInputRulesTest, EachTouchCarriesTheTimeOfItsEvent) {
    const double now = RunLoop::main().now();
    window->touchDown(Point(100, 464), now - 0.064);
    for (int i = 1; i <= 3; ++i) window->touchMove(Point(100, 464 - 10 * i), now - 0.064 + 0.016 * i);
    window->touchUp(Point(100, 434), now - 0.008);
    window->sendTap(Point(100, 164));
    const std::vector<double> expected{now - 0.064, now - 0.048, now - 0.032, now - 0.016, now - 0.008, now, now};
    ASSERT_EQ(page->times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(page->times[i], expected[i], 1e-9) << "touch " << i;
}

// Who has a drag is settled on the page's side, as its handlers answer
// each move (the touch layer's rule, pinned by the gesture tables over real
// pages); the view follows the answers: it scrolls from the move the page
// handed it over at, from where the finger was then (no jump), and not at
// all when no answer hands it over (the page kept its touchstart or a
// move, or did not answer in time).
TEST_F(WebInputRulesTest, TheViewScrollsFromTheMoveThePagesSideHandsOver) {
    auto moves = [](const std::vector<std::string>& calls) {
        std::vector<std::string> scrolls;
        for (const auto& call : calls)
            if (call.rfind("scroll", 0) == 0) scrolls.push_back(call);
        return scrolls;
    };
    auto answer = [&](bool prevented, std::optional<Point> from = std::nullopt) {
        WebPage::TouchAnswer a;
        a.prevented = prevented;
        a.scrollFrom = from;
        ASSERT_FALSE(page->waiting.empty());
        auto next = std::move(page->waiting.front());
        page->waiting.erase(page->waiting.begin());
        next(a);
    };
    // Handed over at the second move (the finger at 360 then, at 320 by the
    // time the answer comes): the 40 points since scroll at once, the
    // moves after as they come; what the page says of later moves changes
    // nothing.
    window->touchDown(Point(100, 464));
    for (double y : {444, 424, 404, 384}) window->touchMove(Point(100, y));
    EXPECT_EQ(page->take(), (std::vector<std::string>{"touchstart 100,400", "touchmove 100,380", "touchmove 100,360",
                                                      "touchmove 100,340", "touchmove 100,320"}));
    answer(false);
    answer(false);
    EXPECT_TRUE(page->take().empty());
    answer(false, Point(100, 360));
    EXPECT_EQ(page->take(), (std::vector<std::string>{"scroll 0,40"}));
    answer(true);
    answer(false);
    window->touchMove(Point(100, 364));
    window->touchUp(Point(100, 364));
    answer(false);
    answer(false);
    EXPECT_EQ(page->take(), (std::vector<std::string>{"touchmove 100,300", "scroll 0,20", "touchend 100,300"}));

    const struct {
        const char* what;
        bool startPrevented;
        int preventedMove;  // 1-based; 0: none
    } kept[] = {
        {"a page that keeps its touchstart", true, 0},
        {"a page that keeps a move", false, 2},
        {"no answer in time", false, 0},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.what);
        window->sendDrag(Point(100, 464), Point(100, 264), 4);
        answer(c.startPrevented);
        for (int i = 1; i <= 4; ++i) answer(i == c.preventedMove);
        answer(false);
        EXPECT_TRUE(moves(page->take()).empty());
    }
}

// touch-action where the finger went down (the touchstart's answer): the
// view scrolls only along the ways it lets the finger pan.
TEST_F(WebInputRulesTest, TheViewScrollsOnlyTheWaysTouchActionPans) {
    const struct {
        const char* what;
        WebPage::Pan pan;
        // A finger aslant from (100, 464) to (200, 364) in four moves, handed
        // over at the first: the 75 points after it, in two scrolls.
        std::vector<std::string> scrolls;
    } cases[] = {
        {"auto", WebPage::Pan::Both, {"scroll -50,50", "scroll -25,25"}},
        {"pan-y", WebPage::Pan::Y, {"scroll 0,50", "scroll 0,25"}},
        {"pan-x", WebPage::Pan::X, {"scroll -50,0", "scroll -25,0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->touchDown(Point(100, 464));
        page->answer({false}, c.pan);
        for (int i = 1; i <= 4; ++i) {
            window->touchMove(Point(100 + 25 * i, 464 - 25 * i));
            if (i == 3) {
                // The first move's answer hands the drag over; it comes late.
                WebPage::TouchAnswer handed;
                handed.scrollFrom = Point(125, 375);
                auto next = std::move(page->waiting.front());
                page->waiting.erase(page->waiting.begin());
                next(handed);
                page->answer({false, false});
            }
        }
        window->touchUp(Point(200, 364));
        page->answer({false, false});
        std::vector<std::string> scrolls;
        for (const auto& call : page->take())
            if (call.rfind("scroll", 0) == 0) scrolls.push_back(call);
        EXPECT_EQ(scrolls, c.scrolls);
    }
}

TEST_F(WebInputRulesTest, ThePagesFieldTakesTheKeyboardOnlyFromTheUser) {
    KeyboardManager::shared().setEnabled(false);  // the screen stays put: the taps land where they are aimed
    // Focused in answer to a tap: the web view becomes the first responder,
    // the native field gives the keyboard up, typing reaches the page.
    ASSERT_TRUE(field->becomeFirstResponder());
    window->sendTap(Point(100, 164));
    page->answer({false, false});
    page->take();
    page->client.pageInputFocusChanged(true);
    EXPECT_TRUE(web->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(KeyboardManager::shared().keyboardFrame().isEmpty());
    EXPECT_TRUE(window->sendText("你好"));
    EXPECT_TRUE(window->sendBackspace());
    EXPECT_TRUE(window->sendKey(Key::Tab));
    EXPECT_TRUE(window->sendReturn());
    EXPECT_EQ(page->take(), (std::vector<std::string>{"text 你好", "key " + std::to_string(int(Key::Backspace)),
                                                      "key " + std::to_string(int(Key::Tab)),
                                                      "key " + std::to_string(int(Key::Return))}));
    EXPECT_EQ(field->text(), "");

    // The native field takes it back: the page's field loses its focus.
    window->sendTap(centerOf(field));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(page->take(), (std::vector<std::string>{"blur"}));
    page->client.pageInputFocusChanged(false);
    EXPECT_TRUE(window->sendText("a"));
    EXPECT_EQ(field->text(), "a");
    EXPECT_TRUE(page->take().empty());

    // The page's field losing its focus by itself gives the keyboard up.
    window->sendTap(Point(100, 164));
    page->answer({false, false});
    page->client.pageInputFocusChanged(true);
    ASSERT_TRUE(web->isFirstResponder());
    page->take();
    page->client.pageInputFocusChanged(false);
    EXPECT_EQ(View::firstResponder(), nullptr);
    EXPECT_FALSE(window->sendText("b"));

    // Long after the user's last touch, a field the page focuses by itself
    // gets no keyboard: it loses the focus again.
    RunLoop::main().advance(WebView::userActionWindow + 1);
    page->client.pageInputFocusChanged(true);
    EXPECT_EQ(View::firstResponder(), nullptr);
    EXPECT_EQ(page->take(), (std::vector<std::string>{"blur"}));

    // A busy page handles the tap long after it: the field it focuses in
    // answer to it, in its touchend or after the click, is the user's, and
    // the tap's time is when its click reached the page.
    for (bool focusedBeforeTheAnswer : {true, false}) {
        SCOPED_TRACE(focusedBeforeTheAnswer ? "in touchend" : "after the click");
        window->sendTap(Point(100, 164));
        RunLoop::main().advance(WebView::userActionWindow + 1);
        page->answer({false});
        if (focusedBeforeTheAnswer) page->client.pageInputFocusChanged(true);
        page->answer({false});
        // What the page may ask for just after a tap counts from its click.
        EXPECT_EQ(web->lastUserTap().time, RunLoop::main().now());
        if (!focusedBeforeTheAnswer) {
            RunLoop::main().advance(WebView::userActionWindow / 2);
            page->client.pageInputFocusChanged(true);
        }
        EXPECT_TRUE(web->isFirstResponder());
        page->take();
        page->client.pageInputFocusChanged(false);
        ASSERT_EQ(View::firstResponder(), nullptr);
    }
}

// The desktop's keyboard in the phone's window: typed text (an input
// method's committed text arrives the same way) and the editing keys reach
// the page's field; letters, which come as text too, are not keys.
TEST_F(WebInputRulesTest, TheWindowsTextAndEditingKeysReachThePagesField) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlWindow sdl(*window, 0.5);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    window->sendTap(Point(100, 164));
    page->answer({false, false});
    page->client.pageInputFocusChanged(true);
    ASSERT_TRUE(web->isFirstResponder());
    page->take();

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "你好");
    sdl.handleEvent(text);
    for (SDL_Keycode code : {SDLK_BACKSPACE, SDLK_TAB, SDLK_LEFT, SDLK_a, SDLK_DELETE, SDLK_KP_ENTER}) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = code;
        sdl.handleEvent(key);
    }
    auto key = [](Key k) { return "key " + std::to_string(int(k)); };
    EXPECT_EQ(page->take(), (std::vector<std::string>{"text 你好", key(Key::Backspace), key(Key::Tab), key(Key::Left),
                                                      key(Key::Delete), key(Key::Return)}));
}

// ---- real pages in the engine --------------------------------------------------

class WebInputTest : public InputFixture {
protected:
    void SetUp() override {
        Renderer::install();
        if (!WebEngine::start())
            GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << "); run under xvfb-run -a";
        setUpWindow(Rect(0, 64, 375, 603));
    }

    // Turns the run loop until `done` holds (a generous limit only a hang
    // reaches).
    bool pumpUntil(const std::function<bool()>& done) { return pumpRealTimeUntil(done, 20); }
    // Shows `body` (with `script` run at its end) in place of the page
    // before and waits for the page's first title.
    void show(const std::string& body, const std::string& script, const std::string& title) {
        // The page before goes first: its title may be the one waited for.
        web->loadHTMLString("<title>-</title>", "about:blank");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "-"; })) << web->title();
        web->loadHTMLString("<html><head><meta name=viewport content='width=device-width'></head>"
                            "<body style='margin:0'>" + body + "<script>" + script + "</script></body></html>",
                            "http://127.0.0.1/");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == title; })) << web->title();
    }
    // Waits for the page's title to become `title`.
    bool titleBecomes(const std::string& title) { return pumpUntil([&] { return web->title() == title; }); }
    // Where a point of the page lies in the window now (the page lies under
    // a 64-point strip, and the keyboard may have moved the screen up).
    Point inWindow(double x, double y) const {
        const Rect page = web->pageRect();
        return web->convertPointTo(Point(page.x() + x, page.y() + y), nullptr);
    }
};

TEST_F(WebInputTest, TextAndKeysGoIntoThePagesField) {
    show("<form id=form><input id=a style='position:absolute;left:20px;top:40px;width:300px;height:40px'>"
         "<input id=b style='position:absolute;left:20px;top:100px;width:300px;height:40px'>"
         "<button style='position:absolute;left:20px;top:160px'>go</button></form>",
         "function show() { document.title = a.value + '|' + b.value + '|' + (document.activeElement.id || '-'); }"
         "a.oninput = b.oninput = a.onfocus = b.onfocus = show;"
         "form.onsubmit = function () { document.title = 'sent ' + a.value + '|' + b.value; return false; };"
         "document.title = 'ready';",
         "ready");
    window->sendTap(inWindow(100, 60));
    ASSERT_TRUE(pumpUntil([&] { return web->isFirstResponder(); }));
    EXPECT_TRUE(titleBecomes("||a")) << web->title();
    EXPECT_FALSE(KeyboardManager::shared().keyboardFrame().isEmpty());

    window->sendText("abc");
    EXPECT_TRUE(titleBecomes("abc||a")) << web->title();
    window->sendText("你好");
    EXPECT_TRUE(titleBecomes("abc你好||a")) << web->title();
    window->sendBackspace();
    EXPECT_TRUE(titleBecomes("abc你||a")) << web->title();
    window->sendKey(Key::Left);
    window->sendText("X");
    EXPECT_TRUE(titleBecomes("abcX你||a")) << web->title();
    // Tab moves to the page's next field; the keyboard stays with the page.
    window->sendKey(Key::Tab);
    EXPECT_TRUE(titleBecomes("abcX你||b")) << web->title();
    EXPECT_TRUE(web->isFirstResponder());
    window->sendText("2");
    EXPECT_TRUE(titleBecomes("abcX你|2|b")) << web->title();
    window->sendReturn();
    EXPECT_TRUE(titleBecomes("sent abcX你|2")) << web->title();
}

TEST_F(WebInputTest, TheKeyboardMovesBetweenThePagesFieldAndANativeOne) {
    KeyboardManager::shared().setEnabled(false);  // the screen stays put: the taps land where they are aimed
    web->setFrame(Rect(0, 64, 375, 500));
    show("<input id=p style='position:absolute;left:20px;top:40px;width:300px;height:40px'>",
         "var focuses = 0;"
         "function show(state) { document.title = p.value + '|' + state + '|' + focuses; }"
         "p.onfocus = function () { focuses++; show('focus'); };"
         "p.onblur = function () { show('blur'); };"
         "p.oninput = function () { show('focus'); };"
         // A field the page focuses by itself, when the view changes size.
         "window.onresize = function () { p.focus(); };"
         "show('none');",
         "|none|0");
    window->sendTap(inWindow(100, 60));
    ASSERT_TRUE(pumpUntil([&] { return web->isFirstResponder(); }));
    window->sendText("网页");
    ASSERT_TRUE(titleBecomes("网页|focus|1")) << web->title();

    // The native field takes the keyboard: the page's field loses its focus.
    window->sendTap(centerOf(field));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(web->isFirstResponder());
    EXPECT_TRUE(titleBecomes("网页|blur|1")) << web->title();
    window->sendText("本地");
    EXPECT_EQ(field->text(), "本地");

    // And back to the page (away from the first tap, which would make this
    // one a double tap: a word chosen).
    window->sendTap(inWindow(250, 60));
    ASSERT_TRUE(pumpUntil([&] { return web->isFirstResponder(); })) << web->title();
    EXPECT_FALSE(field->isEditing());
    window->sendText("!");
    EXPECT_TRUE(titleBecomes("网页!|focus|2")) << web->title();
    EXPECT_EQ(field->text(), "本地");

    // A tap beside the field blurs it: the keyboard goes.
    window->sendTap(inWindow(200, 300));
    EXPECT_TRUE(titleBecomes("网页!|blur|2")) << web->title();
    EXPECT_TRUE(pumpUntil([] { return View::firstResponder() == nullptr; }));

    // The page focuses its field by itself, long after the user's last touch:
    // no keyboard, and the field loses the focus again.
    RunLoop::main().advance(WebView::userActionWindow + 1);
    web->setFrame(Rect(0, 64, 375, 480));
    EXPECT_TRUE(titleBecomes("网页!|blur|3")) << web->title();
    EXPECT_EQ(View::firstResponder(), nullptr);
}

TEST_F(WebInputTest, ATouchOnlyPageCountsTapsAndFollowsADrag) {
    show("<div id=pad style='position:absolute;left:0;top:0;width:375px;height:603px'></div>",
         "var log = [], taps = 0, last = '';"
         "['touchstart', 'touchend', 'mousemove', 'mousedown', 'mouseup', 'click'].forEach(function (t) {"
         "  pad.addEventListener(t, function (e) { log.push(e.type); }); });"
         "pad.addEventListener('touchend', function () {"
         "  if (last) document.title = 'drag to ' + last; else taps++; });"
         "pad.addEventListener('touchmove', function (e) { e.preventDefault();"
         "  last = e.touches[0].clientX + ',' + e.touches[0].clientY; }, {passive: false});"
         "pad.addEventListener('click', function (e) {"
         "  document.title = 'tap ' + taps + ' at ' + e.clientX + ',' + e.clientY + ': ' + log.join(' '); log = []; });"
         // A phone's web view says it takes touches.
         "document.title = 'touch ' + ('ontouchstart' in window) + ' ' + (navigator.maxTouchPoints > 0);",
         "touch true true");
    // The mouse events of a tap follow its touches, as on a phone; the
    // points are the page's.
    window->sendTap(inWindow(100, 120));
    EXPECT_TRUE(titleBecomes("tap 1 at 100,120: touchstart touchend mousemove mousedown mouseup click")) << web->title();
    window->sendTap(inWindow(150, 200));
    EXPECT_TRUE(titleBecomes("tap 2 at 150,200: touchstart touchend mousemove mousedown mouseup click")) << web->title();
    window->sendTap(inWindow(200, 300));
    EXPECT_TRUE(titleBecomes("tap 3 at 200,300: touchstart touchend mousemove mousedown mouseup click")) << web->title();

    window->sendDrag(inWindow(100, 500), inWindow(200, 300), 10);
    EXPECT_TRUE(titleBecomes("drag to 200,300")) << web->title();
}

TEST_F(WebInputTest, APageThatPreventsTheDragKeepsItAndOneThatDoesNotScrolls) {
    const struct {
        const char* what;
        std::string listen;  // how the page listens to touchmove
        int scrolled;
    } cases[] = {
        {"prevented", "pad.addEventListener('touchmove', function (e) { e.preventDefault(); }, {passive: false});", 0},
        // The finger's 200 points, less the 15 of the slop: the view scrolls
        // from where the finger crossed it (its first move went 20 points).
        {"only listened to", "pad.addEventListener('touchmove', function () {});", 185},
        // The window's touch listeners are passive unless they say otherwise:
        // their preventDefault does nothing.
        {"prevented by a passive listener", "window.addEventListener('touchmove', function (e) { e.preventDefault(); });",
         185},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show("<div id=pad style='height:3000px'></div>",
             c.listen + "function show() { document.title = 'at ' + scrollY; }"
                        "document.addEventListener('click', show); window.addEventListener('scroll', show);"
                        "document.title = 'ready';",
             "ready");
        window->sendDrag(inWindow(200, 500), inWindow(200, 300), 10);
        // A tap's click comes after the page has answered for the drag (and
        // a scroll tells where it went).
        window->sendTap(inWindow(200, 100));
        EXPECT_TRUE(titleBecomes("at " + std::to_string(c.scrolled))) << web->title();
    }
}

TEST_F(WebInputTest, ATapThePagePreventsOrALongPressIsNoClick) {
    const struct {
        const char* what;
        std::string script;
        std::function<void(Window&)> touch;
    } cases[] = {
        {"touchstart prevented", "hot.addEventListener('touchstart', function (e) { e.preventDefault(); });",
         [this](Window& w) { w.sendTap(inWindow(100, 50)); }},
        {"touchend prevented", "hot.addEventListener('touchend', function (e) { e.preventDefault(); });",
         [this](Window& w) { w.sendTap(inWindow(100, 50)); }},
        {"a long press", "", [this](Window& w) { w.sendLongPress(inWindow(100, 50), 0.8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show("<div id=hot style='position:absolute;left:0;top:0;width:375px;height:100px'></div>"
             "<div id=cold style='position:absolute;left:0;top:200px;width:375px;height:100px'></div>",
             c.script + "var log = [];"
                        "['touchstart', 'touchend', 'mousedown', 'click'].forEach(function (t) {"
                        "  hot.addEventListener(t, function (e) { log.push(t); }); });"
                        "cold.addEventListener('click', function () { document.title = log.join(' '); });"
                        "document.title = 'ready';",
             "ready");
        c.touch(*window);
        // A tap elsewhere, whose click comes after the first touch's answers.
        window->sendTap(inWindow(100, 250));
        EXPECT_TRUE(titleBecomes("touchstart touchend")) << web->title();
    }
}

TEST_F(WebInputTest, ATappedLinkToAnotherAppIsTheUsers) {
    Application::shared().setCanOpenScheme("mqqapi", true);
    show("<a id=join href='mqqapi://card/show_pslcard?uin=610203040' "
         "style='position:absolute;left:0;top:0;width:375px;height:100px;display:block'>join</a>",
         "document.title = 'ready';", "ready");
    window->sendTap(inWindow(100, 50));
    EXPECT_TRUE(pumpUntil([] { return !Application::shared().openedURLs().empty(); }));
    EXPECT_EQ(Application::shared().openedURLs(),
              (std::vector<std::string>{"mqqapi://card/show_pslcard?uin=610203040"}));
}

// As a phone's web view does, the page moves up under what lies above it
// (the screen stays) until the caret is clear of the keyboard.
TEST_F(WebInputTest, AFieldUnderTheKeyboardMovesThePageUpUntilItGivesTheKeyboardUp) {
    show("<input id=low style='position:absolute;left:20px;top:520px;width:300px;height:40px'>",
         "low.onfocus = function () { document.title = 'focus'; };"
         "low.onblur = function () { document.title = 'blur'; };"
         "document.title = 'ready';",
         "ready");
    window->sendTap(inWindow(100, 540));
    ASSERT_TRUE(titleBecomes("focus"));
    ASSERT_TRUE(pumpUntil([&] { return web->isFirstResponder() && !web->inputCaretRect().isEmpty(); }));
    ASSERT_TRUE(pumpUntil([&] { return web->keyboardLift() > 0; }));
    EXPECT_EQ(root->view()->frame().y(), 0);
    // The caret (and half a line below it) is clear of the keyboard, and no
    // further up than that.
    const Rect caret = web->convertRectTo(web->inputCaretRect(), nullptr);
    EXPECT_NEAR(caret.maxY() + caret.height() / 2 + KeyboardManager::kGap,
                KeyboardManager::shared().keyboardFrame().y(), 0.5);

    // Typing moves the caret sideways: the page stays where it is.
    const double lift = web->keyboardLift();
    window->sendText("abc");
    ASSERT_TRUE(pumpUntil([&] { return web->convertRectTo(web->inputCaretRect(), nullptr).x() > caret.x(); }));
    EXPECT_EQ(web->keyboardLift(), lift);

    // A tap beside the field (where the moved page shows it) blurs it.
    window->sendTap(inWindow(100, 300));
    EXPECT_TRUE(titleBecomes("blur"));
    EXPECT_TRUE(pumpUntil([&] { return web->keyboardLift() == 0; }));
    EXPECT_EQ(View::firstResponder(), nullptr);
}

}  // namespace
