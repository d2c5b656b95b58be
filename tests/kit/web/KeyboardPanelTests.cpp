// Where the phone's keyboard would be, the window shows a plain panel of
// the keyboard's colour and size, over everything else and never a black
// band; a native field moves the screen clear of it, a page's field moves
// the page inside its web view while the bars stay. The page's part needs
// a display (run under xvfb-run -a; without one it skips).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/KeyboardPanel.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "kit/web/KeyboardFixture.h"

using namespace kit;

namespace {

class KeyboardPanelTest : public kittest::KeyboardFixture {
protected:
    // The points of `band` (a grid, 5 points apart) whose colour in `shot`
    // is not `color`.
    static int pointsNotOf(const Surface& shot, const Rect& band, Color color) {
        int off = 0;
        for (double y = band.y() + 1; y < band.maxY(); y += 5)
            for (double x = band.x() + 1; x < band.maxX(); x += 5)
                off += shot.colorAt(x, y).hex() != color.hex() ? 1 : 0;
        return off;
    }
    static void keep(const Surface& shot, const std::string& name) {
        if (const char* dir = std::getenv("VEXO_KEEP_SHOTS")) shot.writePNG(std::string(dir) + "/" + name + ".png");
    }
};

// A field at the very bottom: the screen moves up by the keyboard's height
// at most, and the band is the panel's from edge to edge: nothing of the
// screen, no black, whatever is added to the window after it, and a tap on
// it reaches nothing under it.
TEST_F(KeyboardPanelTest, ANativeFieldsKeyboardIsAPanelOverEverythingElse) {
    auto root = showScreen();
    root->view()->backgroundColor = Color::white();
    auto field = std::make_shared<TextField>(Rect(20, 627, 300, 40));
    root->view()->addSubview(field);
    EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);

    ASSERT_TRUE(field->becomeFirstResponder());
    const Rect keyboard = KeyboardManager::shared().keyboardFrame();
    EXPECT_EQ(keyboard, Rect(0, 667 - 216 - 44, 375, 216 + 44));
    auto panel = KeyboardManager::shared().panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(window->subviews().back(), panel);
    EXPECT_EQ(panel->frame(), keyboard);
    EXPECT_EQ(root->view()->frame().y(), -keyboard.height());

