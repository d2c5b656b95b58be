#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

enum class ControlEvent : std::uint32_t {
    TouchDown = 1u << 0,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
};
constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return static_cast<ControlEvent>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasEvent(ControlEvent set, ControlEvent e) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(e)) != 0;
}

// Control states; titles and images of buttons are kept per state.
enum class ControlState : std::uint32_t {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};
constexpr ControlState operator|(ControlState a, ControlState b) {
    return static_cast<ControlState>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// A view that sends actions to targets on events (target-action).
class Control : public View {
public:
    using View::View;
    using Action = std::function<void(Control& sender)>;
    std::string className() const override { return "Control"; }

    // Returns an id for removeTarget.
    std::uint64_t addTarget(Action action, ControlEvent events);
    // A method of a shared-owned target, held weakly (nothing happens once
    // the target is gone). Methods may take no argument or the sender as
    // any Control type (`void to_login()`, `void btnClick(Button& sender)`).
    template <class T>
    std::uint64_t addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent events) {
        std::weak_ptr<T> weak = target;
        return addTarget([weak, method](Control&) { if (auto t = weak.lock()) ((*t).*method)(); }, events);
    }
    template <class T, class S>
    std::uint64_t addTarget(const std::shared_ptr<T>& target, void (T::*method)(S&), ControlEvent events) {
        std::weak_ptr<T> weak = target;
        return addTarget([weak, method](Control& c) {
            auto t = weak.lock();
            auto* s = dynamic_cast<S*>(&c);
            if (t && s) ((*t).*method)(*s);
        }, events);
    }
    void removeTarget(std::uint64_t id);
    void removeAllTargets();
    bool hasTargets(ControlEvent events) const;

    // Runs every action registered for `events`, in the order added.
    void sendActions(ControlEvent events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    ControlState state() const;
    bool isTracking() const { return tracking_; }

    // Touch tracking: TouchDown on begin, TouchUpInside when the finger
    // lifts within 70 pt of the bounds, else TouchUpOutside. A disabled
    // control passes touches on like a plain view.
    void touchesBegan(const Touch& t) override;
    void touchesMoved(const Touch& t) override;
    void touchesEnded(const Touch& t) override;
    void touchesCancelled(const Touch& t) override;

protected:
    // Called when a tracked touch lifts inside, before TouchUpInside is sent
    // (segmented control and page control pick their value here).
    virtual void touchUpInside(const Touch& t) {}
    virtual void stateDidChange() {}

private:
    struct Target {
        std::uint64_t id;
        ControlEvent events;
        std::shared_ptr<Action> action;
    };
    std::vector<Target> targets_;
    std::uint64_t nextTarget_ = 1;
    bool enabled_ = true, selected_ = false, highlighted_ = false, tracking_ = false;
};

}  // namespace kit
