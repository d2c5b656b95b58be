#include "kit/ui/KeyboardManager.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/KeyboardPanel.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

KeyboardManager& KeyboardManager::shared() {
    static KeyboardManager manager;
    return manager;
}

KeyboardManager::KeyboardManager() : panel_(std::make_shared<KeyboardPanel>()) {
    auto& center = NotificationCenter::defaultCenter();
    begin_ = center.addObserver(TextField::TextDidBeginEditingNotification,
                                [this](const Notification&) { beganEditing(); });
    end_ = center.addObserver(TextField::TextDidEndEditingNotification, [this](const Notification&) {
        restore();
        update();
    });
}

void KeyboardManager::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!on) restore();
}

void KeyboardManager::setEnableAutoToolbar(bool on) {
    if (toolbar_ == on) return;
    toolbar_ = on;
    update();
}

Rect KeyboardManager::keyboardFrame() const {
    if (!View::firstResponder()) return {};
    Rect s = Screen::main().bounds();
    double h = kKeyboardHeight + (toolbar_ ? kToolbarHeight : 0);
    return Rect(0, s.height() - h, s.width(), h);
}

std::shared_ptr<KeyboardPanel> KeyboardManager::panel() const {
    return panel_->superview() ? panel_ : nullptr;
}

// The keyboard slides up from the bottom edge when it comes and down when
// it goes (the screen it leaves still shows it meanwhile).
void KeyboardManager::update() {
    auto responder = View::firstResponder();
    auto window = responder ? std::dynamic_pointer_cast<Window>(responder->window()) : nullptr;
    Animator::Timing timing;
    timing.duration = TransitionTimes::kKeyboard;
    if (!window) {
        auto shownIn = panel_->superview();
        panel_->removeFromSuperview();
        if (shownIn && shownIn->window()) {
            Animator::slide(*panel_, Point(), Point(0, panel_->bounds().height()), timing);
            Animator::addGhost(*shownIn, panel_, {}, RunLoop::main().now() + timing.duration);
        }
        return;
    }
    panel_->setFrame(window->convertRectFrom(keyboardFrame(), nullptr));
    // Once in the window it stays over everything else: the window brings
    // it to the front whenever a view is put in or brought forward.
    if (panel_->superview() != window) {
        window->addSubview(panel_);
        Animator::slide(*panel_, Point(0, panel_->bounds().height()), Point(), timing);
    }
}

void KeyboardManager::editingChanged(View& input) {
    auto responder = View::firstResponder();
    if (responder.get() == &input && input.window()) return beganEditing();
    if (responder && responder.get() != &input) return;  // another input's keyboard
    restore();
    update();
}

void KeyboardManager::beganEditing() {
    restore();
    update();
    auto field = View::firstResponder();
    if (field) moveClear(field);
}

void KeyboardManager::moveClear(const ViewPtr& field) {
    if (!enabled_) return;
    auto window = std::dynamic_pointer_cast<Window>(field->window());
    if (!window) return;
    auto top = window->topViewController();
    auto view = top ? top->viewIfLoaded() : nullptr;
    if (!view || !field->isDescendantOf(view.get())) return;

    Rect inWindow = field->convertRectTo(field->bounds(), nullptr);
    const Rect keyboard = keyboardFrame();
    double needed = inWindow.maxY() + kGap - keyboard.y();
    if (needed <= 0) return;
    // Never push the field above the status bar, nor the screen's bottom
    // above the keyboard's top.
    needed = std::min({needed, std::max(0.0, inWindow.minY() - 20), keyboard.height()});
    if (needed <= 0) return;
    Rect f = view->frame();
    movedOriginalY_ = f.y();
    // The screen goes up with the keyboard.
    View::animate(TransitionTimes::kKeyboard, [&] { view->setFrame(Rect(f.x(), f.y() - needed, f.width(), f.height())); });
    moved_ = view;
    shift_ = needed;
}

void KeyboardManager::restore() {
    if (auto view = moved_.lock()) {
        Rect f = view->frame();
        View::animate(TransitionTimes::kKeyboard,
                      [&] { view->setFrame(Rect(f.x(), movedOriginalY_, f.width(), f.height())); });
    }
    moved_.reset();
    shift_ = 0;
}

void KeyboardManager::reset() {
    restore();
    panel_->removeFromSuperview();
    enabled_ = true;
    toolbar_ = true;
}

}  // namespace kit
