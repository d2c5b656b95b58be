// Typing into a page's fields as a phone's keyboard does it, and the
// keyboard following the page's focus only in answer to the user. Real
// pages in the engine: they need a display (run under xvfb-run -a; without
// one they skip).
//
// The pages record what they get through a script message handler; each
// step ends with a key of its own (→) whose keyup tells the field's value,
// so that everything a step caused has arrived when the test looks.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "kit/web/KeyboardFixture.h"

using namespace kit;

namespace {

using Lines = std::vector<std::string>;

class Recorder : public ScriptMessageHandler {
public:
    void didReceiveScriptMessage(WebView&, const ScriptMessage& m) override {
        if (m.body.is_string()) lines.push_back(m.body.get<std::string>());
    }
    bool heard(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    Lines lines;
};

// What the pages record: the key, input and composition events as
// "type key keyCode" / "type inputType data" / "type data", focus as
// "focus id", and, at the keyup of →, "value", the focused field and its text.
const char* const kTypingRecorder = R"JS(
function say(s) { window.webkit.messageHandlers.log.postMessage(s); }
function text(e) { return e.isContentEditable ? e.innerText.replace(/\n/g, '|') : e.value; }
['keydown', 'keypress', 'keyup'].forEach(function (t) {
  document.addEventListener(t, function (e) {
    if (e.key === 'ArrowRight') {
      if (t === 'keyup') say('value ' + document.activeElement.id + ' ' + text(document.activeElement));
      return;
    }
    say(t + ' ' + e.key + (t === 'keypress' ? '' : ' ' + e.keyCode) + (e.shiftKey ? ' shift' : ''));
  }, true);
});
['beforeinput', 'input'].forEach(function (t) {
  document.addEventListener(t, function (e) { say(t + ' ' + e.inputType + (e.data === null ? '' : ' ' + e.data)); }, true);
});
['compositionstart', 'compositionupdate', 'compositionend'].forEach(function (t) {
  document.addEventListener(t, function (e) { say(t + (e.data ? ' ' + e.data : '')); }, true);
});
document.addEventListener('focus', function (e) { say('focus ' + e.target.id); }, true);
)JS";

class WebTypingTest : public kittest::KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        if (!WebEngine::start())
            GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << "); run under xvfb-run -a";
        root = showScreen();
        web = std::make_shared<WebView>(Rect(0, 64, 375, 603));
        root->view()->addSubview(web);
        log = std::make_shared<Recorder>();
        web->addScriptMessageHandler(log, "log");
    }
    void TearDown() override {
        if (window) window->endEditing(true);
        web.reset();
        root.reset();
        KeyboardFixture::TearDown();
    }

    // The page of `body` and `script`, in place of the one before (whose
    // title said "ready" as well: the touches of a tap made before the new
    // page is up would reach the old one).
    void show(const std::string& body, const std::string& script = {}) {
        web->loadHTMLString("<title>-</title>", "about:blank");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "-"; })) << web->title();
        web->loadHTMLString("<html><head><meta name=viewport content='width=device-width'></head>"
                            "<body style='margin:0'>" + body + "<script>" + kTypingRecorder + script +
                                "document.title = 'ready';</script></body></html>",
                            "http://127.0.0.1/");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "ready"; })) << web->title();
    }
    // A tap on the page's point (x, y); waits for the field `id` to have
    // the focus (and the keyboard).
    void tapField(double x, double y, const std::string& id) {
        log->lines.clear();
        window->sendTap(Point(x, 64 + y));
        ASSERT_TRUE(pumpUntil([&] { return log->heard("focus " + id) && web->isFirstResponder(); }))
            << id << ": " << ::testing::PrintToString(log->lines) << (web->isFirstResponder() ? "" : ", no keyboard");
    }
    // What `typing` makes the page record, up to the → that ends the step
    // (its "value" line included).
    Lines record(const std::function<void()>& typing) {
        log->lines.clear();
        typing();
        web->pressKey(Key::Right);
        if (!pumpUntil([&] { return !log->lines.empty() && log->lines.back().rfind("value ", 0) == 0; }))
            ADD_FAILURE() << "the step did not end";
        return log->lines;
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<WebView> web;
    std::shared_ptr<Recorder> log;
};

