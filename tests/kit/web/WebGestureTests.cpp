// A finger's gestures over a real page, as a phone's web view hands them
// over: the page records every event it gets, in order, and each gesture's
// record is compared with what a phone sends. Pointer events of type
// "touch" come before their touch events; the view's scrolling cancels the
// pointer (unless touch-action keeps the drag the page's); a tap's mouse
// events follow, and nothing of a mouse or a wheel otherwise.
//
// Real engine: these need a display (run under xvfb-run -a); without one
// they skip.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/net/Loopback.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollPhysics.h"
#include "kit/ui/ScriptMessageHandler.h"
#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebOptionSheet.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/GtkWebPage.h"
#include "kit/web/WebEngine.h"
#include "kit/web/PageFixture.h"

using namespace kit;

namespace {

// The recording page: a pad (touch-action auto), a pad that keeps every
// drag (none), a pad beside it, a pad that pans only up and down (pan-y),
// a strip with touch-action manipulation, and the marker, a fixed strip at
// the bottom. Every event of the finger,
// the mouse, the wheel and scrolling is posted as "<type>@<id>" (":mouse"
// after a pointer event of a mouse), in order; events of elements without
// an id are left out, except a wheel or a mouse's pointer event. A touch on
// the marker (which keeps it: no click) ends a gesture: "quiet" comes once
// nothing was recorded for a while after it.
const char* const kRecorder = R"HTML(<html><head><meta name=viewport content='width=device-width'>
<style>
  body { margin: 0; height: 3000px; }
  div { position: absolute; }
  #pad { left: 0; top: 0; width: 375px; height: 250px; background: #ddd; }
  #none { left: 0; top: 260px; width: 180px; height: 120px; background: #fcc; touch-action: none; }
  #other { left: 195px; top: 260px; width: 180px; height: 120px; background: #cfc; }
  #pany { left: 0; top: 390px; width: 375px; height: 120px; background: #ccf; touch-action: pan-y; }
  #manip { left: 0; top: 515px; width: 375px; height: 40px; background: #ffc; touch-action: manipulation; }
  #marker { position: fixed; left: 0; top: 560px; width: 375px; height: 43px; background: #333; }
</style></head><body>
<div id=pad></div><div id=none></div><div id=other></div><div id=pany></div><div id=manip></div>
<div id=marker></div>
<script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var ended = false, quiet = 0;
function record(e) {
  if (e.target === marker || e.relatedTarget === marker) return;
  var who = e.target === document ? 'document' : e.target === window ? 'window' : e.target.id;
  var mouse = e.pointerType === 'mouse';
  if (!who && !mouse && !/wheel/.test(e.type)) return;
  note(e.type + '@' + (who || e.target.nodeName) + (mouse ? ':mouse' : ''));
  if (ended) { clearTimeout(quiet); quiet = setTimeout(function () { note('quiet'); }, 300); }
}
['pointerover', 'pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'pointerout',
 'gotpointercapture', 'lostpointercapture', 'touchstart', 'touchmove', 'touchend', 'touchcancel',
 'mouseover', 'mousemove', 'mousedown', 'mouseup', 'mouseout', 'click', 'dblclick', 'contextmenu',
 'wheel', 'mousewheel', 'scroll'].forEach(function (type) { window.addEventListener(type, record, true); });
// Events that do not bubble, heard where they happen.
[pad, none, other, pany, manip].forEach(function (el) {
  ['pointerenter', 'pointerleave', 'mouseenter', 'mouseleave'].forEach(function (type) {
    el.addEventListener(type, record);
  });
});
// For a finger slower than the page: each move handled.
window.addEventListener('touchmove', function () { setTimeout(function () { note('moved'); }, 0); });
marker.addEventListener('touchstart', function (e) { e.preventDefault(); }, {passive: false});
marker.addEventListener('touchend', function (e) {
  e.preventDefault();
  ended = true;
  quiet = setTimeout(function () { note('quiet'); }, 300);
}, {passive: false});
@SCRIPT@
document.title = 'ready';
</script></body></html>)HTML";

bool isMove(const std::string& event) {
    for (const char* type : {"pointermove@", "touchmove@", "mousemove@"})
        if (event.rfind(type, 0) == 0) return true;
    return false;
}

// The record without scroll events (when they come is the engine's) and the
// page's word that it handled a move, and a run of moves (a move, or a
// pointermove with its touchmove, over and over) once: how many moves a
// drag makes is the engine's to fold.
std::string sequence(const std::vector<std::string>& got) {
    std::vector<std::string> events;
    for (const auto& e : got)
        if (e.rfind("scroll@", 0) != 0 && e != "quiet" && e != "moved") events.push_back(e);
    for (bool folded = true; folded;) {
        folded = false;
        for (std::size_t span = 1; span <= 2 && !folded; ++span) {
            for (std::size_t i = 0; i + 2 * span <= events.size() && !folded; ++i) {
                bool same = true;
                for (std::size_t k = 0; k < span; ++k)
                    same = same && isMove(events[i + k]) && events[i + k] == events[i + span + k];
                if (same) {
                    events.erase(events.begin() + i + span, events.begin() + i + 2 * span);
                    folded = true;
                }
            }
        }
    }
    std::string text;
    for (const auto& e : events) text += (text.empty() ? "" : " ") + e;
    return text;
}

bool scrolled(const std::vector<std::string>& got) {
    for (const auto& e : got)
        if (e.rfind("scroll@", 0) == 0) return true;
    return false;
}

