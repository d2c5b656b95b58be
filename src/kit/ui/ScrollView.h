#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/foundation/RunLoop.h"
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
// whole gesture) moves the offset along the axes that can scroll; with
// bounces the offset may pass the ends while dragging and springs back
// (with paging: to the nearest page) when the finger lifts. Offsets set by
// code are taken as they are.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    // Animated: the offset changes at once; didEndScrollingAnimation follows
    // 0.3 s later on the run loop.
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

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return delegate_.lock(); }

    // Extra listeners (refresh header and footer, carousels), told after the
    // delegate. Returns an id for removeScrollObserver.
    using Observer = std::function<void(ScrollView&, ScrollEvent)>;
    std::uint64_t addScrollObserver(Observer o);
    void removeScrollObserver(std::uint64_t id);

    // ---- dragging -------------------------------------------------------
    bool isDragging() const { return dragging_; }
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    void beginDragging();
    // Moves the content offset by `delta` (positive: towards the end).
    void dragBy(Point delta);
    void endDragging();
    // One whole drag: begin, move by `delta`, end.
    void scrollBy(Point delta);
    void scrollBy(double dy) { scrollBy(Point(0, dy)); }

    void setBounds(const Rect& b) override;

protected:
    // Called whenever the content offset has changed, before didScroll.
    virtual void contentOffsetDidChange() {}
    void notify(ScrollEvent e, bool decelerate = false);

private:
    Point clampOffset(Point p) const;
    Point pageOffset(Point p) const;

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets systemInset_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers_;
    std::uint64_t nextObserver_ = 1;
    bool dragging_ = false;
    RunLoop::TimerId animationTimer_ = 0;
};

}  // namespace kit