// The events a phone's keyboard gives, in order: a key for each character
// that has one (Shift for a capital), a composition for an input method's
// text, Backspace and Return as keys with the edit they make.
TEST_F(WebTypingTest, TypingGivesThePageAPhonesKeysAndCompositions) {
    show("<input id=a style='position:absolute;left:20px;top:40px;width:300px;height:40px'>"
         "<textarea id=t style='position:absolute;left:20px;top:100px;width:300px;height:60px'></textarea>"
         "<div id=c contenteditable style='position:absolute;left:20px;top:180px;width:300px;height:60px'>x</div>");
    auto composition = [](const std::string& text) {
        return Lines{"keydown Unidentified 229",
                     "compositionstart",
                     "compositionupdate " + text,
                     "beforeinput insertCompositionText " + text,
                     "input insertCompositionText " + text,
                     "keydown Unidentified 229",
                     "beforeinput deleteCompositionText",
                     "input deleteCompositionText",
                     "beforeinput insertFromComposition " + text,
                     "input insertFromComposition " + text,
                     "compositionend " + text};
    };
    const Lines composed = composition("你好");
    const Lines lineBreak = {"keydown Enter 13", "keypress Enter", "beforeinput insertLineBreak",
                             "input insertLineBreak", "keyup Enter 13"};
    auto key = [](const std::string& k, int code, const std::string& shift = "") {
        const std::string mark = shift.empty() ? "" : " " + shift;
        return Lines{"keydown " + k + " " + std::to_string(code) + mark, "keypress " + k + mark,
                     "beforeinput insertText " + k, "input insertText " + k,
                     "keyup " + k + " " + std::to_string(code) + mark};
    };
    auto join = [](std::vector<Lines> parts) {
        Lines all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        const char* what;
        double x, y;  // the field, tapped first
        const char* field;
        std::function<void(Window&)> typing;
        Lines expected;
    } cases[] = {
        {"a letter", 100, 60, "a", [](Window& w) { w.sendText("a"); }, join({key("a", 65), {"value a a"}})},
        {"a capital", 100, 60, "a", [](Window& w) { w.sendText("B"); }, join({key("B", 66, "shift"), {"value a aB"}})},
        {"an input method's text", 100, 60, "a", [](Window& w) { w.sendText("你好"); },
         join({composed, {"value a aB你好"}})},
        {"Backspace", 100, 60, "a", [](Window& w) { w.sendBackspace(); },
         {"keydown Backspace 8", "beforeinput deleteContentBackward", "input deleteContentBackward",
          "keyup Backspace 8", "value a aB你"}},
        {"Return in a one-line field", 100, 60, "a", [](Window& w) { w.sendReturn(); },
         {"keydown Enter 13", "keypress Enter", "keyup Enter 13", "value a aB你"}},
        {"letters and an input method's text at once, in order", 100, 60, "a",
         [](Window& w) { w.sendText("1你好2"); }, join({key("1", 49), composed, key("2", 50), {"value a aB你1你好2"}})},
        // Wide signs and emoji come from an input method; a sign with a
        // selector after it is one character, which no single key types.
        {"wide signs, emoji and a sign with its selector", 100, 60, "a", [](Window& w) { w.sendText("，😀❤️"); },
         join({composition("，😀❤️"), {"value a aB你1你好2，😀❤️"}})},
        // Letters of other alphabets are keys too (with no key code, as the
        // desktop's keyboard has no key for them).
        {"letters of other alphabets", 100, 60, "a", [](Window& w) { w.sendText("éд"); },
         join({key("é", 0), key("д", 0), {"value a aB你1你好2，😀❤️éд"}})},
        {"Return in a text area", 200, 130, "t", [](Window& w) { w.sendReturn(); },
         join({lineBreak, {"value t \n"}})},
        // (a carriage return before it, as no key types one, goes)
        {"a line break typed as text is the Return key", 200, 130, "t", [](Window& w) { w.sendText("\r\n"); },
         join({lineBreak, {"value t \n\n"}})},
        {"Return in an editable element", 200, 210, "c", [](Window& w) { w.sendReturn(); },
         {"keydown Enter 13", "keypress Enter", "beforeinput insertParagraph", "input insertParagraph",
          "keyup Enter 13", "value c x||"}},
    };
    std::string focused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (focused != c.field) {
            tapField(c.x, c.y, c.field);
            focused = c.field;
        }
        EXPECT_EQ(record([&] { c.typing(*window); }), c.expected);
    }
}