class GestureFixture : public kittest::PageFixture {
protected:
    // What the page's own listeners said (a note of words), apart from the
    // events the recorder notes ("<type>@<id>").
    std::vector<std::string> sayings() const {
        std::vector<std::string> said;
        for (const auto& e : events->got)
            if (e.find(' ') != std::string::npos) said.push_back(e);
        return said;
    }
    // The recording page with `script` run before it says it is ready.
    void showRecorder(const std::string& script) {
        std::string html = kRecorder;
        html.replace(html.find("@SCRIPT@"), 8, script);
        web->loadHTMLString(html, "http://127.0.0.1/");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "ready"; })) << web->title();
        events->got.clear();
    }

public:
    // A finger slower than the page, as a person's is: each move comes once
    // the page has handled the one before and the view has its answer (the
    // page's "moved", posted after its handlers, comes after the answer).
    // The view's scrolling reaches the engine apart from the touches (its
    // wheel events go through a queue of their own) and the page's scripts
    // see it later still: where the page reads its scroll position as the
    // finger lifts, it notes when it got there (`scrolled`) and the finger
    // waits for that, as a person's lifts frames after the page followed it.
    void pacedDrag(double x0, double y0, double x1, double y1, int steps, const std::string& scrolled = {}) {
        const std::size_t before = count("moved");
        window->touchDown(at(x0, y0));
        for (int i = 1; i <= steps; ++i) {
            window->touchMove(at(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps));
            ASSERT_TRUE(pumpUntil([&] { return count("moved") >= before + i; }))
                << "move " << i << ": " << ::testing::PrintToString(events->got);
        }
        if (!scrolled.empty()) waitFor(scrolled);
        window->touchUp(at(x1, y1));
    }

protected:
    // Ends the gesture: a touch on the marker, and what comes until the
    // page is quiet.
    void endGesture() {
        window->sendTap(at(187, 580));
        ASSERT_TRUE(pumpUntil([&] { return !events->got.empty() && events->got.back() == "quiet"; }))
            << sequence(events->got);
    }
};

// ---- the table of gestures ---------------------------------------------------------

struct Gesture {
    const char* group;   // the cases of a group run in one process
    const char* name;
    std::string script;  // the case's own listeners
    std::function<void(GestureFixture&)> make;
    std::string expected;  // the record, as sequence() writes it
    bool scrolls;          // the page scrolled
};
std::ostream& operator<<(std::ostream& out, const Gesture& g) { return out << g.name; }

// A finger's pointer going down on `el` (its touchstart comes next).
std::string pointerDown(const std::string& el) {
    return "pointerover@" + el + " pointerenter@" + el + " pointerdown@" + el;
}
std::string down(const std::string& el) { return pointerDown(el) + " touchstart@" + el; }
// Its pointer going, on `el`, before the touch's end.
std::string gone(const std::string& el, const std::string& how) {
    return how + "@" + el + " lostpointercapture@" + el + " pointerout@" + el + " pointerleave@" + el;
}
// A tap's mouse events on `el`.
std::string mouse(const std::string& el) {
    return "mouseover@" + el + " mouseenter@" + el + " mousemove@" + el + " mousedown@" + el + " mouseup@" + el +
           " click@" + el;
}
// A drag that the view takes for scrolling after its first move.
std::string scrolling(const std::string& el) {
    return down(el) + " gotpointercapture@" + el + " pointermove@" + el + " touchmove@" + el + " " +
           gone(el, "pointercancel") + " touchmove@" + el + " touchend@" + el;
}
// A drag that the view takes at its end: a finger faster than the page, all
// of whose moves come before the page has taken the first (as a drag made
// at once does): its first move, within the slop, reaches the page, and the
// rest as one move, where it ended, at which the view takes the drag.
std::string handedAtItsEnd(const std::string& el) {
    return down(el) + " gotpointercapture@" + el + " pointermove@" + el + " touchmove@" + el + " " +
           gone(el, "pointercancel") + " touchend@" + el;
}
// A drag that stays the page's, all of it on `el`.
std::string kept(const std::string& el) {
    return down(el) + " gotpointercapture@" + el + " pointermove@" + el + " touchmove@" + el + " " +
           gone(el, "pointerup") + " touchend@" + el;
}

