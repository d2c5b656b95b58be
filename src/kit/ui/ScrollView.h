#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/ScrollPhysics.h"
#include "kit/ui/ScrollViewDelegate.h"
#include "kit/ui/View.h"

namespace kit {

enum class ScrollEvent {
    DidScroll, WillBeginDragging, DidEndDragging, DidEndDecelerating, DidEndScrollingAnimation,
    DidChangeContentSize, DidChangeContentInset,  // observers only
};

// A view whose bounds origin is the content offset: subviews stand in
// content coordinates and show moved up/left by the offset.
//
// A user's drag (beginDragging / dragBy / endDragging, or scrollBy for the
// whole gesture) moves the offset along the axes that can scroll. Past an
// end the offset follows the finger with growing resistance (with bounces;
// without, it stops at the end). When the finger lifts with speed the
// content glides on, slowing at `decelerationRate`, and bounces at an end;
// from past an end it springs back; a paging view settles on the page the
// flick points to (the next one with speed, else the nearest). Every such
// motion and every animated offset moves the offset once a frame on the
// main run loop's clock (didScroll each time), and asks for no frame once
// it rests. A finger put down on the view stops what moves.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    // Not animated: the offset changes at once and any glide or animation
    // stops. Animated: the offset moves there over 0.3 s on the ease-in-out
    // curve, then didEndScrollingAnimation; a later offset, a drag or a
    // finger put down stops it on the way (without that message).
    void setContentOffset(Point p, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& e);
    // Part of the inset added by the controller for bars lying over the
    // scroll view. Changing it moves the inset by the difference, and an
    // offset resting at the old top follows to the new top.
    void setSystemInset(const EdgeInsets& e);
    EdgeInsets systemInset() const { return systemInset_; }
    // The offsets at the ends: (-inset.left, -inset.top) and
    // contentSize + inset - bounds size (never below the minimum).
    Point minContentOffset() const;
    Point maxContentOffset() const;
    void scrollRectToVisible(const Rect& r, bool animated);

    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollEnabled = true;
    bool scrollsToTop = true;
    bool directionalLockEnabled = false;
    // Share of a glide's speed kept per millisecond
    // (scroll::kNormalDecelerationRate or scroll::kFastDecelerationRate).
    double decelerationRate = scroll::kNormalDecelerationRate;

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return delegate_.lock(); }

    // Extra listeners (refresh header and footer, carousels), told after the
    // delegate. Returns an id for removeScrollObserver.
    using Observer = std::function<void(ScrollView&, ScrollEvent)>;
    std::uint64_t addScrollObserver(Observer o);
    void removeScrollObserver(std::uint64_t id);

    // ---- dragging -------------------------------------------------------
    bool isDragging() const { return dragging_; }
    // Moving by itself after the finger lifted (a glide, a bounce, a spring
    // back, settling on a page) until didEndDecelerating.
    bool isDecelerating() const { return decelerating_; }
    // Moving to an offset set with animation.
    bool isAnimatingOffset() const { return motion_ == Motion::Animation; }
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    // Stops any glide or animation (without their end messages).
    void beginDragging();
    // Moves the content offset by `delta` of the finger's travel (positive:
    // towards the end); past an end the content moves less (rubber band).
    void dragBy(Point delta);
    // The finger lifted, moving the content at `velocity` (points per
    // second, positive towards the end). didEndDragging says whether the
    // content moves on by itself; didEndDecelerating comes when it rests.
    void endDragging(Point velocity);
    void endDragging() { endDragging(Point()); }
    // One whole drag: begin, move by `delta`, end.
    void scrollBy(Point delta);
    void scrollBy(double dy) { scrollBy(Point(0, dy)); }

    void setBounds(const Rect& b) override;

    // ---- a finger that does not drag --------------------------------------
    // A finger went down on the view (or its content): whatever moves
    // stops there. True when it was gliding (isDecelerating), so the touch
    // is the user's catch and no tap on what lies under it.
    bool stopForTouch();
    // That finger lifted without dragging this view: a glide it caught past
    // an end springs back, and a paging view it stopped between pages
    // settles on one, as after a release.
    void touchLifted();

protected:
    // Called whenever the content offset has changed, before didScroll.
    virtual void contentOffsetDidChange() {}
    void notify(ScrollEvent e, bool decelerate = false);

private:
    enum class Motion { None, Glide, Animation };
    Point clampOffset(Point p) const;
    // `p` with its parts past the ends passed through `band`: the offset
    // shown for the finger's (scroll::rubberBand), and back (its inverse).
    Point pastEnds(Point p, double (*band)(double, double)) const;
    Point banded(Point raw) const { return pastEnds(raw, scroll::rubberBand); }
    Point unbanded(Point shown) const { return pastEnds(shown, scroll::rubberBandInverse); }
    // The page a release at `p` with `v` settles on, along one axis.
    static double pageTarget(double p, double v, double page, double lo, double hi);
    // Plans the motion after a release with `velocity` from now; false when
    // nothing would move.
    bool planRelease(Point velocity);
    void startFrames();
    void stopMotion();
    // One frame at `now`: false once the motion rests (or another took over).
    bool step(double now);
    // Sets the offset as motion does: without stopping the motion.
    void applyOffset(Point p);

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets systemInset_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers_;
    std::uint64_t nextObserver_ = 1;
    bool dragging_ = false;
    bool decelerating_ = false;  // from didEndDragging(willDecelerate: true) to didEndDecelerating

    Motion motion_ = Motion::None;
    Motion held_ = Motion::None;  // what a finger still down stopped
    std::uint64_t motionGeneration_ = 0;  // tells a frame that another motion took over
    RunLoop::FrameId frame_ = 0;
    double motionStart_ = 0;
    scroll::AxisMotion glideX_, glideY_;
    Point glideMin_, glideMax_;  // the ends the glide was planned for
    Point animateFrom_, animateTo_;
};

}  // namespace kit