// A page that moves the focus from one of its fields to another keeps the
// keyboard only in answer to the user: right after the tap, after a Tab,
// after a typed character that moves on. Long after the user's last touch
// or key the page's move loses the keyboard, and typing reaches no field.
TEST_F(WebTypingTest, ThePageMovesTheKeyboardBetweenItsFieldsOnlyInAnswerToTheUser) {
    const std::string fields = "<input id=a style='position:absolute;left:20px;top:40px;width:300px;height:40px'>"
                               "<input id=b style='position:absolute;left:20px;top:100px;width:300px;height:40px'>"
                               "<input id=go type=button value=go style='position:absolute;left:20px;top:160px'>"
                               "<textarea id=t style='position:absolute;left:20px;top:200px'></textarea>"
                               "<div id=c contenteditable style='position:absolute;left:20px;top:260px'>c</div>";
    // Long after the tap the view changes size, and the page answers by
    // itself: it moves the focus to `to` and tells a little later which
    // element has it.
    auto moveTo = [](const std::string& to) {
        return "window.onresize = function () { " + to +
               ".focus(); setTimeout(function () { say('active ' + document.activeElement.id); }, 300); };";
    };
    auto activeIs = [this](const std::string& id) {
        ASSERT_TRUE(pumpUntil([&] { return !log->lines.empty() && log->lines.back().rfind("active ", 0) == 0; }));
        EXPECT_EQ(log->lines.back(), "active " + id);
    };
    const struct {
        const char* what;
        std::string script;
        bool late;                   // long after the tap, the view changes size
        std::function<void()> user;  // then
        const char* field;           // the field with the keyboard in the end ("": none)
    } cases[] = {
        {"a move in answer to the tap",
         "a.addEventListener('focus', function () { setTimeout(function () { b.focus(); }, 0); }, {once: true});",
         false, [] {}, "b"},
        {"a Tab", "", true, [this] { web->pressKey(Key::Tab); }, "b"},
        {"a field that moves on after a typed character",
         "a.maxLength = 1; a.addEventListener('input', function () { b.focus(); });", true,
         [this] { window->sendText("1"); }, "b"},
        // Only the engine's own focus events count: one the page makes up
        // moves nothing.
        {"a focus event the page makes up",
         "window.onresize = function () {"
         "  b.dispatchEvent(new FocusEvent('focusin', {bubbles: true})); say('made up'); };",
         true, [this] { ASSERT_TRUE(pumpUntil([&] { return log->heard("made up"); })); }, "a"},
        // The keyboard goes with the field; a button keeps the focus the
        // page gave it.
        {"the page's own move to a button", moveTo("go"), true, [&] { activeIs("go"); }, ""},
        {"the page's own move to a text area", moveTo("t"), true, [] {}, ""},
        {"the page's own move to an editable element", moveTo("c"), true, [] {}, ""},
        {"the page's own moves, on and on",
         "window.onresize = function () {"
         "  setInterval(function () { (document.activeElement === a ? b : a).focus(); }, 100); };",
         true, [] {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show(fields, c.script);
        tapField(100, 60, "a");
        if (c.late) {
            RunLoop::main().advance(WebView::userActionWindow + 1);
            web->setFrame(Rect(0, 64, 375, web->frame().height() == 603 ? 600 : 603));
            renderToSurface(*window);  // the page takes its new size as it is drawn
        }
        c.user();
        if (*c.field) {
            ASSERT_TRUE(pumpUntil([&] { return log->heard(std::string("focus ") + c.field); }));
            // What the user types next lands in that field; the keyboard is
            // still there once it has (a refusal would have come first).
            const Lines typed = record([&] { EXPECT_TRUE(window->sendText("x")); });
            EXPECT_EQ(typed.empty() ? "" : typed.back(), std::string("value ") + c.field + " x");
            EXPECT_TRUE(web->isFirstResponder());
        } else {
            EXPECT_TRUE(pumpUntil([&] { return View::firstResponder() == nullptr; }));
            EXPECT_FALSE(window->sendText("x"));
            EXPECT_TRUE(KeyboardManager::shared().keyboardFrame().isEmpty());
        }
        window->endEditing(true);
    }
}

// The engine tells of a page's field taking the focus twice over: its
// input method hears that some field has it, and the kit's watcher in the
// page names each field that takes it, the first one included, in either
// order. The first word of the watcher is no move, however late it comes;
// its next one is, and is judged by when it comes.
using WebFocusRulesTest = kittest::KeyboardFixture;

TEST_F(WebFocusRulesTest, TheWatchersFirstWordIsNoMoveWhicheverWordComesFirst) {
    speakForPages();
    auto web = std::make_shared<WebView>(Rect(0, 64, 375, 603));
    showScreen()->view()->addSubview(web);
    web->loadRequest("http://m.test/");
    ASSERT_TRUE(page);
    for (bool watcherFirst : {true, false}) {
        SCOPED_TRACE(watcherFirst ? "the watcher first" : "the input method first");
        window->sendTap(Point(100, 164));
        if (watcherFirst) page->client.pageInputFieldFocused();
        page->client.pageInputFocusChanged(true);
        ASSERT_TRUE(web->isFirstResponder());
        RunLoop::main().advance(WebView::userActionWindow + 1);
        if (!watcherFirst) page->client.pageInputFieldFocused();
        EXPECT_TRUE(web->isFirstResponder());
        EXPECT_EQ(page->blurs, 0);
        // Another field, long after the tap: the page's own move.
        page->client.pageInputFieldFocused();
        EXPECT_FALSE(web->isFirstResponder());
        EXPECT_EQ(page->blurs, 1);
        page->blurs = 0;
    }
}

}  // namespace
