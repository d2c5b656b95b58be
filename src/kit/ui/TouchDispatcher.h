#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ScrollPhysics.h"
#include "kit/ui/Touch.h"

namespace kit {

class View;
class ScrollView;

// Turns one finger's events at window points into events for a view tree
// (a Window owns one for itself as the root):
// - touch down: lay out the tree, hit-test the root; the hit view gets
//   touchesBegan; the gesture recognizers of the hit view and its
//   ancestors watch the touch (up to and including the first enabled
//   control: a control keeps its own taps from its ancestors' recognizers);
// - a recognizer that recognizes cancels the view's touches
//   (cancelsTouchesInView) and makes the others fail;
// - a touch down stops every scroll view under it that moves by itself;
//   one that was gliding after a drag takes the touch as the user's catch:
//   nothing under it gets the touch (no tap, no row selected), though the
//   finger may still drag;
// - a move of more than 10 pt inside a scrollable scroll view turns into a
//   drag of the nearest one: the view's touches are cancelled and the
//   moves scroll it until the finger lifts, when it goes on with the
//   finger's velocity of its last moves (by their times);
// - touch up: touchesEnded (or nothing when cancelled before).
//
// Each event may carry the time the finger was there (on the run loop's
// clock); without it, the event counts as now.
class TouchDispatcher {
public:
    explicit TouchDispatcher(View* root) : root_(root) {}
    ~TouchDispatcher();

    void touchDown(Point windowPoint, std::optional<double> time = std::nullopt);
    void touchMove(Point windowPoint, std::optional<double> time = std::nullopt);
    void touchUp(Point windowPoint, std::optional<double> time = std::nullopt);
    void touchCancel();

    // Down and up at one point, at once.
    void tap(Point windowPoint);

    bool isTracking() const { return tracking_; }
    std::shared_ptr<View> hitView() const { return hit_.lock(); }

private:
    void recognizerRecognized(GestureRecognizer& g);
    void cancelViewTouches();
    void finish();
    std::shared_ptr<ScrollView> scrollViewForDrag() const;
    // Stops what moves under the finger; true when the touch was a catch.
    bool stopScrollViews(View* hit);
    void liftHeldScrollViews();
    double eventTime(std::optional<double> time) const;

    View* root_;
    bool tracking_ = false;
    bool viewCancelled_ = false;
    Touch touch_;
    std::weak_ptr<View> hit_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ScrollView> dragging_;
    std::vector<std::weak_ptr<ScrollView>> held_;  // stopped by this finger
    bool caught_ = false;  // the touch stopped a glide: it reaches nothing under it
    scroll::VelocityTracker velocity_;
    std::shared_ptr<GestureRecognizer> winner_;
    double lastTapTime_ = -1e9;
    Point lastTapPoint_;
    int tapCount_ = 0;
};

}  // namespace kit
