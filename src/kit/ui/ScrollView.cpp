#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace kit {

// A scroll view clips its content to its bounds, as on the phone.
ScrollView::ScrollView() { masksToBounds = true; }

ScrollView::ScrollView(const Rect& frame) : View(frame) { masksToBounds = true; }

ScrollView::~ScrollView() {
    if (animationTimer_) RunLoop::main().cancel(animationTimer_);
}

void ScrollView::setContentSize(Size s) {
    if (s == contentSize_) return;
    contentSize_ = s;
    notify(ScrollEvent::DidChangeContentSize);
}

void ScrollView::setSystemInset(const EdgeInsets& e) {
    const EdgeInsets old = systemInset_;
    if (old.top == e.top && old.left == e.left && old.bottom == e.bottom && old.right == e.right) return;
    systemInset_ = e;
    EdgeInsets in = contentInset_;
    in.top += e.top - old.top;
    in.left += e.left - old.left;
    in.bottom += e.bottom - old.bottom;
    in.right += e.right - old.right;
    const bool atTop = contentOffset().y == -(contentInset_.top);
    setContentInset(in);
    if (atTop) setContentOffset(Point{contentOffset().x, -in.top});
}

void ScrollView::setContentInset(const EdgeInsets& e) {
    if (e == contentInset_) return;
    contentInset_ = e;
    notify(ScrollEvent::DidChangeContentInset);
}

Point ScrollView::minContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maxContentOffset() const {
    Point mn = minContentOffset();
    double x = contentSize_.width + contentInset_.right - bounds().width();
    double y = contentSize_.height + contentInset_.bottom - bounds().height();
    return {std::max(mn.x, x), std::max(mn.y, y)};
}

Point ScrollView::clampOffset(Point p) const {
    Point mn = minContentOffset(), mx = maxContentOffset();
    return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
}

Point ScrollView::pageOffset(Point p) const {
    double w = bounds().width(), h = bounds().height();
    Point q = p;
    if (w > 0) q.x = std::round(p.x / w) * w;
    if (h > 0) q.y = std::round(p.y / h) * h;
    return clampOffset(q);
}

void ScrollView::setBounds(const Rect& b) {
    Point old = bounds().origin;
    View::setBounds(b);
    if (old != b.origin) {
        contentOffsetDidChange();
        notify(ScrollEvent::DidScroll);
    }
}

void ScrollView::setContentOffset(Point p, bool animated) {
    if (p == contentOffset()) return;
    Rect b = bounds();
    b.origin = p;
    setBounds(b);
    if (animated) {
        if (animationTimer_) RunLoop::main().cancel(animationTimer_);
        std::weak_ptr<View> weak = weak_from_this();
        animationTimer_ = RunLoop::main().schedule(0.3, [weak] {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self) return;
            self->animationTimer_ = 0;
            self->notify(ScrollEvent::DidEndScrollingAnimation);
        });
    }
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    Rect b = bounds();
    Point off = b.origin;
    if (r.minX() < b.minX()) off.x = r.minX();
    else if (r.maxX() > b.maxX()) off.x = std::min(r.minX(), r.maxX() - b.width());
    if (r.minY() < b.minY()) off.y = r.minY();
    else if (r.maxY() > b.maxY()) off.y = std::min(r.minY(), r.maxY() - b.height());
    setContentOffset(clampOffset(off), animated);
}

std::uint64_t ScrollView::addScrollObserver(Observer o) {
    std::uint64_t id = nextObserver_++;
    observers_.emplace_back(id, std::make_shared<Observer>(std::move(o)));
    return id;
}

void ScrollView::removeScrollObserver(std::uint64_t id) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [id](const auto& p) { return p.first == id; }),
                     observers_.end());
}

void ScrollView::notify(ScrollEvent e, bool decelerate) {
    auto self = weak_from_this().lock();
    if (auto d = delegate_.lock()) {
        switch (e) {
        case ScrollEvent::DidScroll: d->scrollViewDidScroll(*this); break;
        case ScrollEvent::WillBeginDragging: d->scrollViewWillBeginDragging(*this); break;
        case ScrollEvent::DidEndDragging: d->scrollViewDidEndDragging(*this, decelerate); break;
        case ScrollEvent::DidEndDecelerating: d->scrollViewDidEndDecelerating(*this); break;
        case ScrollEvent::DidEndScrollingAnimation: d->scrollViewDidEndScrollingAnimation(*this); break;
        default: break;
        }
    }
    auto obs = observers_;
    for (auto& [id, o] : obs)
        if (o && *o) (*o)(*this, e);
}

bool ScrollView::canScrollHorizontally() const {
    if (!scrollEnabled) return false;
    return alwaysBounceHorizontal || contentSize_.width + contentInset_.left + contentInset_.right > bounds().width();
}

bool ScrollView::canScrollVertically() const {
    if (!scrollEnabled) return false;
    return alwaysBounceVertical || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height();
}

void ScrollView::beginDragging() {
    if (dragging_) return;
    if (animationTimer_) {
        RunLoop::main().cancel(animationTimer_);
        animationTimer_ = 0;
    }
    dragging_ = true;
    notify(ScrollEvent::WillBeginDragging);
}

void ScrollView::dragBy(Point delta) {
    if (!scrollEnabled) return;
    Point off = contentOffset();
    if (canScrollHorizontally()) off.x += delta.x;
    if (canScrollVertically()) off.y += delta.y;
    if (!bounces) off = clampOffset(off);
    setContentOffset(off);
}

void ScrollView::endDragging() {
    if (!dragging_) return;
    dragging_ = false;
    auto self = weak_from_this().lock();
    notify(ScrollEvent::DidEndDragging, true);
    // Listeners may have changed the insets (a refresh header keeps itself
    // shown), so the resting place is worked out afterwards.
    Point off = contentOffset();
    Point target = pagingEnabled ? pageOffset(off) : clampOffset(off);
    if (target != off) setContentOffset(target);
    notify(ScrollEvent::DidEndDecelerating);
}

void ScrollView::scrollBy(Point delta) {
    if (!scrollEnabled) return;
    beginDragging();
    dragBy(delta);
    endDragging();
}

}  // namespace kit
