/*
 * Drives the app's screens in tests on a manual clock. The constructor resets the main run loop,
 * gives it a ManualClock, makes a temporary home, points the bundle at the assets, resets the
 * shared singletons and shows a key window the size of the main screen; the destructor undoes this
 * and restores a real clock. Actions check that the target is in the window, visible and hit by a
 * touch at its centre, report any failure with ADD_FAILURE and the visible texts, then send the
 * event through the window and pump the loop. Finders walk the view tree in pre-order from the
 * window or a given root, skipping subtrees that do not show. Time moves only through advance(),
 * or in real time through pumpUntil().
 */
#include "support/ScreenDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "kit/clients/AlipayClient.h"
#include "kit/clients/CompanionPayClient.h"
#include "kit/clients/PushClient.h"
#include "kit/clients/QQClient.h"
#include "kit/clients/StatisticsClient.h"
#include "kit/clients/WeChatClient.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollPhysics.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "service/ToolClass.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace {

std::string assetsFolder() {
    // A non-empty VEXO_ASSETS wins over the folder compiled in; without either, "assets" is taken
    // relative to the working directory.
    if (const char* env = std::getenv("VEXO_ASSETS"); env && *env) return env;
#ifdef VEXO_ASSETS_DIR
    return VEXO_ASSETS_DIR;
#else
    return "assets";
#endif
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string formatRect(const kit::Rect& r) {
    char buf[96];
    // %g drops trailing zeros, so a frame reads as (0, 64, 375, 44.5).
    std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", r.x(), r.y(), r.width(), r.height());
    return buf;
}

// The text an input holds (not its placeholder).
std::string inputText(const kit::View& v) {
    // Any other view gives the empty string, so type() on such a view would see no change.
    if (auto* f = dynamic_cast<const kit::TextField*>(&v)) return f->text();
    if (auto* t = dynamic_cast<const kit::TextView*>(&v)) return t->text();
    return {};
}

}  // namespace

// ---- set-up and tear-down ---------------------------------------------------

ScreenDriver::ScreenDriver() {
    auto& loop = kit::RunLoop::main();
    // After the reset the loop's time moves only through advance(); waitForTransition() and
    // settle() depend on this, since they check loop.manualClock().
    loop.reset();
    clock_ = std::make_shared<kit::ManualClock>();
    loop.setClock(clock_);

    // Each driver has its own home, removed in the destructor.
    home_ = kit::Paths::makeTempHome("vexo-screen");
    kit::Paths::setBundle(assetsFolder());
    // Clears state that an earlier test left in the process-wide singletons.
    resetShared();

    kit::Renderer::install();

    // The pump lets the first layout and anything it posted run before the test looks at the
    // window.
    window_ = std::make_shared<kit::Window>(kit::Screen::main().bounds());
    window_->makeKeyAndVisible();
    pump();
}

ScreenDriver::~ScreenDriver() {
    // The keyboard goes and the root controller is detached before the window is released.
    if (window_) {
        window_->endEditing(true);
        window_->setRootViewController(nullptr);
        window_.reset();
    }
    // Network requests and image loads are stopped first, so their answers cannot arrive in the
    // next test.
    kit::HttpClient::shared().cancelAll();
    kit::ImageLoader::shared().reset();
    kit::RunLoop::main().reset();
    resetShared();
    // Resetting the loop again drops anything queued while the singletons were reset.
    kit::RunLoop::main().reset();
    // Later code that waits in real time, such as pumpRealTimeUntil(), needs the real clock back.
    kit::RunLoop::main().setClock(std::make_shared<kit::RealClock>());
    std::error_code ec;
    // The error_code overload never throws from a destructor.
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
}

void ScreenDriver::resetShared() {
    // Runs at construction and destruction, so each test starts and ends with fresh settings,
    // defaults, screen, device, keyboard, pasteboard and payment and messaging clients.
    kit::Settings::reload();
    kit::UserDefaults::standard().reload();
    kit::UserDefaults::standard().clear();
    kit::Screen::main().reset();
    kit::Device::current().reset();
    kit::KeyboardManager::shared().reset();
    kit::Application::shared().reset();
    kit::Pasteboard::general().clear();
    kit::PushClient::shared().reset();
    kit::StatisticsClient::shared().reset();
    kit::AlipayClient::shared().reset();
    kit::CompanionPayClient::shared().reset();
    kit::WeChatClient::shared().reset();
    kit::QQClient::shared().reset();
    ToolClass::resetShown();
}