std::vector<Gesture> allGestures() {
    const std::string tap = down("pad") + " gotpointercapture@pad " + gone("pad", "pointerup") + " touchend@pad";
    using F = GestureFixture&;
    return {
        // ---- taps
        {"Taps", "Tap", "", [](F f) { f.tap(100, 100); }, tap + " " + mouse("pad"), false},
        // A pointerdown the page prevents: the tap's mousemove, mousedown
        // and mouseup do not come; its click does.
        {"Taps", "TapWhosePointerdownIsPrevented",
         "pad.addEventListener('pointerdown', function (e) { e.preventDefault(); });",
         [](F f) { f.tap(100, 100); }, tap + " mouseover@pad mouseenter@pad click@pad", false},
        {"Taps", "DoubleTap", "",
         [](F f) {
             f.tap(100, 100);
             f.waitFor("click@pad");  // a finger is slower than the page's answer
             f.tap(100, 100);
         },
         tap + " " + mouse("pad") + " " + tap + " mousemove@pad mousedown@pad mouseup@pad click@pad dblclick@pad",
         false},
        {"Taps", "LongPress", "", [](F f) { f.longPress(100, 100); }, tap, false},
        // The page moves under the place of the last tap: still nothing of
        // a mouse (the engine's own would move over what comes there).
        {"Taps", "TapThenSwipeUp", "",
         [](F f) {
             f.tap(100, 100);
             f.waitFor("click@pad");
             f.drag(187, 230, 187, 30, 10);
         },
         tap + " " + mouse("pad") + " " + scrolling("pad"), true},
        // ---- swipes
        {"Swipes", "SwipeUp", "", [](F f) { f.drag(187, 230, 187, 30, 10); }, scrolling("pad"), true},
        // At the top already: the view takes the drag, and nothing moves.
        {"Swipes", "SwipeDown", "", [](F f) { f.drag(187, 30, 187, 230, 10); }, scrolling("pad"), false},
        // Nothing to scroll sideways: the view takes the drag all the same.
        {"Swipes", "SwipeLeft", "", [](F f) { f.drag(330, 120, 30, 120, 10); }, scrolling("pad"), false},
        {"Swipes", "SwipeRight", "", [](F f) { f.drag(30, 120, 330, 120, 10); }, scrolling("pad"), false},
        // The finger is up before the view has the page's answers: the
        // view scrolls after it, and the pointer was cancelled all the same.
        {"Swipes", "Flick", "", [](F f) { f.drag(187, 230, 187, 130, 2); }, scrolling("pad"), true},
        // Small steps of a finger slower than the page: the pointer moves
        // until the finger has gone further than a tap, then the view takes
        // the drag.
        {"Swipes", "SlowPan", "", [](F f) { f.pacedDrag(187, 200, 187, 100, 50); }, scrolling("pad"), true},
        // A finger faster than the page, its first move within the slop:
        // the view scrolls what it went past the slop.
        {"Swipes", "DragUpOverAuto", "", [](F f) { f.drag(187, 200, 187, 100, 10); }, handedAtItsEnd("pad"), true},
        // ---- touch-action and capture
        {"TouchAction", "DragOverTouchActionNone", "", [](F f) { f.drag(90, 370, 90, 270, 10); }, kept("none"),
         false},
        {"TouchAction", "DragAcrossTouchActionNone", "", [](F f) { f.drag(40, 320, 160, 320, 10); }, kept("none"),
         false},
        {"TouchAction", "DragUpOverPanY", "", [](F f) { f.pacedDrag(187, 500, 187, 400, 10); }, scrolling("pany"),
         true},
        {"TouchAction", "DragAcrossPanY", "", [](F f) { f.drag(40, 450, 330, 450, 10); }, kept("pany"), false},
        // Exactly as far up as aside: up and down wins, so pan-y lets the
        // view scroll, and the pointer is cancelled as it does.
        {"TouchAction", "DragAt45DegreesOverPanY", "", [](F f) { f.pacedDrag(100, 500, 200, 400, 10); },
         scrolling("pany"), true},
        // manipulation pans either way, as auto does.
        {"TouchAction", "DragUpOverManipulation", "", [](F f) { f.pacedDrag(187, 545, 187, 445, 10); },
         scrolling("manip"), true},
        // A list that scrolls inside a game that keeps its drags: the list's
        // own touch-action lets it pan.
        {"TouchAction", "DragInAListUnderTouchActionNone",
         "var lock = document.createElement('div'), list = document.createElement('div');"
         "lock.style.cssText = 'left: 0; top: 0; width: 375px; height: 250px; touch-action: none';"
         "list.style.cssText = 'position: static; height: 250px; overflow-y: auto';"
         "list.id = 'list'; list.innerHTML = '<p id=rows style=\"height: 1000px; margin: 0\">rows</p>';"
         "lock.appendChild(list); document.body.appendChild(lock);",
         [](F f) { f.pacedDrag(187, 200, 187, 100, 10); },
         "pointerover@rows pointerdown@rows touchstart@rows gotpointercapture@rows pointermove@rows touchmove@rows "
         "pointercancel@rows lostpointercapture@rows pointerout@rows touchmove@rows touchend@rows",
         true},
        // A drag kept by its touchmove: the pointer goes on too.
        {"TouchAction", "DragThePagePrevents",
         "pad.addEventListener('touchmove', function (e) { e.preventDefault(); }, {passive: false});",
         [](F f) { f.drag(187, 200, 187, 100, 10); }, kept("pad"), false},
        // Capture let go: the pointer goes where the finger is (over the
        // gap between the two pads, the body, on the way).
        {"TouchAction", "CaptureReleased",
         "none.addEventListener('pointerdown', function (e) {"
         "  none.releasePointerCapture(e.pointerId); note('has ' + none.hasPointerCapture(e.pointerId)); });",
         [](F f) { f.drag(90, 320, 280, 320, 10); },
         pointerDown("none") +
             " has false touchstart@none pointermove@none touchmove@none pointerout@none pointerleave@none"
             " pointerover@other pointerenter@other pointermove@other touchmove@none"
             " pointerup@other pointerout@other pointerleave@other touchend@none",
         false},
        // Capture moved: the pointer's events go to the element that took it.
        {"TouchAction", "CaptureSet",
         "none.addEventListener('pointerdown', function (e) {"
         "  other.setPointerCapture(e.pointerId);"
         "  note('has ' + other.hasPointerCapture(e.pointerId) + ' ' + none.hasPointerCapture(e.pointerId));"
         "  try { other.setPointerCapture(e.pointerId + 100); } catch (x) { note(x.name); } });",
         [](F f) { f.drag(90, 370, 90, 300, 10); },
         pointerDown("none") +
             " has true false NotFoundError touchstart@none gotpointercapture@other pointerout@none"
             " pointerleave@none pointerover@other pointerenter@other pointermove@other touchmove@none " +
             gone("other", "pointerup") + " touchend@none",
         false},
    };
}

std::vector<Gesture> gestures(const std::string& group) {
    std::vector<Gesture> cases;
    for (auto& g : allGestures())
        if (g.group == group) cases.push_back(g);
    return cases;
}

class FingerGestureTest : public GestureFixture, public ::testing::WithParamInterface<Gesture> {};

