#include "kit/ui/Control.h"

#include <algorithm>

namespace kit {

std::uint64_t Control::addTarget(Action action, ControlEvent events) {
    std::uint64_t id = nextTarget_++;
    targets_.push_back({id, events, std::make_shared<Action>(std::move(action))});
    return id;
}

void Control::removeTarget(std::uint64_t id) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [id](const Target& t) { return t.id == id; }),
                   targets_.end());
}

void Control::removeAllTargets() { targets_.clear(); }

bool Control::hasTargets(ControlEvent events) const {
    return std::any_of(targets_.begin(), targets_.end(), [events](const Target& t) { return hasEvent(t.events, events); });
}

void Control::sendActions(ControlEvent events) {
    // Actions may remove targets, this control or its superview: work on a
    // copy and keep the control alive.
    auto self = weak_from_this().lock();
    auto targets = targets_;
    for (const auto& t : targets)
        if (hasEvent(t.events, events) && t.action && *t.action) (*t.action)(*this);
}

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!on) highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    stateDidChange();
}

void Control::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    stateDidChange();
}

ControlState Control::state() const {
    auto s = static_cast<std::uint32_t>(ControlState::Normal);
    if (highlighted_) s |= static_cast<std::uint32_t>(ControlState::Highlighted);
    if (!enabled_) s |= static_cast<std::uint32_t>(ControlState::Disabled);
    if (selected_) s |= static_cast<std::uint32_t>(ControlState::Selected);
    return static_cast<ControlState>(s);
}

namespace {
bool nearBounds(const View& v, Point p) { return v.bounds().inset(-70, -70).contains(p); }
}  // namespace

void Control::touchesBegan(const Touch& t) {
    if (!enabled_) return View::touchesBegan(t);
    tracking_ = true;
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const Touch& t) {
    if (!tracking_) return View::touchesMoved(t);
    setHighlighted(nearBounds(*this, t.locationIn(this)));
}

void Control::touchesEnded(const Touch& t) {
    if (!tracking_) return View::touchesEnded(t);
    tracking_ = false;
    setHighlighted(false);
    if (nearBounds(*this, t.locationIn(this))) {
        touchUpInside(t);
        sendActions(ControlEvent::TouchUpInside);
    } else {
        sendActions(ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const Touch& t) {
    if (!tracking_) return View::touchesCancelled(t);
    tracking_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

}  // namespace kit