    // What is shown over the screen now (a toast with a button) lies under
    // the keyboard.
    auto toast = std::make_shared<Button>(Rect(40, 500, 295, 40));
    toast->backgroundColor = Color::black();
    int taps = 0;
    toast->addTarget([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
    window->addSubview(toast);
    EXPECT_EQ(window->subviews().back(), panel);
    // Nor when it is brought to the front, added again or put in at the
    // top, as a progress indicator shown twice is.
    for (const auto& front : std::vector<std::function<void()>>{
             [&] { window->bringSubviewToFront(toast); },
             [&] { window->addSubview(toast); },
             [&] { window->insertSubview(toast, window->subviews().size()); },
             [&] { ProgressHUD::show("loading"); ProgressHUD::show("loading"); }}) {
        front();
        EXPECT_EQ(window->subviews().back(), panel);
    }
    ProgressHUD::dismiss();

    // Half way up, the keyboard has slid in part of the way from the bottom.
    RunLoop::main().advance(TransitionTimes::kKeyboard / 2);
    const Surface sliding = renderToSurface(*window);
    EXPECT_NE(sliding.colorAt(100, keyboard.y() + 3).hex(), KeyboardPanel::color().hex());
    EXPECT_EQ(sliding.colorAt(100, keyboard.maxY() - 3).hex(), KeyboardPanel::color().hex());
    RunLoop::main().advance(TransitionTimes::kKeyboard / 2);
    Surface shot = renderToSurface(*window);
    keep(shot, "keyboard-native-field");
    EXPECT_EQ(pointsNotOf(shot, keyboard, KeyboardPanel::color()), 0);
    EXPECT_EQ(shot.colorAt(100, keyboard.y() - 3).hex(), Color::white().hex());  // the screen, up to the keyboard

    window->sendTap(toast->frame().center());
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(field->isFirstResponder());

    // Without the toolbar the keyboard alone is there.
    KeyboardManager::shared().setEnableAutoToolbar(false);
    EXPECT_EQ(panel->frame(), Rect(0, 667 - 216, 375, 216));

    // The keyboard goes with the field's editing: so do the panel and the move.
    field->resignFirstResponder();
    EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(root->view()->frame().y(), 0);
    window->sendTap(toast->frame().center());
    EXPECT_EQ(taps, 1);
}

// A text view has the keyboard as a field has it: made the first responder
// before its screen is in the window, the keyboard comes up as the screen
// is shown; its caret blinks after the last character, on the last line,
// and on a new line after a line break; when it gives the keyboard up, the
// keyboard goes.
TEST_F(KeyboardPanelTest, ATextViewHasTheKeyboardAndACaretAfterItsText) {
    auto screen = std::make_shared<ViewController>();
    auto text = std::make_shared<TextView>(Rect(20, 100, 200, 150));
    text->font = Font::system(16);
    screen->view()->addSubview(text);
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);
    EXPECT_FALSE(text->caret().visible());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    ASSERT_NE(KeyboardManager::shared().panel(), nullptr);
    ASSERT_TRUE(text->caret().visible());
    const Rect empty = text->caretRect();

    ASSERT_TRUE(window->sendText("一行 two words and more words to wrap"));
    const Rect wrapped = text->caretRect();
    EXPECT_GT(wrapped.y(), empty.y()) << "on a later line";
    EXPECT_GT(wrapped.x(), empty.x());
    ASSERT_TRUE(window->sendReturn());
    const Rect after = text->caretRect();
    EXPECT_NEAR(after.y() - wrapped.y(), wrapped.height(), 1) << "on the next line";
    EXPECT_EQ(after.x(), empty.x());
    Surface shot = renderToSurface(*window);
    keep(shot, "keyboard-text-view");
    const Rect inWindow = text->convertRectTo(after, nullptr);
    EXPECT_EQ(shot.colorAt(inWindow.midX(), inWindow.midY()).hex(), Color::systemBlue().hex());

    text->resignFirstResponder();
    EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);
    EXPECT_FALSE(text->caret().visible());
}

