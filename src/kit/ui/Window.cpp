#include "kit/ui/Window.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/KeyboardPanel.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

namespace kit {

Window::Window() : View(Screen::main().bounds()) { hidden = true; }

Window::Window(const Rect& frame) : View(frame) { hidden = true; }

Window::~Window() = default;

void Window::setRootViewController(const std::shared_ptr<ViewController>& vc) {
    if (vc == root_) return;
    auto old = root_;
    if (old && old->viewIfLoaded() && old->viewIfLoaded()->superview().get() == this)
        old->viewIfLoaded()->removeFromSuperview();
    root_ = vc;
    if (vc) {
        auto v = vc->view();
        v->setFrame(bounds());
        insertSubview(v, 0);
    }
    if (isVisible()) {
        ViewController::runTransition({{old, false}, {vc, true}}, {old, vc}, false);
    }
}

std::shared_ptr<ViewController> Window::topViewController() const {
    auto vc = root_;
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
    return vc;
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    hidden = false;
    if (visible_) return;
    visible_ = true;
    KeyboardManager::shared();  // starts watching text fields
    if (root_) ViewController::runTransition({{root_, true}}, {root_}, false);
}

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::layoutSubviews() {
    // Controller views fill the window (keeping a vertical shift that the
    // keyboard manager may have made); overlays keep their own frames.
    const Rect b = bounds();
    for (auto vc = root_; vc; vc = vc->presentedViewController()) {
        auto v = vc->viewIfLoaded();
        if (v && v->superview().get() == this) v->setFrame(Rect(b.x(), v->frame().y(), b.width(), b.height()));
    }
}

void Window::showPresentedView(const std::shared_ptr<ViewController>& presenter,
                               const std::shared_ptr<ViewController>& presented) {
    auto v = presented->view();
    v->setFrame(bounds());
    auto below = presenter->viewIfLoaded();
    if (below && below->superview().get() == this) {
        insertSubviewAbove(v, below);
    } else {
        addSubview(v);
    }
}

void Window::hideCoveredView(const std::shared_ptr<ViewController>& presenter) {
    auto v = presenter->viewIfLoaded();
    if (v && v->superview().get() == this) v->removeFromSuperview();
}

void Window::uncoverView(const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<ViewController>& top) {
    auto v = presenter->view();
    if (v->superview().get() == this) return;
    v->setFrame(bounds());
    // Right under the lowest controller view above it.
    for (auto vc = presenter->presentedViewController(); vc; vc = vc->presentedViewController()) {
        auto above = vc->viewIfLoaded();
        if (above && above->superview().get() == this) {
            insertSubviewBelow(v, above);
            return;
        }
    }
    insertSubview(v, 0);
}

void Window::removePresentedView(const std::shared_ptr<ViewController>& presented) {
    auto v = presented->viewIfLoaded();
    if (v && v->superview().get() == this) v->removeFromSuperview();
}

void Window::didAddSubview(View* subview) {
    // The keyboard stays over what is shown after it came up.
    auto panel = KeyboardManager::shared().panel();
    if (panel && subview != panel.get() && panel->superviewPointer() == this) bringSubviewToFront(panel);
}

ViewPtr Window::hitTestAt(Point p) {
    layoutIfNeeded();
    return hitTest(p);
}

// While a screen is pushed, popped, presented or dismissed, a finger that
// comes down touches nothing (as the phone ignores touches then); a finger
// already down goes on.
bool Window::takesNewTouch() const { return !Animator::transitionUnderWay(); }

ViewPtr Window::sendTap(Point p) {
    if (!takesNewTouch()) return nullptr;
    dispatcher_.tap(p);
    return dispatcher_.hitView();
}

ViewPtr Window::sendLongPress(Point p, double seconds) {
    if (!takesNewTouch()) return nullptr;
    dispatcher_.touchDown(p);
    auto hit = dispatcher_.hitView();
    auto& loop = RunLoop::main();
    if (loop.manualClock()) {
        loop.advance(seconds);
    } else {
        const double end = loop.now() + seconds;
        while (loop.now() < end) loop.runOnce(std::min(0.01, end - loop.now()));
    }
    dispatcher_.touchUp(p);
    return hit;
}

ViewPtr Window::sendDrag(Point from, Point to, int steps) {
    if (steps < 1) steps = 1;
    if (!takesNewTouch()) return nullptr;
    dispatcher_.touchDown(from);
    auto hit = dispatcher_.hitView();
    for (int i = 1; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        dispatcher_.touchMove(Point(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    }
    dispatcher_.touchUp(to);
    return hit;
}

void Window::touchDown(Point p) {
    if (takesNewTouch()) dispatcher_.touchDown(p);
}

void Window::touchMove(Point p) { dispatcher_.touchMove(p); }

void Window::touchUp(Point p) { dispatcher_.touchUp(p); }

ViewPtr Window::firstResponder() const {
    auto fr = View::firstResponder();
    if (fr && fr->isDescendantOf(this)) return fr;
    return nullptr;
}

bool Window::sendText(const std::string& text) {
    auto fr = firstResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(fr)) return field->typeText(text);
    if (auto tv = std::dynamic_pointer_cast<TextView>(fr)) return tv->typeText(text);
    if (auto web = std::dynamic_pointer_cast<WebView>(fr)) return web->insertText(text);
    return false;
}

bool Window::sendBackspace() {
    auto fr = firstResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(fr)) return field->deleteBackward();
    if (auto tv = std::dynamic_pointer_cast<TextView>(fr)) return tv->deleteBackward();
    if (auto web = std::dynamic_pointer_cast<WebView>(fr)) return web->pressKey(Key::Backspace);
    return false;
}

bool Window::sendReturn() {
    auto fr = firstResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(fr)) return field->pressReturn();
    if (auto tv = std::dynamic_pointer_cast<TextView>(fr)) return tv->typeText("\n");
    if (auto web = std::dynamic_pointer_cast<WebView>(fr)) return web->pressKey(Key::Return);
    return false;
}

bool Window::sendKey(Key key) {
    if (key == Key::Backspace) return sendBackspace();
    if (key == Key::Return) return sendReturn();
    // The kit's own fields keep their caret at the end and have no next
    // field to go to: the other keys are for pages.
    if (auto web = std::dynamic_pointer_cast<WebView>(firstResponder())) return web->pressKey(key);
    return false;
}

}  // namespace kit