TEST_P(FingerGestureTest, ThePageGetsTheEventsAPhoneSends) {
    const Gesture& g = GetParam();
    showRecorder(g.script);
    g.make(*this);
    EXPECT_TRUE(pumpUntil([&] { return sequence(events->got) == g.expected && scrolled(events->got) == g.scrolls; }))
        << "got:      " << sequence(events->got) << "\nexpected: " << g.expected << "\nscrolled: "
        << scrolled(events->got);
    // Nothing more comes: no wheel, no mouse.
    endGesture();
    EXPECT_EQ(sequence(events->got), g.expected);
    EXPECT_EQ(scrolled(events->got), g.scrolls);
}

std::string nameOf(const ::testing::TestParamInfo<Gesture>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Taps, FingerGestureTest, ::testing::ValuesIn(gestures("Taps")), nameOf);
INSTANTIATE_TEST_SUITE_P(Swipes, FingerGestureTest, ::testing::ValuesIn(gestures("Swipes")), nameOf);
INSTANTIATE_TEST_SUITE_P(TouchAction, FingerGestureTest, ::testing::ValuesIn(gestures("TouchAction")), nameOf);

// ---- one finger's pointer --------------------------------------------------------

// Each touch is a pointer of its own, the primary one, a fingertip wide,
// pressed while down; the click of its tap names it.
class FingerTest : public GestureFixture {};

TEST_F(FingerTest, AFingersPointerIsATouchOfItsOwn) {
    showRecorder(
        "['pointerdown', 'pointermove', 'pointerup', 'click'].forEach(function (type) {"
        "  none.addEventListener(type, function (e) {"
        "    note(e.type + ' ' + e.pointerType + ' ' + e.pointerId + (e.isPrimary ? ' primary' : '') + ' ' +"
        "         e.width + 'x' + e.height + ' ' + e.pressure + ' ' + e.button + '/' + e.buttons); }); });");
    auto details = [&] { return sayings(); };
    tap(90, 300);
    waitFor("click@none");
    drag(90, 300, 90, 350, 2);
    tap(90, 300);
    EXPECT_TRUE(pumpUntil([&] { return details().size() == 9; }));
    EXPECT_EQ(details(), (std::vector<std::string>{
                             "pointerdown touch 2 primary 24x24 0.5 0/1",
                             "pointerup touch 2 primary 24x24 0 0/0",
                             "click touch 2 primary 1x1 0 0/0",
                             "pointerdown touch 3 primary 24x24 0.5 0/1",
                             "pointermove touch 3 primary 24x24 0.5 -1/1",
                             "pointermove touch 3 primary 24x24 0.5 -1/1",
                             "pointerup touch 3 primary 24x24 0 0/0",
                             "pointerdown touch 4 primary 24x24 0.5 0/1",
                             "pointerup touch 4 primary 24x24 0 0/0",
                         }));
    // The last tap's click, once its answers are in.
    EXPECT_TRUE(pumpUntil([&] { return details().size() == 10; }));
    EXPECT_EQ(details().back(), "click touch 4 primary 1x1 0 0/0");
}

// Touch events that the page makes itself are its own: no pointer events
// come of them, and the view is not told of them.
TEST_F(FingerTest, APagesOwnTouchEventsMakeNoPointer) {
    showRecorder(
        "other.addEventListener('touchstart', function () { try {"
        "  var t = document.createTouchList(document.createTouch(window, none, 7, 90, 300, 90, 300));"
        "  none.dispatchEvent(new TouchEvent('touchstart', {bubbles: true, touches: t, changedTouches: t}));"
        "  none.dispatchEvent(new TouchEvent('touchend', {bubbles: true, cancelable: true, changedTouches: t}));"
        "} catch (x) { note(x); } });"
        "none.addEventListener('touchend', function (e) { e.preventDefault(); });");
    tap(280, 300);
    const std::string expected = down("other") + " touchstart@none touchend@none gotpointercapture@other " +
                                 gone("other", "pointerup") + " touchend@other " + mouse("other");
    EXPECT_TRUE(pumpUntil([&] { return sequence(events->got) == expected; })) << sequence(events->got);
}

// The touched element leaves the page as the finger goes down (its touch
// events then reach no window): the finger still ends, and the next one is
// a finger of its own whose drag over touch-action none stays the page's.
TEST_F(FingerTest, AFingerWhoseElementLeavesThePageStillEnds) {
    showRecorder("pad.addEventListener('touchstart', function () { pad.remove(); });");
    tap(100, 100);
    drag(90, 370, 90, 270, 10);
    const std::string expected = down("pad") + " " + kept("none");
    EXPECT_TRUE(pumpUntil([&] { return sequence(events->got) == expected; })) << sequence(events->got);
    endGesture();
    EXPECT_EQ(sequence(events->got), expected);
    EXPECT_FALSE(scrolled(events->got));
}

// A game in a frame of the page (as game sites show them) gets a finger's
// pointer events as well, and its touch-action keeps its drags.
TEST_F(FingerTest, AGameInAFrameGetsTheFingersPointerEvents) {
    web->loadHTMLString(
        R"HTML(<html><body style='margin:0'><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var game = document.createElement('iframe');
game.style.cssText = 'border: 0; width: 375px; height: 603px';
game.onload = function () { document.title = 'ready'; };
game.srcdoc = "<body style='margin: 0; height: 2000px'><div id=pad style='height: 300px; touch-action: none'></div>" +
  "<scr" + "ipt>['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'touchstart', 'touchend', 'click', 'wheel']" +
  ".forEach(function (t) { pad.addEventListener(t, function (e) {" +
  "  parent.note(t + '@pad' + (e.pointerType === 'mouse' ? ':mouse' : '')); }); });</scr" + "ipt>";
document.body.appendChild(game);
</script></body></html>)HTML",
        "http://127.0.0.1/");
    ASSERT_TRUE(pumpUntil([&] { return web->title() == "ready"; }));
    tap(100, 100);
    waitFor("click@pad");
    drag(100, 250, 100, 50, 10);
    const std::string expected =
        "pointerdown@pad touchstart@pad pointerup@pad touchend@pad click@pad "
        "pointerdown@pad touchstart@pad pointermove@pad pointerup@pad touchend@pad";
    EXPECT_TRUE(pumpUntil([&] { return sequence(events->got) == expected; })) << sequence(events->got);
}

