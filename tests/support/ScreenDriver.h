#pragma once
// A user's hands and eyes on a kit::Window, for screen tests.
//
// Constructing a ScreenDriver prepares a clean world for one test:
//   - a fresh temporary home folder (removed again at the end), the bundle
//     at the source assets (VEXO_ASSETS, else the compiled VEXO_ASSETS_DIR),
//     settings re-read (test overrides dropped);
//   - a ManualClock on RunLoop::main() (the loop emptied first): timers and
//     animations move only with advance(); real I/O is waited for with
//     pumpUntil();
//   - UserDefaults empty, the screen at 375 × 667 points at scale 2, the
//     device, keyboard manager, application, pasteboard, outside clients
//     and ToolClass's record reset;
//   - the render layer installed (text measured with Pango);
//   - a new key window of the screen's size.
// Destroying it releases the window (and what it shows), cancels HTTP
// transfers, resets the image loader, empties the run loop (and puts the
// real clock back), and resets the shared singletons again.
//
//   class LoginTest : public ScreenTest {};
//   TEST_F(LoginTest, SignsIn) {
//       auto vc = ui.show(std::make_shared<LoginVC>());
//       ui.type(ui.byClass<kit::TextField>(), "13800000000");
//       ui.tap("登录");
//       ui.pumpUntil([&] { return ui.lastToast() == "登录成功"; });
//       ui.advance(2);
//       EXPECT_EQ(ui.topViewController()->className(), "HomeVC");
//   }
//
// Actions go through the window as a finger would: tap(view) hit-tests the
// window at the view's centre, so a hidden, covered or out-of-bounds view
// does not get the touch (the test fails, naming what was hit instead);
// tryTap() does the same without failing. A disabled control takes the
// touch and does nothing, as on the phone.
//
// A user lets a push, pop, present or dismissal end before touching again
// (the window ignores a finger that comes down meanwhile): every touch of
// the driver first moves the manual clock to the end of one under way.
//
// Finders look at what a user can see: a view counts when it and every
// ancestor are shown (not hidden, alpha >= 0.01, or still on the screen
// while an animation fades them out) and some of it lies inside
// the window and inside every clipping ancestor. The default root is the
// window, which holds the root controller's view, presented controllers
// (alerts included) and overlays such as toasts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/Clock.h"
#include "kit/render/Surface.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

class ScreenDriver {
public:
    ScreenDriver();
    ~ScreenDriver();
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    const std::shared_ptr<kit::Window>& window() const { return window_; }
    const std::string& home() const { return home_; }
    kit::ManualClock& clock() { return *clock_; }

    // ---- putting a screen up ---------------------------------------------
    // Makes `vc` the window's root (it appears) and runs what is due.
    template <class VC>
    std::shared_ptr<VC> show(std::shared_ptr<VC> vc) {
        setRoot(vc);
        return vc;
    }
    void setRoot(const std::shared_ptr<kit::ViewController>& vc);
    // Makes a navigation controller with `root` the window's root.
    std::shared_ptr<kit::NavigationController> showInNavigation(const std::shared_ptr<kit::ViewController>& root);
    // Works from now on in `window`, the app's own (made by its delegate at
    // start-up), which becomes the key window; the driver's first window is
    // let go. Released with the driver as the first one would be.
    void adoptWindow(const std::shared_ptr<kit::Window>& window);

    // ---- actions -----------------------------------------------------------
    // A finger tap at the centre of `view` (of its visible part). Fails the
    // test when the view is null, not in this window, not visible, or the
    // touch lands on another view. Returns whether the view took the tap.
    // A touch that lands on an ancestor counts as taking it when something
    // between the view and that ancestor ignores touches (a label on a
    // button or cell).
    bool tap(const kit::ViewPtr& view);
    // tap(byText(text)): the first visible view showing exactly `text`.
    bool tap(const std::string& text);
    // Taps (when `view` is visible) without failing; returns whether the
    // view took the tap.
    bool tryTap(const kit::ViewPtr& view);
    // A tap at a window point; returns the view hit (null when none).
    kit::ViewPtr tapAt(kit::Point windowPoint);
    // A finger held on the view for `seconds` of the manual clock.
    bool longPress(const kit::ViewPtr& view, double seconds = 0.8);

