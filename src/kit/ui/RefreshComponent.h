#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit {

class Label;

// The common part of the pull-to-refresh header and the pull-up footer: a
// strip that lives inside a scroll view (which owns it), watches the user's
// drags and refreshes when the drag is let go far enough past the edge.
// Refreshing runs the action at once; the owner ends it with
// endRefreshing().
class RefreshComponent : public View {
public:
    enum class State { Idle, Pulling, Refreshing, NoMoreData };
    using Action = std::function<void()>;

    ~RefreshComponent() override;
    std::string accessibleText() const override;

    State state() const { return state_; }
    bool isRefreshing() const { return state_ == State::Refreshing; }
    void beginRefreshing();
    void endRefreshing();
    void setRefreshingAction(Action action) { action_ = std::move(action); }

    std::shared_ptr<ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<Label> stateLabel() const { return label_; }

protected:
    RefreshComponent(double height, Action action);
    // Installs `component` in `sv` in place of any `T` there.
    template <class T>
    static void installIn(const std::shared_ptr<ScrollView>& sv, const std::shared_ptr<T>& component) {
        for (auto& sub : std::vector<ViewPtr>(sv->subviews())) {
            if (std::dynamic_pointer_cast<T>(sub)) sub->removeFromSuperview();
        }
        component->attach(sv);
    }
    template <class T>
    static std::shared_ptr<T> findIn(const ScrollView& sv) {
        for (auto& sub : sv.subviews()) {
            if (auto c = std::dynamic_pointer_cast<T>(sub)) return c;
        }
        return nullptr;
    }

    void setState(State s);
    // Whether the content is pulled far enough past the edge to refresh.
    virtual bool pulledFarEnough(const ScrollView& sv) const = 0;
    // Puts the strip at its edge of the content.
    virtual void place(ScrollView& sv) = 0;
    virtual std::string textFor(State s) const = 0;
    double height() const { return height_; }

private:
    void attach(const std::shared_ptr<ScrollView>& sv);
    void scrolled(ScrollView& sv, ScrollEvent e);

    double height_;
    Action action_;
    State state_ = State::Idle;
    std::weak_ptr<ScrollView> scrollView_;
    std::uint64_t observer_ = 0;
    std::shared_ptr<Label> label_;
};

}  // namespace kit