// A finger's pointer is the page's to ask about and release while its
// pointerup or pointercancel is being dispatched, as drag libraries and
// orbit controls do there: it holds its capture until released (releasing
// it again, where it holds none, does nothing). Once the finger has ended,
// its id is a pointer that is not active, as a browser says.
TEST_F(FingerTest, ACapturedPointerIsStillTheFingersInItsLastEvent) {
    showRecorder(
        "['pointerup', 'pointercancel'].forEach(function (type) {"
        "  pad.addEventListener(type, function (e) {"
        "    var id = e.pointerId, said = type + ' has ' + pad.hasPointerCapture(id);"
        "    try {"
        "      pad.releasePointerCapture(id); said += ', released: has ' + pad.hasPointerCapture(id);"
        "      pad.releasePointerCapture(id); other.releasePointerCapture(id); said += ', again';"
        "    } catch (x) { said += ', ' + x.name; }"
        "    note(said);"
        "    setTimeout(function () {"
        "      var later = 'after ' + type + ': has ' + pad.hasPointerCapture(id);"
        "      try { pad.releasePointerCapture(id); later += ', released'; } catch (x) { later += ', ' + x.name; }"
        "      note(later); }, 0); }); });");
    auto notes = [&] { return sayings(); };
    tap(100, 100);
    waitFor("after pointerup: has false, NotFoundError");
    drag(187, 230, 187, 30, 10);  // the view scrolls: the pointer is cancelled
    EXPECT_TRUE(pumpUntil([&] { return notes().size() == 4; })) << ::testing::PrintToString(events->got);
    EXPECT_EQ(notes(), (std::vector<std::string>{
                           "pointerup has true, released: has false, again",
                           "after pointerup: has false, NotFoundError",
                           "pointercancel has true, released: has false, again",
                           "after pointercancel: has false, NotFoundError",
                       }));
    // The capture the page let go of is lost once, as the pointer goes.
    EXPECT_EQ(std::count(events->got.begin(), events->got.end(), "lostpointercapture@pad"), 2);
}

// ---- who has the drag ---------------------------------------------------------------

// A page that prevents its touchmoves from the n-th on: until the view has
// begun to scroll, any of them keeps the drag (the page does not move);
// from the move at which the view took it (the fifth here, 15 points out,
// past the slop) the page's moves are not cancelable and preventing them
// does nothing. Each move is written down as the page saw it: "c"
// cancelable, "P" prevented, "u" not cancelable.
TEST_F(FingerTest, APageKeepsTheDragByAnyMoveBeforeTheViewScrolls) {
    const std::string page = R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:3000px'><div id=pad style='height:3000px'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var from = @FROM@, moves = 0, marks = '';
pad.addEventListener('touchmove', function (e) {
  var cancelable = e.cancelable;
  if (from && ++moves >= from) e.preventDefault();
  marks += e.defaultPrevented ? 'P' : cancelable ? 'c' : 'u';
  setTimeout(function () { note('moved'); }, 0);
}, {passive: false});
pad.addEventListener('touchend', function () { note('moves ' + marks); marks = ''; moves = 0; });
document.addEventListener('click', function () { note('at ' + scrollY); });
window.addEventListener('scroll', function () { note('scrolled ' + scrollY); });
document.title = 'ready';
</script></body></html>)HTML";
    const struct {
        int from;  // 0: none prevented
        const char* moves;
        int scrolled;
    } cases[] = {
        {0, "cccccuuuuuuu", 21},
        {1, "PPPPPPPPPPPP", 0},
        {2, "cPPPPPPPPPPP", 0},
        {5, "ccccPPPPPPPP", 0},  // the move past the slop itself
        {6, "cccccuuuuuuu", 21},
        {9, "cccccuuuuuuu", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("prevented from move " + std::to_string(c.from));
        std::string html = page;
        html.replace(html.find("@FROM@"), 6, std::to_string(c.from));
        showPage(html);
        // Twelve moves of 3 points up; then a tap, whose click comes after
        // the page's answers for the drag.
        pacedDrag(187, 400, 187, 364, 12);
        waitFor(std::string("moves ") + c.moves);
        // The view's scrolling reaches the page's scripts later than its
        // touches: the tap comes once they have it.
        if (c.scrolled) waitFor("scrolled " + std::to_string(c.scrolled));
        tap(187, 100);
        waitFor("at " + std::to_string(c.scrolled));
        EXPECT_EQ(events->got.back(), "at " + std::to_string(c.scrolled)) << ::testing::PrintToString(events->got);
    }
}

// One move of a finger waits in the engine at a time: moves the finger
// makes before the page has taken it go as one, from where the finger is
// then (a page busy with a frame gets one fresh move, not a burst of stale
// ones). A finger faster than the page (all its moves before the page took
// the first) reaches it twice: its first move, and where it ended; a finger
// slower than the page reaches it at every move.
TEST_F(FingerTest, MovesThePageHasNotTakenGoAsOne) {
    const std::string page = R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0'><div id=pad style='height:603px; touch-action: none'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var ys = [];
pad.addEventListener('touchmove', function (e) {
  ys.push(e.touches[0].clientY);
  setTimeout(function () { note('moved'); }, 0);
});
pad.addEventListener('touchend', function () { note('moves ' + ys.join(' ')); ys = []; });
document.title = 'ready';
</script></body></html>)HTML";
    showPage(page);
    drag(187, 400, 187, 300, 10);
    waitFor("moves 390 300");
    ASSERT_TRUE(pumpUntil([&] { return count("moved") == 2; }));
    pacedDrag(187, 400, 187, 300, 5);
    waitFor("moves 380 360 340 320 300");
}

