#pragma once
#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/View.h"

namespace kit {

// Keeps the text field being edited clear of the on-screen keyboard: while
// enabled, a field that begins editing below the keyboard's top (less a
// 10-point gap) moves the top controller's view up by the difference; the
// view moves back when editing ends. The keyboard is 216 points high, plus
// a 44-point toolbar above it while the toolbar is enabled. Text fields are
// followed through their editing notifications; other inputs that take the
// keyboard (a field in a web page) say so themselves.
class KeyboardManager {
public:
    static constexpr double kKeyboardHeight = 216;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kGap = 10;

    static KeyboardManager& shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isAutoToolbarEnabled() const { return toolbar_; }
    void setEnableAutoToolbar(bool on) { toolbar_ = on; }

    // The keyboard (with its toolbar) in screen points while a text input
    // is the first responder; an empty rect otherwise.
    Rect keyboardFrame() const;
    // How far a view is moved up now (0 when none is).
    double currentShift() const { return shift_; }

    // Enabled, toolbar on, nothing moved (tests).
    void reset();

    // An input other than a text field took the keyboard (or its caret
    // moved): `rect`, in the input's bounds, is what must stay clear of it.
    void inputBeganEditing(const ViewPtr& input, const Rect& rect);
    // That input gave the keyboard up.
    void inputEndedEditing() { restore(); }

private:
    KeyboardManager();
    void beganEditing();
    void restore();

    bool enabled_ = true;
    bool toolbar_ = true;
    double shift_ = 0;
    std::weak_ptr<View> moved_;
    double movedOriginalY_ = 0;
    NotificationCenter::Token begin_, end_;
};

}  // namespace kit