void ScreenDriver::setRoot(const std::shared_ptr<kit::ViewController>& vc) {
    window_->setRootViewController(vc);
    // Layout before the pump gives the new controller's views their frames before anything queued
    // runs.
    window_->layoutIfNeeded();
    pump();
}

std::shared_ptr<kit::NavigationController> ScreenDriver::showInNavigation(
    const std::shared_ptr<kit::ViewController>& root) {
    auto nav = std::make_shared<kit::NavigationController>(root);
    setRoot(nav);
    return nav;
}

void ScreenDriver::adoptWindow(const std::shared_ptr<kit::Window>& window) {
    // A null window, or the one already held, changes nothing.
    if (!window || window == window_) return;
    // The old window's root is detached so its controllers leave that window before the driver
    // lets go of it.
    if (window_) window_->setRootViewController(nullptr);
    window_ = window;
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    pump();
}

// ---- actions -----------------------------------------------------------------

bool ScreenDriver::takesTap(const kit::ViewPtr& view, const kit::ViewPtr& hit) const {
    // A tap counts when the hit view is the target or inside it.
    if (!hit) return false;
    if (hit->isDescendantOf(view.get())) return true;
    // For example, a label whose userInteractionEnabled is false lets the touch go to its cell, an
    // ancestor, and the tap still counts as the label's.
    if (view->isDescendantOf(hit.get())) {
        // The touch went through the view to a container: fine when the
        // view (or something between) ignores touches, as a label does.
        for (const kit::View* v = view.get(); v && v != hit.get(); v = v->superviewPointer())
            if (!v->userInteractionEnabled) return true;
    }
    return false;
}

void ScreenDriver::waitForTransition() {
    auto& loop = kit::RunLoop::main();
    // At most 8 rounds, each advancing by the time the running transition has left; under a real
    // clock nothing is waited for.
    for (int i = 0; i < 8 && kit::Animator::transitionUnderWay() && loop.manualClock(); ++i)
        advance(kit::Animator::transitionRemaining());
}

// Unlike tap(), reports no failure and sends the tap whether or not the view would take it; the
// result says only whether it would.
bool ScreenDriver::tryTap(const kit::ViewPtr& view) {
    waitForTransition();
    if (!view || !window_ || !view->isDescendantOf(window_.get())) return false;
    window_->layoutIfNeeded();
    // Where the view is (or would be, when hidden) within the window.
    kit::Rect r = view->convertRectTo(view->bounds(), nullptr).intersection(window_->bounds());
    kit::Rect seen = visibleRect(*view);
    if (!seen.isEmpty()) r = seen;
    if (r.isEmpty()) return false;
    kit::Point p = r.center();
    auto hit = window_->hitTestAt(p);
    bool taken = takesTap(view, hit);
    window_->sendTap(p);
    pump();
    return taken;
}

bool ScreenDriver::tap(const kit::ViewPtr& view) {
    waitForTransition();
    // Each failed check is recorded with ADD_FAILURE and no touch is sent.
    if (!view) {
        ADD_FAILURE() << "tap: no view to tap (not found?); visible texts: " << textsDump();
        return false;
    }
    if (!view->isDescendantOf(window_.get())) {
        ADD_FAILURE() << "tap: " << describe(view.get()) << " is not in the window";
        return false;
    }
    window_->layoutIfNeeded();
    if (visibleRect(*view).isEmpty()) {
        ADD_FAILURE() << "tap: " << describe(view.get())
                      << " is not visible (hidden, transparent, clipped or outside the window); visible texts: "
                      << textsDump();
        return false;
    }
    // The centre of the visible part, so a view half scrolled out is tapped on the half that
    // shows.
    kit::Point p = visibleRect(*view).center();
    auto hit = window_->hitTestAt(p);
    if (!takesTap(view, hit)) {
        ADD_FAILURE() << "tap on " << describe(view.get()) << " landed on " << describe(hit.get())
                      << "; visible texts: " << textsDump();
        return false;
    }
    window_->sendTap(p);
    pump();
    return true;
}