    // Typing. The input (a TextField or TextView) is tapped first unless it
    // is already the first responder; then each character is a key press,
    // checked by the delegate (shouldChangeCharactersInRange). Returns
    // whether the text changed. Fails when the input cannot take focus.
    bool type(const kit::ViewPtr& input, const std::string& text);
    // Deletes backwards until the input is empty (each deletion checked by
    // the delegate). Returns whether it became empty.
    bool clear(const kit::ViewPtr& input);
    // clear(), then `text` as one paste.
    bool replaceText(const kit::ViewPtr& input, const std::string& text);
    // The return key on the first responder; returns the delegate's answer.
    bool pressReturn();
    // Makes the first responder resign (the keyboard goes away).
    void dismissKeyboard();

    // A finger drag on `view` that moves its content by `dy` points
    // (positive: towards the end, i.e. the finger moves up), its moves all
    // at one instant (no speed: nothing glides on). Past an end the content
    // moves less (the rubber band) and springs back on the clock after.
    void scroll(const kit::ViewPtr& view, double dy);
    void scrollHorizontally(const kit::ViewPtr& view, double dx);
    // A finger put down at `from`, moved to `to` in `steps`, lifted.
    void drag(kit::Point from, kit::Point to, int steps = 10);
    // A finger pulling the content of `view` (a scroll view) past its top
    // (pullDown) or its end (pullUp) until `past` points show beyond it (the
    // finger goes further: the rubber band holds the content back), lifted
    // without speed; then the content springs back (see settle).
    void pullDown(const kit::ViewPtr& view, double past);
    void pullUp(const kit::ViewPtr& view, double past);
    // Moves the clock a frame at a time while `view` (a scroll view) moves
    // by itself (a glide, a spring back, an animated offset), 2 s at most,
    // as a user waits for a list to come to rest before touching it again.
    void settle(const kit::ViewPtr& view);

    // Moves the manual clock to the end of a transition under way (none: no
    // time passes).
    void waitForTransition();

    // ---- time --------------------------------------------------------------
    // Moves the manual clock, firing timers and animation completions.
    void advance(double seconds);
    // Runs what is posted and the timers already due (no time passes).
    void pump();
    // Runs the run loop with real waiting (network) until `done` holds,
    // firing timers that fall due on the manual clock without moving it.
    // Fails the test (with `what` and the visible texts) on time-out.
    bool pumpUntil(const std::function<bool()>& done, double realSeconds = 5, const std::string& what = {});
    // pumpUntil(byText(text) != nullptr).
    bool waitForText(const std::string& text, double realSeconds = 5);

    // ---- finding views ------------------------------------------------------
    // All views under `root` (default: the window) that satisfy `match`,
    // depth first, parents before children, back to front.
    std::vector<kit::ViewPtr> findAll(const std::function<bool(const kit::View&)>& match,
                                      const kit::ViewPtr& root = nullptr, bool visibleOnly = true) const;
    kit::ViewPtr findFirst(const std::function<bool(const kit::View&)>& match,
                           const kit::ViewPtr& root = nullptr) const;

    // By the text a view shows (accessibleText: labels, button titles,
    // fields' text or placeholder). A view inside a match that shows the
    // same text (a button's title label) is not listed again.
    std::vector<kit::ViewPtr> allByText(const std::string& text, const kit::ViewPtr& root = nullptr,
                                        bool visibleOnly = true) const;
    kit::ViewPtr byText(const std::string& text, const kit::ViewPtr& root = nullptr) const;
    std::vector<kit::ViewPtr> allByTextContaining(const std::string& part, const kit::ViewPtr& root = nullptr,
                                                  bool visibleOnly = true) const;
    kit::ViewPtr byTextContaining(const std::string& part, const kit::ViewPtr& root = nullptr) const;

    // By className() (exact).
    std::vector<kit::ViewPtr> allByClassName(const std::string& name, const kit::ViewPtr& root = nullptr,
                                             bool visibleOnly = true) const;
    kit::ViewPtr byClassName(const std::string& name, const kit::ViewPtr& root = nullptr) const;
    // By C++ type (subclasses included).
    template <class T>
    std::vector<std::shared_ptr<T>> allByClass(const kit::ViewPtr& root = nullptr, bool visibleOnly = true) const {
        std::vector<std::shared_ptr<T>> out;
        for (auto& v : findAll([](const kit::View& v) { return dynamic_cast<const T*>(&v) != nullptr; }, root,
                               visibleOnly))
            out.push_back(std::dynamic_pointer_cast<T>(v));
        return out;
    }
    template <class T>
    std::shared_ptr<T> byClass(const kit::ViewPtr& root = nullptr) const {
        auto all = allByClass<T>(root, true);
        return all.empty() ? nullptr : all.front();
    }

