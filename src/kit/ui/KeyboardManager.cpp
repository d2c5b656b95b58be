#include "kit/ui/KeyboardManager.h"

#include <algorithm>

#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

KeyboardManager& KeyboardManager::shared() {
    static KeyboardManager manager;
    return manager;
}

KeyboardManager::KeyboardManager() {
    auto& center = NotificationCenter::defaultCenter();
    begin_ = center.addObserver(TextField::TextDidBeginEditingNotification,
                                [this](const Notification&) { beganEditing(); });
    end_ = center.addObserver(TextField::TextDidEndEditingNotification,
                              [this](const Notification&) { restore(); });
}

void KeyboardManager::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!on) restore();
}

Rect KeyboardManager::keyboardFrame() const {
    if (!View::firstResponder()) return {};
    Rect s = Screen::main().bounds();
    double h = kKeyboardHeight + (toolbar_ ? kToolbarHeight : 0);
    return Rect(0, s.height() - h, s.width(), h);
}

void KeyboardManager::beganEditing() {
    auto field = View::firstResponder();
    if (!field) return restore();
    inputBeganEditing(field, field->bounds());
}

void KeyboardManager::inputBeganEditing(const ViewPtr& field, const Rect& rect) {
    restore();
    if (!enabled_ || !field) return;
    auto window = std::dynamic_pointer_cast<Window>(field->window());
    if (!window) return;
    auto top = window->topViewController();
    auto view = top ? top->viewIfLoaded() : nullptr;
    if (!view || !field->isDescendantOf(view.get())) return;

    Rect inWindow = field->convertRectTo(rect, nullptr);
    double keyboardTop = keyboardFrame().y();
    double needed = inWindow.maxY() + kGap - keyboardTop;
    if (needed <= 0) return;
    // Never push the field above the status bar.
    needed = std::min(needed, std::max(0.0, inWindow.minY() - 20));
    if (needed <= 0) return;
    Rect f = view->frame();
    movedOriginalY_ = f.y();
    view->setFrame(Rect(f.x(), f.y() - needed, f.width(), f.height()));
    moved_ = view;
    shift_ = needed;
}

void KeyboardManager::restore() {
    if (auto view = moved_.lock()) {
        Rect f = view->frame();
        view->setFrame(Rect(f.x(), movedOriginalY_, f.width(), f.height()));
    }
    moved_.reset();
    shift_ = 0;
}

void KeyboardManager::reset() {
    restore();
    enabled_ = true;
    toolbar_ = true;
}

}  // namespace kit
