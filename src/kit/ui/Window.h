#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Key.h"
#include "kit/ui/TouchDispatcher.h"
#include "kit/ui/View.h"

namespace kit {

class ViewController;

// The root of what is on screen. It shows its root controller's view, the
// controllers presented over it (each full-screen presentation takes the
// covered controller's view out of the window until it is uncovered) and,
// above them, overlays that code adds as plain subviews (toasts, the
// progress indicator).
//
// Touches: sendTap, sendLongPress and sendDrag act as a finger at window
// points (hit test, gesture recognizers, controls, scroll views). Keys go to
// the first responder (a text field or text view in this window, or a web
// view whose page has a field with the keyboard). While that responder has
// the keyboard, the keyboard manager's panel lies over everything else in
// the window (views added later included), where the keyboard would be.
class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    std::string className() const override { return "Window"; }
    bool isWindow() const override { return true; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // The root's view fills the window. While the window is visible the old
    // root disappears and the new one appears.
    void setRootViewController(const std::shared_ptr<ViewController>& vc);
    // The controller on top: the last one presented over the root, else the
    // root.
    std::shared_ptr<ViewController> topViewController() const;

    // Makes this the application's key window and shows it; the root
    // controller appears.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_ && !hidden; }

    // ---- touches --------------------------------------------------------
    // While a push, pop, present or dismissal is under way, a finger that
    // comes down is ignored (these return null then).
    // A finger down and up at `p` (window points). Returns the view that was
    // hit (null when none took the touch).
    ViewPtr sendTap(Point p);
    // A finger held at `p` for `seconds` (on the run loop's clock), then
    // lifted.
    ViewPtr sendLongPress(Point p, double seconds = 0.8);
    // A finger put down at `from`, moved to `to` in `steps` moves, lifted.
    ViewPtr sendDrag(Point from, Point to, int steps = 10);
    // The single events, for a runner that feeds real mouse events (with
    // the time each happened on the run loop's clock, when it knows it).
    void touchDown(Point p, std::optional<double> time = std::nullopt);
    void touchMove(Point p, std::optional<double> time = std::nullopt);
    void touchUp(Point p, std::optional<double> time = std::nullopt);
    TouchDispatcher& touchDispatcher() { return dispatcher_; }
    // What a touch at `p` would hit (after layout).
    ViewPtr hitTestAt(Point p);

    // ---- keys -----------------------------------------------------------
    // The first responder when it lies in this window.
    ViewPtr firstResponder() const;
    // Typed characters, one key each; false without a text responder.
    bool sendText(const std::string& text);
    bool sendBackspace();
    // The return key: a text field asks its delegate; a text view gets "\n".
    bool sendReturn();
    // Any editing key (Backspace and Return as above); false when the first
    // responder takes no such key.
    bool sendKey(Key key);

    void layoutSubviews() override;
    void didAddSubview(View* subview) override;

private:
    friend class ViewController;
    bool takesNewTouch() const;
    // Presentation bookkeeping, driven by ViewController::present/dismiss.
    void showPresentedView(const std::shared_ptr<ViewController>& presenter,
                           const std::shared_ptr<ViewController>& presented);
    void hideCoveredView(const std::shared_ptr<ViewController>& presenter);
    void uncoverView(const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<ViewController>& top);
    void removePresentedView(const std::shared_ptr<ViewController>& presented);

    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
    TouchDispatcher dispatcher_{this};
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace kit