bool ScreenDriver::tap(const std::string& text) {
    // Only visible views count, and the first in tree order is tapped.
    auto v = byText(text);
    if (!v) {
        ADD_FAILURE() << "tap: no visible view shows \"" << text << "\"; visible texts: " << textsDump();
        return false;
    }
    return tap(v);
}

// No checks at all; returns whatever the window reports as hit at that point.
kit::ViewPtr ScreenDriver::tapAt(kit::Point windowPoint) {
    waitForTransition();
    auto hit = window_->sendTap(windowPoint);
    pump();
    return hit;
}

bool ScreenDriver::longPress(const kit::ViewPtr& view, double seconds) {
    waitForTransition();
    // The same checks as tap(); the press lasts `seconds` as the window's sendLongPress takes it.
    if (!view || !view->isDescendantOf(window_.get())) {
        ADD_FAILURE() << "longPress: " << (view ? describe(view.get()) + " is not in the window" : "no view");
        return false;
    }
    window_->layoutIfNeeded();
    kit::Rect r = visibleRect(*view);
    if (r.isEmpty()) {
        ADD_FAILURE() << "longPress: " << describe(view.get()) << " is not visible";
        return false;
    }
    auto hit = window_->hitTestAt(r.center());
    if (!takesTap(view, hit)) {
        ADD_FAILURE() << "longPress on " << describe(view.get()) << " landed on " << describe(hit.get());
        return false;
    }
    window_->sendLongPress(r.center(), seconds);
    pump();
    return true;
}

bool ScreenDriver::focus(const kit::ViewPtr& input) {
    if (!input) {
        ADD_FAILURE() << "type: no input view; visible texts: " << textsDump();
        return false;
    }
    if (!dynamic_cast<kit::TextField*>(input.get()) && !dynamic_cast<kit::TextView*>(input.get())) {
        ADD_FAILURE() << "type: " << describe(input.get()) << " is not a text field or text view";
        return false;
    }
    // An input that already has the keyboard is not tapped again.
    if (input->isFirstResponder()) return true;
    if (!tap(input)) return false;
    if (!input->isFirstResponder()) {
        ADD_FAILURE() << "type: " << describe(input.get()) << " did not take the keyboard when tapped";
        return false;
    }
    return true;
}

bool ScreenDriver::type(const kit::ViewPtr& input, const std::string& text) {
    if (!focus(input)) return false;
    std::string before = inputText(*input);
    window_->sendText(text);
    pump();
    // False when the input did not change, for example when its own rules refused every character.
    return inputText(*input) != before;
}

bool ScreenDriver::clear(const kit::ViewPtr& input) {
    if (!focus(input)) return false;
    // One backspace per character; stop when one is refused.
    for (;;) {
        std::string before = inputText(*input);
        if (before.empty()) break;
        window_->sendBackspace();
        if (inputText(*input) == before) break;
    }
    // One pump after all the backspaces, not one per character.
    pump();
    return inputText(*input).empty();
}

bool ScreenDriver::replaceText(const kit::ViewPtr& input, const std::string& text) {
    if (!clear(input)) return false;
    bool changed = false;
    // The text is inserted in one call, not sent key by key as type() does; an empty text counts
    // as done because clear() already emptied the input.
    if (auto* f = dynamic_cast<kit::TextField*>(input.get())) changed = f->insertText(text);
    else if (auto* t = dynamic_cast<kit::TextView*>(input.get())) changed = t->insertText(text);
    pump();
    return changed || text.empty();
}

bool ScreenDriver::pressReturn() {
    // Returns the window's answer to the return key.
    bool answer = window_->sendReturn();
    pump();
    return answer;
}

void ScreenDriver::dismissKeyboard() {
    window_->endEditing(true);
    pump();
}

void ScreenDriver::scroll(const kit::ViewPtr& view, double dy) {
    if (!view || visibleRect(*view).isEmpty()) {
        ADD_FAILURE() << "scroll: " << (view ? describe(view.get()) + " is not visible" : "no view");
        return;
    }
    kit::Point c = visibleRect(*view).center();
    // The finger moves from the centre by -dy in 10 steps: a positive dy drags upward, bringing
    // later content into view.
    drag(c, kit::Point(c.x, c.y - dy), 10);
}