// A page that the test serves, whose "/hold" keeps the page's script waiting
// (a synchronous request: the page is busy, as with a heavy frame) until the
// test lets it go.
class HeldPage {
public:
    explicit HeldPage(std::string html) {
        http.server.Get("/", [html](const httplib::Request&, httplib::Response& res) { res.set_content(html, "text/html"); });
        http.server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> held(lock);
            letGo.wait_for(held, std::chrono::seconds(10), [this] { return released; });
            res.set_content("", "text/plain");
        });
        http.server.set_keep_alive_max_count(1);
        http.start();
    }
    ~HeldPage() { release(); }
    void release() {
        {
            std::lock_guard<std::mutex> held(lock);
            released = true;
        }
        letGo.notify_all();
    }
    std::string url() const { return http.url("/"); }

private:
    nettest::HttpServer http;
    std::mutex lock;
    std::condition_variable letGo;
    bool released = false;
};

// The page is told as each move's dispatch begins that it took it, so the
// finger's next move is on its way while the page is still busy with this
// one: a page busy for a while with each move (a heavy frame) gets the next
// as soon as it is done, one a frame of its own, not one a round trip.
// Here the page is busy with the first move until the test lets it go; the
// two moves the finger makes meanwhile reach it as they were made (the
// first at once, the second as one, where the finger is then).
TEST_F(FingerTest, ABusyPageGetsTheNextMoveAsItTakesThisOne) {
    HeldPage held(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0'><div id=pad style='height:603px; touch-action: none'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var ys = [];
pad.addEventListener('touchmove', function (e) {
  ys.push(e.touches[0].clientY);
  if (ys.length > 1) return;
  note('busy');
  var wait = new XMLHttpRequest();
  wait.open('GET', '/hold', false);
  wait.send();
});
pad.addEventListener('touchend', function () { note('moves ' + ys.join(' ')); ys = []; });
document.title = 'ready';
</script></body></html>)HTML");
    showURL(held.url());
    window->touchDown(at(187, 400));
    window->touchMove(at(187, 390));
    waitFor("busy");
    window->touchMove(at(187, 380));
    window->touchMove(at(187, 375));
    window->touchMove(at(187, 370));
    held.release();
    window->touchUp(at(187, 370));
    waitFor("moves 390 380 370");
}

// A page that answers no touch for a while has the defaults of its touches
// on the run loop's clock, and a move held meanwhile goes on then; the
// page then goes with a move still unanswered: nothing of it is left to
// run (its timer went with it), however long the loop runs on.
TEST_F(FingerTest, NothingOfAPageRunsAfterItWentWithALateMove) {
    HeldPage held(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0'><div id=pad style='height:603px; touch-action: none'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
pad.addEventListener('touchstart', function () {
  note('busy');
  var wait = new XMLHttpRequest();
  wait.open('GET', '/hold', false);
  wait.send();
});
document.title = 'ready';
</script></body></html>)HTML");
    showURL(held.url());
    const std::size_t timers = RunLoop::main().pendingTimers();
    window->touchDown(at(187, 400));
    waitFor("busy");
    for (double y : {390, 380, 370}) window->touchMove(at(187, y));
    // The start and the first move are answered late, by default; the
    // moves held meanwhile go on as one, and the finger lifts.
    RunLoop::main().advance(GtkWebPage::kAnswerWait + 0.5);
    window->touchUp(at(187, 370));
    EXPECT_EQ(RunLoop::main().pendingTimers(), timers + 1);  // the late answer's, for what is now waiting
    web->removeFromSuperview();
    web.reset();
    EXPECT_EQ(RunLoop::main().pendingTimers(), timers);
    RunLoop::main().advance(3 * GtkWebPage::kAnswerWait);
    held.release();
    pumpFor(0.2);
}

// The page's touch events carry the finger's own times, not the times the
// app hands them on: a 64 ms flick of 8 moves, all made before the page
// took the first (as a busy app hands on a burst), reaches a momentum
// scroller as its first move and then, as one, the last, each at its time.
TEST_F(FingerTest, TouchesCarryTheFingersOwnTimes) {
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0'><div id=pad style='height:603px; touch-action: none'></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var start = 0, said = [];
pad.addEventListener('touchstart', function (e) { start = e.timeStamp; said = ['0@' + e.touches[0].clientY]; });
pad.addEventListener('touchmove', function (e) {
  said.push(Math.round(e.timeStamp - start) + '@' + e.touches[0].clientY);
});
pad.addEventListener('touchend', function (e) {
  said.push(Math.round(e.timeStamp - start) + '@end');
  note(said.join(' '));
});
document.title = 'ready';
</script></body></html>)HTML");
    const double t = RunLoop::main().now() - 0.1;  // the flick is over as the window hands it on
    window->touchDown(at(187, 400), t);
    for (int i = 1; i <= 8; ++i) window->touchMove(at(187, 400 - 10 * i), t + 0.008 * i);
    window->touchUp(at(187, 320), t + 0.072);
    waitFor("0@400 8@390 64@320 72@end");
}

