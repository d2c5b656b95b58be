#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "kit/ui/Touch.h"

namespace kit {

class View;

// A gesture recognizer attached to a view (View::addGestureRecognizer). The
// TouchDispatcher feeds it the touches that hit its view or a subview.
// When it recognizes and cancelsTouchesInView is on (the default), the hit
// view gets touchesCancelled instead of touchesEnded.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action) { addTarget(std::move(action)); }
    virtual ~GestureRecognizer() = default;

    // Actions run on every state change that a target hears of (a tap:
    // Ended; a long press: Began, Changed, Ended).
    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    // A method of a shared-owned target, held weakly: nothing happens once
    // the target is gone.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
        std::weak_ptr<T> weak = target;
        addTarget([weak, method](GestureRecognizer& g) {
            if (auto t = weak.lock()) ((*t).*method)(g);
        });
    }
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
        std::weak_ptr<T> weak = target;
        addTarget([weak, method](GestureRecognizer&) {
            if (auto t = weak.lock()) ((*t).*method)();
        });
    }
    void removeAllTargets() { actions_.clear(); }

    std::shared_ptr<View> view() const;
    View* viewPointer() const { return view_; }
    State state() const { return state_; }
    bool enabled = true;
    bool cancelsTouchesInView = true;

    // Where the touch is, in `v`'s coordinates (window coordinates for null).
    Point locationInView(const View* v) const;

    // --- driven by the TouchDispatcher ---
    virtual void touchBegan(const Touch& t) { touch_ = t; }
    virtual void touchMoved(const Touch& t) { touch_ = t; }
    virtual void touchEnded(const Touch& t) { touch_ = t; }
    virtual void touchCancelled(const Touch& t);
    // Back to Possible for the next touch (cancels pending timers).
    virtual void reset();
    // True from the moment it recognized until reset().
    bool recognized() const {
        return state_ == State::Began || state_ == State::Changed || state_ == State::Ended;
    }
    // Another recognizer won this touch.
    void fail();
    // Hook that the dispatcher sets to learn when a recognizer recognizes
    // outside of a touch event (a long press timer).
    std::function<void(GestureRecognizer&)> onRecognized;

protected:
    // Set the state and run the actions.
    void setState(State s);

    Touch touch_;

private:
    friend class View;
    View* view_ = nullptr;  // cleared by the view when it lets go
    State state_ = State::Possible;
    std::vector<Action> actions_;
};

}  // namespace kit
