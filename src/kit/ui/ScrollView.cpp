#include "kit/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/ui/Screen.h"

namespace kit {

// A scroll view clips its content to its bounds, as on the phone.
ScrollView::ScrollView() { masksToBounds = true; }

ScrollView::ScrollView(const Rect& frame) : View(frame) { masksToBounds = true; }

ScrollView::~ScrollView() {
    if (frame_) RunLoop::main().removeFrameCallback(frame_);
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

Point ScrollView::pastEnds(Point p, double (*band)(double, double)) const {
    const Point mn = minContentOffset(), mx = maxContentOffset();
    auto axis = [band](double v, double lo, double hi, double size) {
        if (v < lo) return lo + band(v - lo, size);
        if (v > hi) return hi + band(v - hi, size);
        return v;
    };
    return {axis(p.x, mn.x, mx.x, bounds().width()), axis(p.y, mn.y, mx.y, bounds().height())};
}

void ScrollView::setBounds(const Rect& b) {
    Point old = bounds().origin;
    View::setBounds(b);
    if (old != b.origin) {
        contentOffsetDidChange();
        notify(ScrollEvent::DidScroll);
    }
}

void ScrollView::applyOffset(Point p) {
    if (p == contentOffset()) return;
    Rect b = bounds();
    b.origin = p;
    setBounds(b);
}

void ScrollView::setContentOffset(Point p, bool animated) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    stopMotion();
    if (!animated || p == contentOffset()) {
        applyOffset(p);
        return;
    }
    animateFrom_ = contentOffset();
    animateTo_ = p;
    motion_ = Motion::Animation;
    motionStart_ = RunLoop::main().now();
    startFrames();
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
    stopMotion();
    held_ = Motion::None;
    decelerating_ = false;
    dragging_ = true;
    notify(ScrollEvent::WillBeginDragging);
}

void ScrollView::dragBy(Point delta) {
    if (!scrollEnabled) return;
    // The finger's offset without the rubber band, from where the content is
    // shown now (rows may have come, or the offset been set, since the last
    // move).
    Point raw = unbanded(contentOffset());
    if (canScrollHorizontally() && std::isfinite(delta.x)) raw.x += delta.x;
    if (canScrollVertically() && std::isfinite(delta.y)) raw.y += delta.y;
    // Without bounces the finger's offset stops at the ends too, so turning
    // back moves the content at once.
    if (!bounces) raw = clampOffset(raw);
    applyOffset(banded(raw));
}

void ScrollView::endDragging(Point velocity) {
    if (!dragging_) return;
    dragging_ = false;
    auto self = weak_from_this().lock();
    if (!std::isfinite(velocity.x) || !canScrollHorizontally()) velocity.x = 0;
    if (!std::isfinite(velocity.y) || !canScrollVertically()) velocity.y = 0;
    decelerating_ = planRelease(velocity);
    notify(ScrollEvent::DidEndDragging, decelerating_);
    if (!decelerating_ || dragging_) return;
    if (motion_ == Motion::Animation) {  // a listener sent the content elsewhere
        decelerating_ = false;
        return;
    }
    // Listeners may have changed the insets or the offset, so the motion is
    // planned again from what is there now.
    planRelease(velocity);
    motion_ = Motion::Glide;
    motionStart_ = RunLoop::main().now();
    startFrames();
}

void ScrollView::scrollBy(Point delta) {
    if (!scrollEnabled) return;
    beginDragging();
    dragBy(delta);
    endDragging();
}

bool ScrollView::stopForTouch() {
    const bool gliding = decelerating_;
    if (motion_ != Motion::None) held_ = motion_;
    stopMotion();
    return gliding;
}

void ScrollView::touchLifted() {
    const Motion held = std::exchange(held_, Motion::None);
    if (held == Motion::None || dragging_) return;
    // A glide caught past an end springs back, and a paging view goes on
    // to a page; an animated offset the finger stopped stays where it is.
    if (held != Motion::Glide && !pagingEnabled) return;
    if (!planRelease(Point())) return;
    decelerating_ = true;
    motion_ = Motion::Glide;
    motionStart_ = RunLoop::main().now();
    startFrames();
}

// ---- motion by itself ----------------------------------------------------------

namespace {
// A release faster than this on a paging view turns to the next page.
constexpr double kPagingFlickSpeed = 200;
}  // namespace

double ScrollView::pageTarget(double p, double v, double page, double lo, double hi) {
    if (!(page > 0)) return std::clamp(p, lo, hi);
    // The page the flick points to, else the nearest (pages lie at
    // multiples of the view's size).
    const double at = p / page;
    const double index = v > kPagingFlickSpeed    ? std::ceil(at - 1e-6)
                         : v < -kPagingFlickSpeed ? std::floor(at + 1e-6)
                                                  : std::round(at);
    return std::clamp(index * page, lo, hi);
}

bool ScrollView::planRelease(Point velocity) {
    const Point p = contentOffset();
    glideMin_ = minContentOffset();
    glideMax_ = maxContentOffset();
    if (pagingEnabled) {
        const double tx = pageTarget(p.x, velocity.x, bounds().width(), glideMin_.x, glideMax_.x);
        const double ty = pageTarget(p.y, velocity.y, bounds().height(), glideMin_.y, glideMax_.y);
        glideX_ = scroll::AxisMotion::settle(p.x, velocity.x, tx);
        glideY_ = scroll::AxisMotion::settle(p.y, velocity.y, ty);
    } else {
        glideX_ = scroll::AxisMotion::release(p.x, velocity.x, glideMin_.x, glideMax_.x, bounces, decelerationRate);
        glideY_ = scroll::AxisMotion::release(p.y, velocity.y, glideMin_.y, glideMax_.y, bounces, decelerationRate);
    }
    return glideX_.duration() > 0 || glideY_.duration() > 0 || glideX_.restingPosition() != p.x ||
           glideY_.restingPosition() != p.y;
}

void ScrollView::startFrames() {
    auto& loop = RunLoop::main();
    if (frame_) loop.removeFrameCallback(frame_);
    ++motionGeneration_;
    std::weak_ptr<View> weak = weak_from_this();
    frame_ = loop.addFrameCallback([weak](double now) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        return self && self->step(now);
    });
}

