#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/GestureRecognizer.h"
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
// - a move of more than 10 pt inside a scrollable scroll view turns into a
//   drag of the nearest one: the view's touches are cancelled and the
//   moves scroll it until the finger lifts;
// - touch up: touchesEnded (or nothing when cancelled before).
class TouchDispatcher {
public:
    explicit TouchDispatcher(View* root) : root_(root) {}
    ~TouchDispatcher();

    // `time`: when the finger was there (the run loop's clock), as the
    // window's event says; now when it says nothing. Each touch carries it.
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

    View* root_;
    bool tracking_ = false;
    bool viewCancelled_ = false;
    Touch touch_;
    std::weak_ptr<View> hit_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ScrollView> dragging_;
    std::shared_ptr<GestureRecognizer> winner_;
    double lastTapTime_ = -1e9;
    Point lastTapPoint_;
    int tapCount_ = 0;
};

}  // namespace kit