// A text view already on screen takes the keyboard when it is tapped or
// focused from code: the panel comes up over the screen and a low one moves
// the screen clear of it, as a field does; both go when it gives it up.
TEST_F(KeyboardPanelTest, ATextViewOnScreenTakesTheKeyboardWhenTappedOrFocused) {
    const struct {
        const char* how;
        std::function<void(Window&, TextView&)> focus;
    } ways[] = {
        {"tapped", [](Window& w, TextView& t) { w.sendTap(t.convertPointTo(t.bounds().center(), nullptr)); }},
        {"focused from code", [](Window&, TextView& t) { t.becomeFirstResponder(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        auto root = showScreen();
        auto text = std::make_shared<TextView>(Rect(20, 560, 300, 80));
        root->view()->addSubview(text);
        ASSERT_EQ(KeyboardManager::shared().panel(), nullptr);

        way.focus(*window, *text);
        ASSERT_TRUE(text->isFirstResponder());
        auto panel = KeyboardManager::shared().panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(window->subviews().back(), panel);
        EXPECT_EQ(panel->frame(), KeyboardManager::shared().keyboardFrame());
        EXPECT_LE(text->convertRectTo(text->bounds(), nullptr).maxY() + KeyboardManager::kGap, panel->frame().y());

        text->resignFirstResponder();
        EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);
        EXPECT_EQ(root->view()->frame().y(), 0);
    }
}

// While a low field has the keyboard and the screen is lifted for it, other
// inputs come and go (a cell with a field scrolled in, a row taken away):
// the keyboard and the lift stay with the field. The field's own leaving
// takes both away.
TEST_F(KeyboardPanelTest, OtherInputsComingAndGoingLeaveTheFieldsLift) {
    auto root = showScreen();
    auto field = std::make_shared<TextField>(Rect(20, 600, 300, 40));
    root->view()->addSubview(field);
    auto otherField = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    auto otherText = std::make_shared<TextView>(Rect(20, 160, 300, 80));
    ASSERT_TRUE(field->becomeFirstResponder());
    const double lifted = root->view()->frame().y();
    ASSERT_LT(lifted, 0);
    const auto panel = KeyboardManager::shared().panel();
    ASSERT_NE(panel, nullptr);

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a field comes in", [&] { root->view()->addSubview(otherField); }},
        {"a text view comes in", [&] { root->view()->addSubview(otherText); }},
        {"the field goes", [&] { otherField->removeFromSuperview(); }},
        {"the text view goes", [&] { otherText->removeFromSuperview(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_EQ(root->view()->frame().y(), lifted);
        EXPECT_EQ(KeyboardManager::shared().currentShift(), -lifted);
        EXPECT_EQ(KeyboardManager::shared().panel(), panel);
    }

    field->removeFromSuperview();
    EXPECT_EQ(root->view()->frame().y(), 0);
    EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);
}

// How far the page moves up for the caret its page reports: until the
// caret, and half a line below it, are clear of the keyboard; never so far
// that the page's bottom rises above the keyboard nor that the caret passes
// under what lies over the view's top; whether or not the keyboard manager
// moves native fields.
TEST_F(KeyboardPanelTest, ThePageMovesUpAsFarAsItsCaretNeeds) {
    speakForPages();
    auto root = showScreen();
    const double keyboardTop = 667 - KeyboardManager::kKeyboardHeight - KeyboardManager::kToolbarHeight;
    const struct {
        const char* what;
        Rect frame;
        double insetTop;
        Rect caret;  // page points
        bool avoiding;
        double lift;
    } cases[] = {
        {"a caret clear of the keyboard", Rect(0, 0, 375, 667), 64, Rect(20, 100, 2, 20), true, 0},
        {"a caret under it", Rect(0, 0, 375, 667), 64, Rect(20, 380, 2, 20), true,
         64 + 400 + 10 + KeyboardManager::kGap - keyboardTop},
        {"the same with the keyboard manager off", Rect(0, 0, 375, 667), 64, Rect(20, 380, 2, 20), false,
         64 + 400 + 10 + KeyboardManager::kGap - keyboardTop},
        {"a view that ends above the keyboard", Rect(0, 64, 375, 340), 0, Rect(20, 318, 2, 20), true, 0},
        {"a caret as tall as the page", Rect(0, 0, 375, 667), 64, Rect(20, 10, 2, 500), true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardManager::shared().setEnabled(c.avoiding);
        auto web = std::make_shared<WebView>(c.frame);
        web->setSystemInset(EdgeInsets(c.insetTop, 0, 0, 0));
        root->view()->addSubview(web);
        web->loadRequest("http://m.test/");
        ASSERT_TRUE(page);
        window->sendTap(web->convertPointTo(Point(10, c.insetTop + 10), nullptr));
        page->client.pageInputFocusChanged(true);
        ASSERT_TRUE(web->isFirstResponder());
        page->client.pageInputCaretChanged(c.caret);
        EXPECT_DOUBLE_EQ(web->keyboardLift(), c.lift);
        EXPECT_DOUBLE_EQ(web->pageRect().y(), c.insetTop - c.lift);
        EXPECT_EQ(root->view()->frame().y(), 0);  // the screen stays
        web->resignFirstResponder();
        EXPECT_EQ(web->keyboardLift(), 0);
        web->removeFromSuperview();
        page = nullptr;
    }
}

// What the page left when it moved up for the keyboard, between its bottom
// and the view's (under the keyboard's top edge), is white as a page, not
// what lies behind the view.
TEST_F(KeyboardPanelTest, TheBandALiftedPageLeavesIsWhite) {
    speakForPages();
    auto root = showScreen();
    root->view()->backgroundColor = Color::fromHex(0x0f172a);
    auto web = std::make_shared<WebView>(Rect(0, 0, 375, 667));
    web->setSystemInset(EdgeInsets(64, 0, 0, 0));
    root->view()->addSubview(web);
    web->loadRequest("http://m.test/");
    ASSERT_TRUE(page);
    window->sendTap(Point(10, 74));
    page->client.pageInputFocusChanged(true);
    ASSERT_TRUE(web->isFirstResponder());
    page->client.pageInputCaretChanged(Rect(20, 560, 2, 20));
    ASSERT_GT(web->keyboardLift(), 100);
    const double bottom = web->pageRect().maxY();
    Surface shot = renderToSurface(*root->view());
    keep(shot, "keyboard-lifted-band");
    EXPECT_EQ(pointsNotOf(shot, Rect(0, bottom, 375, 667 - bottom), Color::white()), 0);
}

// A page's field low in a full-screen web view under a bar: the page moves
// up inside the view until the field's caret is clear of the keyboard; the
// bar (or the strip the view keeps white under where a bar would be) and
// the screen stay as they were, and the panel fills the band.
TEST_F(KeyboardPanelTest, APagesFieldMovesThePageUnderTheBarAndThePanelFillsTheBand) {
    if (!WebEngine::start())
        GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << "); run under xvfb-run -a";
    const std::string page =
        "<html><head><meta name=viewport content='width=device-width'></head>"
        "<body style='margin:0;background:#0f172a;height:100vh;overflow:hidden'>"
        "<input id=f style='position:absolute;left:20px;top:480px;width:300px;height:40px;font-size:16px'>"
        "<script>f.onfocus = function () { document.title = 'focus'; }; document.title = 'ready';</script>"
        "</body></html>";
    for (bool bar : {true, false}) {
        SCOPED_TRACE(bar ? "under a navigation bar" : "under a bare strip");
        auto screen = std::make_shared<ViewController>();
        auto web = std::make_shared<WebView>(Rect(0, 0, 375, 667));
        screen->view()->addSubview(web);
        if (bar) {
            window->setRootViewController(std::make_shared<NavigationController>(screen));
        } else {
            window->setRootViewController(screen);
            web->setSystemInset(EdgeInsets(64, 0, 0, 0));
        }
        window->makeKeyAndVisible();
        ASSERT_EQ(web->pageRect().y(), 64);
        web->loadHTMLString(page, "http://127.0.0.1/");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "ready"; }));
        const Surface before = renderToSurface(*window);

        window->sendTap(Point(100, 64 + 500));
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "focus" && web->isFirstResponder(); }));
        ASSERT_TRUE(pumpUntil([&] { return !web->inputCaretRect().isEmpty() && web->keyboardLift() > 0; }));
        const Rect keyboard = KeyboardManager::shared().keyboardFrame();
        const Rect caret = web->convertRectTo(web->inputCaretRect(), nullptr);
        EXPECT_LE(caret.maxY() + KeyboardManager::kGap, keyboard.y());
        EXPECT_GT(caret.y(), 64);
        EXPECT_EQ(screen->view()->convertRectTo(screen->view()->bounds(), nullptr).y(), 0);
        // The page drew its dark background where it moved to.
        ASSERT_TRUE(pumpUntil([&] { return renderToSurface(*window).colorAt(5, keyboard.y() - 3).hex() == 0x0f172a; }));

        kit::RunLoop::main().advance(TransitionTimes::kKeyboard);  // the keyboard has slid up
        Surface shot = renderToSurface(*window);
        keep(shot, bar ? "keyboard-page-field" : "keyboard-page-field-strip");
        EXPECT_EQ(pointsNotOf(shot, keyboard, KeyboardPanel::color()), 0);
        // The top 64 points are what they were: the bar, or the white strip.
        for (double y : {10.0, 40.0, 60.0})
            EXPECT_EQ(shot.colorAt(300, y).hex(), before.colorAt(300, y).hex()) << y;
        if (!bar) {
            EXPECT_EQ(shot.colorAt(300, 40).hex(), Color::white().hex());
        }

        // A tap where the moved page shows its background (not the field)
        // blurs the field: the keyboard goes and the page comes back down.
        window->sendTap(Point(300, 200));
        ASSERT_TRUE(pumpUntil([&] { return View::firstResponder() == nullptr && web->keyboardLift() == 0; }));
        EXPECT_EQ(KeyboardManager::shared().panel(), nullptr);
        EXPECT_EQ(web->pageRect().y(), 64);
        window->setRootViewController(nullptr);
    }
}

}  // namespace