void ScrollView::stopMotion() {
    ++motionGeneration_;
    if (frame_) RunLoop::main().removeFrameCallback(frame_);
    frame_ = 0;
    if (motion_ == Motion::Glide) decelerating_ = false;
    motion_ = Motion::None;
}

bool ScrollView::step(double now) {
    if (motion_ == Motion::None) {
        frame_ = 0;
        return false;
    }
    const Motion kind = motion_;
    const std::uint64_t generation = motionGeneration_;
    const double t = now - motionStart_;
    Point p;
    bool done;
    if (kind == Motion::Glide) {
        // Content that grew or shrank under a glide: the glide goes on from
        // here towards the new ends.
        if (minContentOffset() != glideMin_ || maxContentOffset() != glideMax_) {
            const Point v(glideX_.velocity(t), glideY_.velocity(t));
            applyOffset(Point(glideX_.position(t), glideY_.position(t)));
            if (generation != motionGeneration_) return false;
            motionStart_ = now;
            planRelease(v);
            return step(now);
        }
        p = Point(glideX_.position(t), glideY_.position(t));
        done = glideX_.finished(t) && glideY_.finished(t);
    } else {
        const double u = t / scroll::kOffsetAnimationDuration;
        const double e = scroll::easeInOut(u);
        p = animateFrom_ + (animateTo_ - animateFrom_) * e;
        done = u >= 1 - 1e-9;
        if (done) p = animateTo_;
    }
    if (!done || kind == Motion::Glide) {
        // On whole device pixels, as the phone puts content that moves by
        // itself (a frame that would move it less than a pixel changes
        // nothing); an animated offset ends where the code asked.
        const double scale = std::max(1.0, Screen::main().scale());
        p = Point(std::round(p.x * scale) / scale, std::round(p.y * scale) / scale);
    }
    auto self = weak_from_this().lock();
    applyOffset(p);
    if (generation != motionGeneration_) return false;  // a listener stopped it or began another
    if (!done) return true;
    motion_ = Motion::None;
    frame_ = 0;
    ++motionGeneration_;
    if (kind == Motion::Glide) {
        decelerating_ = false;
        notify(ScrollEvent::DidEndDecelerating);
    } else {
        notify(ScrollEvent::DidEndScrollingAnimation);
    }
    return false;
}

}  // namespace kit