    // Whether a user can see `view` (see above).
    bool isVisible(const kit::View& view) const;
    // The visible texts in tree order (each once per view, title labels of
    // their buttons left out).
    std::vector<std::string> texts(const kit::ViewPtr& root = nullptr) const;
    // The same joined for failure messages: ["a", "b"].
    std::string textsDump(const kit::ViewPtr& root = nullptr) const;
    bool showsText(const std::string& text) const { return byText(text) != nullptr; }
    // "Button \"OK\" at (10, 20, 80, 44)".
    static std::string describe(const kit::View* view);

    // ---- what is on screen ---------------------------------------------------
    // Follows presented controllers, the selected tab and navigation stacks
    // from the window's root.
    std::shared_ptr<kit::ViewController> topViewController() const;
    // The same, leaving out an alert on top (the screen under it).
    std::shared_ptr<kit::ViewController> topScreen() const;
    // The navigation controller of `vc` (default: the top screen), its stack.
    std::shared_ptr<kit::NavigationController> navigationController(
        const std::shared_ptr<kit::ViewController>& vc = nullptr) const;
    std::vector<std::shared_ptr<kit::ViewController>> navigationStack(
        const std::shared_ptr<kit::ViewController>& vc = nullptr) const;
    // className() of each controller of the stack, bottom first.
    std::vector<std::string> navigationClassNames(const std::shared_ptr<kit::ViewController>& vc = nullptr) const;
    // The last controller presented over the root (null when none).
    std::shared_ptr<kit::ViewController> presentedViewController() const;
    // The tab bar controller at the window's root (null when none) and its
    // selected index (TabBarController::kNoSelection when none).
    std::shared_ptr<kit::TabBarController> tabBarController() const;
    std::size_t selectedTab() const;

    // The alert or action sheet on top (null when none).
    std::shared_ptr<kit::AlertController> currentAlert() const;
    struct AlertInfo {
        std::string title, message;
        std::vector<std::string> actions;  // in the order shown
        bool actionSheet = false;
    };
    std::optional<AlertInfo> alert() const;
    // Taps the alert's button titled `title` (through the window). Fails
    // when no alert shows or it has no such action.
    bool tapAlertAction(const std::string& title);

    // Toasts: the text of the front-most visible toast overlay on the window
    // (a view whose class name contains "Toast"), else the last message
    // ToolClass was asked to show during this test; "" when none.
    std::string lastToast() const;
    // Every message ToolClass was asked to show during this test, in order.
    std::vector<std::string> toastsShown() const;
    // Whether the progress indicator shows (ToolClass's status, or a visible
    // view whose class name contains "ProgressHUD", "ActivityIndicator" or
    // "StatusIndicator").
    bool progressShowing() const;

    // ---- pixels ---------------------------------------------------------------
    // Renders the window at the screen's scale and keeps it as the last
    // render.
    const kit::Surface& render();
    // Renders and writes a PNG; false when it cannot be written.
    bool shot(const std::string& path);
    // Renders and writes <dir>/<name>.png, dir being $VEXO_KEEP_SHOTS when
    // set (so a person can look at it), else the test's home folder. Fails
    // the test when it cannot be written. Returns the path.
    std::string keepShot(const std::string& name);
    // The colour at a window point of the last render (rendered first when
    // there is none).
    kit::Color pixel(kit::Point windowPoint);
    const kit::Surface& lastRender() const { return lastRender_; }

private:
    void resetShared();
    bool takesTap(const kit::ViewPtr& view, const kit::ViewPtr& hit) const;
    void pull(const kit::ViewPtr& view, double past, bool up);
    kit::Rect visibleRect(const kit::View& view) const;
    bool focus(const kit::ViewPtr& input);

    std::string home_;
    std::shared_ptr<kit::ManualClock> clock_;
    std::shared_ptr<kit::Window> window_;
    kit::Surface lastRender_;
};

// GoogleTest fixture with a ScreenDriver named `ui`.
class ScreenTest : public ::testing::Test {
protected:
    ScreenDriver ui;
};