// A page flicked by the finger goes on after it lifts, with the speed it
// had, slowing as a phone's page does, until it comes to rest; a touch
// while it glides stops it there and is no tap; a flick the page kept (its
// touch-action none) does not glide.
TEST_F(FingerTest, AFlickedPageGlidesOnAndATouchStopsIt) {
    showPage(R"HTML(<html><head><meta name=viewport content='width=device-width'></head>
<body style='margin:0;height:6000px'><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
window.addEventListener('scroll', function () { note('at ' + scrollY); });
document.addEventListener('click', function () { note('click'); });
document.title = 'ready';
</script></body></html>)HTML");
    auto last = [&] {
        for (auto it = events->got.rbegin(); it != events->got.rend(); ++it)
            if (it->rfind("at ", 0) == 0) return std::stod(it->substr(3));
        return 0.0;
    };
    // Where the page rests once it has taken every scroll sent so far.
    auto settled = [&] {
        double seen = -1;
        pumpUntil([&] {
            const double now = last();
            pumpFor(0.15);
            return std::exchange(seen, now) == now && last() == now;
        });
        return last();
    };
    // 100 points up in 80 ms, at the finger's own times: 1250 points a
    // second as it lifts. The view scrolls from where the finger went past
    // the slop; `scrolled`: the page's word that the view has the drag
    // before the finger lifts (else the page hands it over after).
    const double dragged = 100 - WebView::touchSlop;
    auto flick = [&](double y, const std::string& scrolled) {
        const double t = RunLoop::main().now() - 0.1;  // over as the window hands it on
        window->touchDown(at(187, y), t);
        for (int i = 1; i <= 5; ++i) window->touchMove(at(187, y - 20 * i), t + 0.016 * i);
        if (!scrolled.empty()) waitFor(scrolled);
        window->touchUp(at(187, y - 100), t + 0.080);
    };
    flick(450, {});
    waitFor("at " + std::to_string(static_cast<int>(dragged)));
    for (int frame = 0; frame < 6 * 60; ++frame) RunLoop::main().advance(RunLoop::kFrameInterval);
    EXPECT_FALSE(RunLoop::main().wantsFrames());  // at rest, no frame asked for
    const double rested = settled();
    EXPECT_NEAR(rested, dragged + scroll::glideDistance(1250), 3);

    // Stopped by a touch a third of a second in: it stays where it was
    // then, and the touch clicks nothing.
    flick(450, "at " + std::to_string(static_cast<int>(rested + dragged)));
    for (int frame = 0; frame < 20; ++frame) RunLoop::main().advance(RunLoop::kFrameInterval);
    tap(187, 300);
    const double stopped = settled();
    EXPECT_GT(stopped, rested + dragged + 100);
    EXPECT_LT(stopped, rested + dragged + scroll::glideDistance(1250) - 100);
    for (int frame = 0; frame < 6 * 60; ++frame) RunLoop::main().advance(RunLoop::kFrameInterval);
    EXPECT_EQ(settled(), stopped);
    EXPECT_EQ(count("click"), 0u);

    // A flick the page keeps moves nothing, after the finger either.
    showPage("<html><head><meta name=viewport content='width=device-width'></head><body style='margin:0;height:6000px'>"
             "<div style='height:6000px;touch-action:none'></div><script>"
             "function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }"
             "window.addEventListener('scroll', function () { note('at ' + scrollY); });"
             "document.addEventListener('touchend', function () { note('lifted'); });"
             "document.title = 'ready';</script></body></html>");
    flick(450, {});
    waitFor("lifted");
    for (int frame = 0; frame < 60; ++frame) RunLoop::main().advance(RunLoop::kFrameInterval);
    EXPECT_FALSE(RunLoop::main().wantsFrames());
    pumpFor(0.3);
    EXPECT_EQ(events->got, std::vector<std::string>{"lifted"});
}