void ScreenDriver::scrollHorizontally(const kit::ViewPtr& view, double dx) {
    if (!view || visibleRect(*view).isEmpty()) {
        ADD_FAILURE() << "scroll: " << (view ? describe(view.get()) + " is not visible" : "no view");
        return;
    }
    kit::Point c = visibleRect(*view).center();
    // A positive dx drags the finger left.
    drag(c, kit::Point(c.x - dx, c.y), 10);
}

void ScreenDriver::drag(kit::Point from, kit::Point to, int steps) {
    waitForTransition();
    window_->sendDrag(from, to, steps);
    pump();
}

void ScreenDriver::pullDown(const kit::ViewPtr& view, double past) { pull(view, past, false); }

void ScreenDriver::pullUp(const kit::ViewPtr& view, double past) { pull(view, past, true); }

void ScreenDriver::pull(const kit::ViewPtr& view, double past, bool up) {
    auto sv = std::dynamic_pointer_cast<kit::ScrollView>(view);
    if (!sv) {
        ADD_FAILURE() << "pull: " << describe(view.get()) << " is no scroll view";
        return;
    }
    // The distance from the current offset to the edge being pulled past, zero when already there.
    const double toEnd = up ? sv->maxContentOffset().y - sv->contentOffset().y
                            : sv->contentOffset().y - sv->minContentOffset().y;
    // The finger travel to reach the edge plus the travel that the rubber band turns into `past`
    // points beyond it, given the view's height.
    const double finger = toEnd + kit::scroll::rubberBandInverse(past, sv->bounds().height());
    scroll(view, up ? finger : -finger);
    // Lets the bounce back or deceleration finish on the manual clock.
    settle(view);
}

void ScreenDriver::settle(const kit::ViewPtr& view) {
    auto sv = std::dynamic_pointer_cast<kit::ScrollView>(view);
    // Advances a frame at a time, for at most 2 seconds of clock time, while the scroll view
    // decelerates or animates; other views return at once.
    for (double waited = 0; sv && (sv->isDecelerating() || sv->isAnimatingOffset()) && waited < 2;
         waited += kit::RunLoop::kFrameInterval)
        advance(kit::RunLoop::kFrameInterval);
}

// ---- time ---------------------------------------------------------------------

void ScreenDriver::advance(double seconds) {
    // Moves the loop's clock, then drains the loop.
    kit::RunLoop::main().advance(seconds);
    kit::RunLoop::main().drain();
}

void ScreenDriver::pump() {
    auto& loop = kit::RunLoop::main();
    // A zero timeout, so the pump never waits.
    loop.runOnce(0);
    loop.drain();
}

bool ScreenDriver::pumpUntil(const std::function<bool()>& done, double realSeconds, const std::string& what) {
    using Steady = std::chrono::steady_clock;
    // The limit is real time, whatever clock the loop uses.
    const auto deadline = Steady::now() + std::chrono::duration<double>(realSeconds);
    auto& loop = kit::RunLoop::main();
    for (;;) {
        loop.drain();
        // The condition is checked before the deadline, so one that already holds succeeds even
        // with a zero limit.
        if (done()) return true;
        if (Steady::now() >= deadline) break;
        loop.runOnce(0.01);
    }
    char limit[32];
    // %g prints 5 as "5" and 0.5 as "0.5".
    std::snprintf(limit, sizeof limit, "%g", realSeconds);
    ADD_FAILURE() << "pumpUntil: " << (what.empty() ? std::string("condition") : what) << " not met within "
                  << limit << " s; visible texts: " << textsDump();
    return false;
}

bool ScreenDriver::waitForText(const std::string& text, double realSeconds) {
    // The text must be on a view that is visible.
    return pumpUntil([&] { return byText(text) != nullptr; }, realSeconds, "text \"" + text + "\" to show");
}

// ---- finding views ---------------------------------------------------------------

namespace {
// Shown, or still on the screen while it fades out (a toast).
bool shows(const kit::View& v) { return v.isVisibleForDrawing() || v.isShownForDrawing(); }
}  // namespace

