#pragma once
#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/View.h"

namespace kit {

class KeyboardPanel;

// The on-screen keyboard and keeping text fields clear of it.
//
// While a text input is the first responder the keyboard is up: 216 points
// high, plus a 44-point toolbar above it while the toolbar is enabled, at
// the bottom of the screen. The window that holds the input shows a
// keyboard panel there, over everything else in it.
//
// Avoidance: while enabled, a text field that begins editing below the
// keyboard's top (less a 10-point gap) moves the top controller's view up
// by the difference (never by more than the keyboard's height, nor so far
// that the field passes under the status bar); the view moves back when
// editing ends. Text fields are followed through their editing
// notifications, text views and inputs that come into a window already
// editing (made the first responder while their screen was being built)
// through editingChanged. A web view
// keeps its page's fields clear of the keyboard
// itself, as a phone's web view does; it tells the manager when it takes
// or gives up the keyboard.
class KeyboardManager {
public:
    static constexpr double kKeyboardHeight = 216;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kGap = 10;

    static KeyboardManager& shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isAutoToolbarEnabled() const { return toolbar_; }
    void setEnableAutoToolbar(bool on);

    // The keyboard (with its toolbar) in screen points while a text input
    // is the first responder; an empty rect otherwise.
    Rect keyboardFrame() const;
    // How far a view is moved up now (0 when none is).
    double currentShift() const { return shift_; }
    // The panel shown where the keyboard is (null while it is down).
    std::shared_ptr<KeyboardPanel> panel() const;

    // Enabled, toolbar on, nothing moved (tests).
    void reset();

    // The first responder changed in a way the manager does not hear of by
    // itself (a web view took or gave up the keyboard): the keyboard comes
    // up, moves or goes with it.
    void update();
    // A text input came into a window or left one, or (one that is no text
    // field, whose editing the manager hears of by itself) began or ended
    // editing: when it is the first responder in a window (it may have
    // become it before its screen was shown), the keyboard comes up for it
    // as when a field begins editing, and the screen moves clear of it; when
    // it gave up the keyboard and no other input took it, the keyboard goes.
    void editingChanged(View& input);

private:
    KeyboardManager();
    void beganEditing();
    void restore();
    void moveClear(const ViewPtr& field);

    bool enabled_ = true;
    bool toolbar_ = true;
    double shift_ = 0;
    std::weak_ptr<View> moved_;
    double movedOriginalY_ = 0;
    std::shared_ptr<KeyboardPanel> panel_;
    NotificationCenter::Token begin_, end_;
};

}  // namespace kit