// A tab strip inside a page that scrolls, written as touch libraries write
// one: it measures the finger in page coordinates, locks its direction
// once the finger has gone 15 px either way, then slides with a sideways
// finger (keeping the drag) or lets an up-and-down one go; a touch that
// never went that far is a tap, and the strip clicks the tab under it
// itself. An up-and-down drag that starts on it scrolls the page and
// clicks nothing; a mostly sideways one slides the strip and leaves the
// page where it was. At its end the strip tells how far the finger went
// over the page: as far as it went before the view scrolled (the view's
// scrolling starts there, not from where the finger went down).
TEST_F(FingerTest, AStripThatLocksItsDirectionAfter15PixelsInAScrollingPage) {
    const std::string page = R"HTML(<html><head><meta name=viewport content='width=device-width'>
<style>body { margin: 0; height: 3000px; }
  #strip { position: absolute; left: 0; top: 200px; width: 375px; height: 60px; overflow: hidden; background: #eee; }
  #tabs { position: absolute; left: 0; top: 0; width: 1200px; height: 60px; }
  #tabs div { float: left; width: 100px; height: 60px; }</style></head><body>
<div id=strip><div id=tabs><div id=t0></div><div id=t1></div><div id=t2></div><div id=t3></div><div id=t4></div>
<div id=t5></div><div id=t6></div><div id=t7></div><div id=t8></div><div id=t9></div></div></div><script>
function note(text) { window.webkit.messageHandlers.events.postMessage(String(text)); }
var start = null, lock = null, offset = 0, base = 0;
strip.addEventListener('touchstart', function (e) {
  var t = e.touches[0];
  start = {x: t.pageX, y: t.pageY, on: e.target.id};
  lock = null;
  base = offset;
}, {passive: false});
strip.addEventListener('touchmove', function (e) {
  var t = e.touches[0], dx = t.pageX - start.x, dy = t.pageY - start.y;
  if (!lock) {
    if (Math.abs(dx) < 15 && Math.abs(dy) < 15) return;
    lock = Math.abs(dx) > Math.abs(dy) ? 'x' : 'y';
    note('lock ' + lock);
  }
  if (lock !== 'x') return;
  e.preventDefault();
  offset = base + dx;
  tabs.style.transform = 'translateX(' + offset + 'px)';
}, {passive: false});
strip.addEventListener('touchend', function (e) {
  var t = e.changedTouches[0];
  note('travel ' + Math.round(t.pageX - start.x) + ',' + Math.round(t.pageY - start.y));
  if (!lock) note('tab ' + start.on);
});
document.addEventListener('touchmove', function () { setTimeout(function () { note('moved'); }, 0); });
document.addEventListener('click', function (e) { if (!strip.contains(e.target)) note('at ' + scrollY); });
window.addEventListener('scroll', function () { note('scrolled ' + scrollY); });
document.title = 'ready';
</script></body></html>)HTML";
    using F = FingerTest&;
    const struct {
        const char* what;
        std::function<void(F)> touch;
        std::vector<std::string> notes;  // the strip's, then where the page is
    } cases[] = {
        {"an up-and-down drag, a finger slower than the page",
         [](F f) { f.pacedDrag(150, 230, 150, 170, 20, "scrolled 45"); }, {"lock y", "travel 0,-15", "at 45"}},
        {"a mostly sideways drag, a finger slower than the page",
         [](F f) { f.pacedDrag(300, 230, 180, 210, 20); }, {"lock x", "travel -120,-20", "at 0"}},
        // All of it before the page has taken a move: the page sees the
        // finger's first move and then where it ended (the whole way over
        // it), where the view takes the drag and scrolls what the finger
        // went past the slop, at once.
        {"an up-and-down flick", [](F f) { f.drag(150, 230, 150, 170, 20); }, {"lock y", "travel 0,-60", "at 45"}},
        {"a sideways flick", [](F f) { f.drag(300, 230, 180, 210, 20); }, {"lock x", "travel -120,-20", "at 0"}},
        {"a tap", [](F f) { f.tap(150, 230); }, {"travel 0,0", "tab t1", "at 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showPage(page);
        c.touch(*this);
        const std::string scrolled = c.notes.back().substr(3);
        if (scrolled != "0") waitFor("scrolled " + scrolled);
        tap(100, 500);
        waitFor("at " + scrolled);
        std::vector<std::string> notes;
        for (const auto& e : events->got)
            if (e != "moved" && e.rfind("scrolled ", 0) != 0) notes.push_back(e);
        EXPECT_EQ(notes, c.notes);
    }
}

// ---- the page finds a phone --------------------------------------------------------

// What the page is told of the device: the phone's web view's user agent
// (a setting), in its requests and to its scripts; a touch screen for the
// media features, in CSS and in matchMedia; touch points; the phone's
// screen, held upright.
class PhonePageTest : public GestureFixture {
protected:
    void TearDown() override {
        GestureFixture::TearDown();
        Settings::reload();  // the user agent set here goes
        Screen::main().reset();
    }
};

TEST_F(PhonePageTest, ThePageFindsAPhone) {
    nettest::HttpServer http;
    std::mutex lock;
    std::string sentAgent;  // by the server's thread
    auto agent = [&] {
        std::lock_guard<std::mutex> held(lock);
        return sentAgent;
    };
    http.server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> held(lock);
            sentAgent = req.get_header_value("User-Agent");
        }
        res.set_content(
            "<html><head><style>#probe { color: rgb(0, 0, 0); }"
            "@media (pointer: coarse) and (hover: none) { #probe { color: rgb(0, 128, 0); } }</style></head>"
            "<body><div id=probe></div><script>"
            "var turned = 0; window.onorientationchange = function () { turned++; };"
            "window.dispatchEvent(new Event('orientationchange'));"
            "document.title = [navigator.userAgent, navigator.platform, navigator.maxTouchPoints > 0,"
            "  'ontouchstart' in window, typeof window.orientation + ' ' + window.orientation,"
            "  'onorientationchange' in window, turned, getComputedStyle(probe).color].concat(["
            "  '(pointer: coarse)', '(pointer: fine)', '(any-pointer: fine)', '(hover: none)', '(hover: hover)',"
            "  '(any-hover: hover)'].map(function (q) { return q + ' ' + matchMedia(q).matches; })).concat(["
            "  screen.width + 'x' + screen.height, screen.availWidth + 'x' + screen.availHeight,"
            "  screen.orientation.type + ' ' + screen.orientation.angle, innerWidth + 'x' + innerHeight]).join('|');"
            "</script></body></html>",
            "text/html");
    });
    http.server.set_keep_alive_max_count(1);
    http.start();
    const std::string phone = Settings::get("web_user_agent");
    EXPECT_NE(phone.find("(iPhone; CPU iPhone OS "), std::string::npos) << phone;
    EXPECT_NE(phone.find(" Mobile/"), std::string::npos) << phone;
    const std::string media = "|rgb(0, 128, 0)|(pointer: coarse) true|(pointer: fine) false|(any-pointer: fine) false|"
                              "(hover: none) true|(hover: hover) false|(any-hover: hover) false";
    // The phone's screen of 375 x 667 points, the page's viewport inside it.
    const std::string screen = "|375x667|375x667|portrait-primary 0|375x603";
    web->loadRequest(http.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return web->title().find('|') != std::string::npos; }));
    // Held upright, as a phone says with this user agent.
    EXPECT_EQ(web->title(), phone + "|iPhone|true|true|number 0|true|1" + media + screen);
    EXPECT_EQ(agent(), phone);

    // Another user agent, for the pages of web views made from now on, and
    // the small display.
    Settings::set("web_user_agent", "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile");
    Screen::main().setMode(Size(640, 960));
    auto other = std::make_shared<WebView>(Rect(0, 64, 375, 603));
    window->rootViewController()->view()->addSubview(other);
    other->loadRequest(http.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return other->title().find('|') != std::string::npos; }));
    EXPECT_EQ(other->title().substr(0, other->title().find("|true|")),
              "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile|Linux x86_64");
    EXPECT_EQ(agent(), "Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile");
    EXPECT_EQ(other->title().substr(other->title().find("|320x480|")), "|320x480|320x480|portrait-primary 0|375x603");
}

}  // namespace