kit::Rect ScreenDriver::visibleRect(const kit::View& view) const {
    // Empty when the view is outside the window or it or any ancestor does not show.
    if (!window_ || !view.isDescendantOf(window_.get())) return {};
    for (const kit::View* v = &view; v; v = v->superviewPointer())
        if (!shows(*v)) return {};
    kit::Rect r = view.convertRectTo(view.bounds(), nullptr);
    // Each ancestor that clips (masksToBounds) or scrolls cuts the frame down; a cell at y 900 in
    // a scroll view that ends at y 600 comes out empty.
    for (const kit::View* a = view.superviewPointer(); a && a != window_.get(); a = a->superviewPointer()) {
        // Scroll views show their content only inside their bounds.
        if (a->masksToBounds || dynamic_cast<const kit::ScrollView*>(a))
            r = r.intersection(a->convertRectTo(a->bounds(), nullptr));
        if (r.isEmpty()) return {};
    }
    r = r.intersection(window_->bounds());
    return r.isEmpty() ? kit::Rect{} : r;
}

bool ScreenDriver::isVisible(const kit::View& view) const { return !visibleRect(view).isEmpty(); }

std::vector<kit::ViewPtr> ScreenDriver::findAll(const std::function<bool(const kit::View&)>& match,
                                                const kit::ViewPtr& root, bool visibleOnly) const {
    std::vector<kit::ViewPtr> out;
    // The window is laid out first so the frames compared are current.
    kit::ViewPtr start = root ? root : std::static_pointer_cast<kit::View>(window_);
    if (!start) return out;
    if (window_) window_->layoutIfNeeded();
    std::function<void(const kit::ViewPtr&)> walk = [&](const kit::ViewPtr& v) {
        if (visibleOnly && !shows(*v)) return;  // nothing under it shows
        // Pre-order puts each view before its subviews, which withoutInnerRepeats() relies on.
        if (match(*v) && (!visibleOnly || isVisible(*v))) out.push_back(v);
        // Copy: a match function must not change the tree, but be safe.
        auto subs = v->subviews();
        for (auto& s : subs) walk(s);
    };
    walk(start);
    return out;
}

kit::ViewPtr ScreenDriver::findFirst(const std::function<bool(const kit::View&)>& match,
                                     const kit::ViewPtr& root) const {
    // Always visible views only; the first in tree order.
    auto all = findAll(match, root, true);
    return all.empty() ? nullptr : all.front();
}

namespace {
// Leaves out matches inside an earlier match that show the same text (a
// button's title label).
std::vector<kit::ViewPtr> withoutInnerRepeats(std::vector<kit::ViewPtr> all) {
    std::vector<kit::ViewPtr> out;
    // Each view is compared with those kept so far; a button comes before its title label, so the
    // label is dropped when its text is the button's, but kept when it differs.
    for (auto& v : all) {
        bool repeat = false;
        for (auto& o : out)
            if (v->isDescendantOf(o.get()) && v->accessibleText() == o->accessibleText()) repeat = true;
        if (!repeat) out.push_back(v);
    }
    return out;
}
}  // namespace

std::vector<kit::ViewPtr> ScreenDriver::allByText(const std::string& text, const kit::ViewPtr& root,
                                                  bool visibleOnly) const {
    // Exact text match, after dropping inner repeats.
    return withoutInnerRepeats(
        findAll([&](const kit::View& v) { return v.accessibleText() == text; }, root, visibleOnly));
}

kit::ViewPtr ScreenDriver::byText(const std::string& text, const kit::ViewPtr& root) const {
    auto all = allByText(text, root, true);
    return all.empty() ? nullptr : all.front();
}

std::vector<kit::ViewPtr> ScreenDriver::allByTextContaining(const std::string& part, const kit::ViewPtr& root,
                                                            bool visibleOnly) const {
    return withoutInnerRepeats(findAll(
        [&](const kit::View& v) {
            std::string t = v.accessibleText();
            // Views with no text never match, even for an empty `part`.
            return !t.empty() && contains(t, part);
        },
        root, visibleOnly));
}

kit::ViewPtr ScreenDriver::byTextContaining(const std::string& part, const kit::ViewPtr& root) const {
    auto all = allByTextContaining(part, root, true);
    return all.empty() ? nullptr : all.front();
}

std::vector<kit::ViewPtr> ScreenDriver::allByClassName(const std::string& name, const kit::ViewPtr& root,
                                                       bool visibleOnly) const {
    // Exact class-name match; inner repeats are kept here.
    return findAll([&](const kit::View& v) { return v.className() == name; }, root, visibleOnly);
}

kit::ViewPtr ScreenDriver::byClassName(const std::string& name, const kit::ViewPtr& root) const {
    auto all = allByClassName(name, root, true);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::string> ScreenDriver::texts(const kit::ViewPtr& root) const {
    std::vector<std::string> out;
    // Visible texts in tree order, a button's title once.
    auto all = withoutInnerRepeats(
        findAll([](const kit::View& v) { return !v.accessibleText().empty(); }, root, true));
    for (auto& v : all) out.push_back(v->accessibleText());
    return out;
}

std::string ScreenDriver::textsDump(const kit::ViewPtr& root) const {
    // Quoted and joined with commas, for example ["Log in", "Cancel"]; quotes inside a text are
    // not escaped.
    std::string s = "[";
    bool first = true;
    for (auto& t : texts(root)) {
        if (!first) s += ", ";
        s += "\"" + t + "\"";
        first = false;
    }
    return s + "]";
}

std::string ScreenDriver::describe(const kit::View* view) {
    if (!view) return "nothing";
    // For example: Button "OK" at (20, 300, 335, 44), the frame in window coordinates.
    std::string s = view->className();
    std::string t = view->accessibleText();
    if (!t.empty()) s += " \"" + t + "\"";
    s += " at " + formatRect(view->convertRectTo(view->bounds(), nullptr));
    return s;
}

// ---- what is on screen --------------------------------------------------------------

std::shared_ptr<kit::ViewController> ScreenDriver::topViewController() const {
    if (!window_) return nullptr;
    auto vc = window_->rootViewController();
    // Presented controllers come first, then the selected tab, then the navigation top; the guard
    // of 64 rounds stops a cycle.
    for (int guard = 0; vc && guard < 64; ++guard) {
        if (auto presented = vc->presentedViewController(); presented && presented != vc) {
            vc = presented;
            continue;
        }
        if (auto tab = std::dynamic_pointer_cast<kit::TabBarController>(vc)) {
            auto sel = tab->selectedViewController();
            if (!sel) break;
            vc = sel;
            continue;
        }
        if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(vc)) {
            auto top = nav->topViewController();
            if (!top) break;
            vc = top;
            continue;
        }
        break;
    }
    return vc;
}

std::shared_ptr<kit::ViewController> ScreenDriver::topScreen() const {
    auto vc = topViewController();
    // While the top is an alert, climbs to the controller that presented it.
    while (vc && std::dynamic_pointer_cast<kit::AlertController>(vc)) {
        auto under = vc->presentingViewController();
        if (!under) break;
        // Descend the presenter as topViewController does, stopping below
        // what it presents (the alert).
        for (int guard = 0; guard < 64; ++guard) {
            // The presenter's tabs and navigation stack are followed down, but not what it
            // presents, which would lead back to the alert.
            if (auto tab = std::dynamic_pointer_cast<kit::TabBarController>(under)) {
                if (auto sel = tab->selectedViewController()) { under = sel; continue; }
            }
            if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(under)) {
                if (auto top = nav->topViewController()) { under = top; continue; }
            }
            break;
        }
        vc = under;
    }
    return vc;
}

std::shared_ptr<kit::NavigationController> ScreenDriver::navigationController(
    const std::shared_ptr<kit::ViewController>& vc) const {
    // With no controller given, starts from topScreen(); a navigation controller is its own
    // answer.
    auto from = vc ? vc : topScreen();
    if (!from) return nullptr;
    if (auto nav = std::dynamic_pointer_cast<kit::NavigationController>(from)) return nav;
    return from->navigationController();
}

std::vector<std::shared_ptr<kit::ViewController>> ScreenDriver::navigationStack(
    const std::shared_ptr<kit::ViewController>& vc) const {
    auto nav = navigationController(vc);
    if (!nav) return {};
    return nav->viewControllers();
}

std::vector<std::string> ScreenDriver::navigationClassNames(const std::shared_ptr<kit::ViewController>& vc) const {
    std::vector<std::string> out;
    for (auto& c : navigationStack(vc)) out.push_back(c->className());
    return out;
}

std::shared_ptr<kit::ViewController> ScreenDriver::presentedViewController() const {
    if (!window_ || !window_->rootViewController()) return nullptr;
    // Null when the window's top controller is its root.
    auto top = window_->topViewController();
    return top == window_->rootViewController() ? nullptr : top;
}

std::shared_ptr<kit::TabBarController> ScreenDriver::tabBarController() const {
    if (!window_) return nullptr;
    return std::dynamic_pointer_cast<kit::TabBarController>(window_->rootViewController());
}

std::size_t ScreenDriver::selectedTab() const {
    auto tab = tabBarController();
    // kNoSelection when the root is not a tab bar controller.
    return tab ? tab->selectedIndex() : kit::TabBarController::kNoSelection;
}

std::shared_ptr<kit::AlertController> ScreenDriver::currentAlert() const {
    return std::dynamic_pointer_cast<kit::AlertController>(topViewController());
}

std::optional<ScreenDriver::AlertInfo> ScreenDriver::alert() const {
    auto a = currentAlert();
    if (!a) return std::nullopt;
    AlertInfo info;
    // A missing title or message becomes an empty string.
    info.title = a->alertTitle().value_or("");
    info.message = a->message().value_or("");
    info.actionSheet = a->preferredStyle() == kit::AlertController::Style::ActionSheet;
    for (auto& act : a->displayedActions()) info.actions.push_back(act->title());
    return info;
}

bool ScreenDriver::tapAlertAction(const std::string& title) {
    auto a = currentAlert();
    if (!a) {
        ADD_FAILURE() << "tapAlertAction(\"" << title << "\"): no alert shows; visible texts: " << textsDump();
        return false;
    }
    auto button = a->buttonForAction(title);
    if (!button) {
        std::string titles;
        for (auto& act : a->displayedActions()) titles += " \"" + act->title() + "\"";
        ADD_FAILURE() << "tapAlertAction: the alert has no action \"" << title << "\"; it has" << titles;
        return false;
    }
    // Tapped through tap(), so a covered or hidden button fails the same way.
    return tap(button);
}

std::string ScreenDriver::lastToast() const {
    // Visible views whose class name contains "Toast"; the last in tree order is used.
    auto toasts = findAll([](const kit::View& v) { return contains(v.className(), "Toast"); }, nullptr, true);
    if (!toasts.empty()) {
        auto& front = toasts.back();
        std::string t = front->accessibleText();
        if (!t.empty()) return t;
        std::string joined;
        // A toast without text of its own is read from its visible texts, one per line.
        for (auto& s : texts(front)) joined += (joined.empty() ? "" : "\n") + s;
        return joined;
    }
    // With no toast view on screen, the last message ToolClass recorded is used.
    const auto& messages = ToolClass::shown().messages;
    return messages.empty() ? std::string() : messages.back();
}

std::vector<std::string> ScreenDriver::toastsShown() const { return ToolClass::shown().messages; }

bool ScreenDriver::progressShowing() const {
    // True when ToolClass records a status as visible, or any visible view's class name contains
    // one of the three names.
    if (ToolClass::shown().statusVisible) return true;
    return findFirst([](const kit::View& v) {
               const std::string n = v.className();
               return contains(n, "ProgressHUD") || contains(n, "ActivityIndicator") ||
                      contains(n, "StatusIndicator");
           }) != nullptr;
}

// ---- pixels ----------------------------------------------------------------------------

const kit::Surface& ScreenDriver::render() {
    // The whole window at the screen's scale; kept so that pixel() can read it.
    lastRender_ = kit::renderToSurface(*window_, kit::Screen::main().scale());
    return lastRender_;
}

bool ScreenDriver::shot(const std::string& path) { return render().writePNG(path); }

std::string ScreenDriver::keepShot(const std::string& name) {
    const char* keep = std::getenv("VEXO_KEEP_SHOTS");
    // A non-empty VEXO_KEEP_SHOTS names a folder that outlives the test; otherwise the shot goes
    // into the temporary home, which the destructor removes.
    const std::string dir = keep && *keep ? keep : home_;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = dir + "/" + name + ".png";
    // A failed write marks the test failed, yet the path is still returned.
    EXPECT_TRUE(shot(path)) << path;
    return path;
}

kit::Color ScreenDriver::pixel(kit::Point windowPoint) {
    // Renders only when no render is held yet; after a change, call render() for pixel() to see
    // it.
    if (!lastRender_.valid()) render();
    return lastRender_.colorAt(windowPoint);
}
