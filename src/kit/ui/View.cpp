#include "kit/ui/View.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Control.h"

namespace kit {

namespace {

std::weak_ptr<View>& firstResponderSlot() {
    static std::weak_ptr<View> slot;
    return slot;
}

bool& forcingFlag() {
    static bool flag = false;
    return flag;
}

// The list of every view, in the order they were made.
struct LiveViews {
    View* first = nullptr;
    View* last = nullptr;
    std::uint64_t serial = 0;
};
LiveViews& liveViews() {
    static LiveViews list;
    return list;
}

}  // namespace

View* View::firstLive() { return liveViews().first; }

void View::link() {
    auto& list = liveViews();
    serial_ = ++list.serial;
    prevLive_ = list.last;
    if (list.last) list.last->nextLive_ = this;
    else list.first = this;
    list.last = this;
}

View::View() { link(); }

View::View(const Rect& frame) {
    link();
    setFrame(frame);
}

View::~View() {
    if (presentation_) Animator::viewDestroyed(this);
    for (auto& s : subviews_) s->superview_ = nullptr;
    for (auto& g : gestures_) g->view_ = nullptr;
    auto& list = liveViews();
    if (prevLive_) prevLive_->nextLive_ = nextLive_;
    else list.first = nextLive_;
    if (nextLive_) nextLive_->prevLive_ = prevLive_;
    else list.last = prevLive_;
}

// ---- geometry -----------------------------------------------------------

Rect View::frame() const {
    const double w = bounds_.width(), h = bounds_.height();
    if (transform_.isIdentity()) return {center_.x - w / 2, center_.y - h / 2, w, h};
    return transform_.apply(Rect(-w / 2, -h / 2, w, h)).offset(center_.x, center_.y);
}

void View::setFrame(const Rect& f) {
    center_ = {f.midX(), f.midY()};
    Rect b = bounds_;
    b.size = {std::fabs(f.width()), std::fabs(f.height())};
    setBounds(b);
}

void View::setBounds(const Rect& b) {
    Size old = bounds_.size;
    bounds_ = b;
    if (presentation_) Animator::propertySet(*this);
    if (old != b.size) {
        setNeedsLayout();
        boundsSizeDidChange(old);
    }
}

void View::setCenter(Point c) {
    center_ = c;
    if (presentation_) Animator::propertySet(*this);
}

void View::setTransform(const AffineTransform& t) {
    transform_ = t;
    if (presentation_) Animator::propertySet(*this);
}

// ---- what the screen shows ----------------------------------------------

Point View::presentedCenter() const {
    if (presentation_ && presentation_->center && presentation_->center->to == center_)
        return presentation_->center->at(RunLoop::main().now());
    return center_;
}

Rect View::presentedBounds() const {
    if (presentation_ && presentation_->bounds && presentation_->bounds->to == bounds_)
        return presentation_->bounds->at(RunLoop::main().now());
    return bounds_;
}

AffineTransform View::presentedTransform() const {
    if (presentation_ && presentation_->transform && presentation_->transform->to == transform_)
        return presentation_->transform->at(RunLoop::main().now());
    return transform_;
}

double View::presentedAlpha() const {
    if (!presentation_) return alpha;
    const double now = RunLoop::main().now();
    double shown = alpha;
    if (presentation_->alpha && presentation_->alpha->to == alpha) shown = presentation_->alpha->at(now);
    if (presentation_->fade) shown *= presentation_->fade->at(now);
    return shown;
}

Color View::presentedBackgroundColor() const {
    if (presentation_ && presentation_->background && presentation_->background->to == backgroundColor)
        return presentation_->background->at(RunLoop::main().now());
    return backgroundColor;
}

AffineTransform View::presentedTransformToSuperview() const {
    if (!presentation_) return transformToSuperview();
    const Rect b = presentedBounds();
    const Point c = presentedCenter();
    const double bcx = b.x() + b.width() / 2, bcy = b.y() + b.height() / 2;
    Point shift;
    if (presentation_->shift) shift = presentation_->shift->at(RunLoop::main().now());
    return AffineTransform::translation(-bcx, -bcy).concat(presentedTransform()).concat(
        AffineTransform::translation(c.x + shift.x, c.y + shift.y));
}

Rect View::presentedFrame() const {
    if (!presentation_) return frame();
    const Rect b = presentedBounds();
    const Point c = presentedCenter();
    const double w = b.width(), h = b.height();
    Point shift;
    if (presentation_->shift) shift = presentation_->shift->at(RunLoop::main().now());
    return presentedTransform().apply(Rect(-w / 2, -h / 2, w, h)).offset(c.x + shift.x, c.y + shift.y);
}

bool View::isShownForDrawing() const {
    if (hidden && !(presentation_ && presentation_->shownUntil > RunLoop::main().now())) return false;
    return presentedAlpha() >= 0.01;
}

AffineTransform View::transformToSuperview() const {
    const double bcx = bounds_.x() + bounds_.width() / 2, bcy = bounds_.y() + bounds_.height() / 2;
    return AffineTransform::translation(-bcx, -bcy).concat(transform_).concat(
        AffineTransform::translation(center_.x, center_.y));
}

Point View::pointToRoot(Point p) const {
    const View* v = this;
    while (v->superview_) {
        p = v->transformToSuperview().apply(p);
        v = v->superview_;
    }
    return p;
}

Point View::pointFromRoot(Point p) const {
    std::vector<const View*> chain;
    for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->transformToSuperview().inverted().apply(p);
    return p;
}

Point View::convertPointTo(Point p, const View* to) const {
    Point r = pointToRoot(p);
    return to ? to->pointFromRoot(r) : r;
}

Point View::convertPointFrom(Point p, const View* from) const {
    Point r = from ? from->pointToRoot(p) : p;
    return pointFromRoot(r);
}

namespace {
Rect boxOf(const Point (&q)[4]) {
    double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const auto& p : q) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect View::convertRectTo(const Rect& r, const View* to) const {
    Point q[4] = {convertPointTo({r.minX(), r.minY()}, to), convertPointTo({r.maxX(), r.minY()}, to),
                  convertPointTo({r.minX(), r.maxY()}, to), convertPointTo({r.maxX(), r.maxY()}, to)};
    return boxOf(q);
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    Point q[4] = {convertPointFrom({r.minX(), r.minY()}, from), convertPointFrom({r.maxX(), r.minY()}, from),
                  convertPointFrom({r.minX(), r.maxY()}, from), convertPointFrom({r.maxX(), r.maxY()}, from)};
    return boxOf(q);
}

void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

// ---- hierarchy ----------------------------------------------------------

ViewPtr View::superview() const { return superview_ ? superview_->weak_from_this().lock() : nullptr; }

bool View::isDescendantOf(const View* ancestor) const {
    if (!ancestor) return false;
    for (const View* v = this; v; v = v->superview_)
        if (v == ancestor) return true;
    return false;
}

View* View::windowPointer() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->isWindow()) return const_cast<View*>(v);
    return nullptr;
}

ViewPtr View::window() const {
    View* w = windowPointer();
    return w ? w->weak_from_this().lock() : nullptr;
}

ViewPtr View::root() {
    View* v = this;
    while (v->superview_) v = v->superview_;
    return v->weak_from_this().lock();
}

void View::notifyWillMoveToWindow(View* newWindow) {
    willMoveToWindow(newWindow);
    auto subs = subviews_;
    for (auto& s : subs) s->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    auto subs = subviews_;
    for (auto& s : subs) s->notifyDidMoveToWindow();
}

void View::insertAt(const ViewPtr& view, std::size_t index) {
    if (!view || view.get() == this || isDescendantOf(view.get())) return;  // no cycles
    ViewPtr keep = view;
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t from = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        if (index > from) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        didAddSubview(view.get());
        return;
    }
    View* oldWindow = view->windowPointer();
    View* newWindow = windowPointer();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
    if (View* old = view->superview_) {
        old->willRemoveSubview(view.get());
        auto& subs = old->subviews_;
        subs.erase(std::remove(subs.begin(), subs.end(), view), subs.end());
    }
    view->superview_ = this;
    if (view->presentation_) Animator::viewAdded(*view);
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->setNeedsLayout();
    didAddSubview(view.get());
    view->didMoveToSuperview();
    if (oldWindow != newWindow) view->notifyDidMoveToWindow();
}

void View::addSubview(const ViewPtr& view) { insertAt(view, subviews_.size()); }

void View::insertSubview(const ViewPtr& view, std::size_t index) { insertAt(view, index); }

void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    insertAt(view, static_cast<std::size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    if (it == subviews_.end()) return addSubview(view);
    insertAt(view, static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    View* sup = superview_;
    if (!sup) return;
    ViewPtr keep;
    for (auto& s : sup->subviews_)
        if (s.get() == this) keep = s;
    if (auto fr = firstResponder(); fr && fr->isDescendantOf(this)) {
        forcingFlag() = true;
        if (!fr->resignFirstResponder()) clearFirstResponder(fr.get());
        forcingFlag() = false;
    }
    View* oldWindow = windowPointer();
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    sup->willRemoveSubview(this);
    auto& subs = sup->subviews_;
    subs.erase(std::remove_if(subs.begin(), subs.end(), [this](const ViewPtr& v) { return v.get() == this; }),
               subs.end());
    superview_ = nullptr;
    Animator::viewRemoved(*this);
    didMoveToSuperview();
    if (oldWindow) notifyDidMoveToWindow();
}

void View::bringSubviewToFront(const ViewPtr& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    ViewPtr v = *it;
    subviews_.erase(it);
    subviews_.push_back(v);
    didAddSubview(v.get());
}

void View::sendSubviewToBack(const ViewPtr& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    ViewPtr v = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
    if (a < subviews_.size() && b < subviews_.size()) std::swap(subviews_[a], subviews_[b]);
}

ViewPtr View::viewWithTag(long t) {
    if (tag == t) return weak_from_this().lock();
    for (auto& s : subviews_)
        if (auto v = s->viewWithTag(t)) return v;
    return nullptr;
}

// ---- layout -------------------------------------------------------------

void View::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    auto subs = subviews_;
    for (auto& s : subs) s->layoutIfNeeded();
}

// ---- touches ------------------------------------------------------------

bool View::pointInside(Point p) const { return bounds_.contains(p); }

ViewPtr View::hitTest(Point p) {
    ViewPtr hit = hitTestHere(p);
    // The root of a tree answers for the whole tree: a touch that lands on
    // nothing that uses it goes to a small target close by.
    if (superview_ || !hit) return hit;
    return nearbySmallTarget(p, hit);
}

ViewPtr View::hitTestHere(Point p) {
    if (hidden || !userInteractionEnabled || alpha < 0.01) return nullptr;
    if (!pointInside(p)) return nullptr;
    auto subs = subviews_;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const auto& s = *it;
        Point q = s->transformToSuperview().inverted().apply(p);
        if (auto hit = s->hitTest(q)) return hit;
    }
    return weak_from_this().lock();
}

namespace {

// Whether a touch that lands on `v` is used there: by a control (a disabled
// one keeps its place too) or by a gesture recognizer.
bool usesTouches(const View& v) {
    if (dynamic_cast<const Control*>(&v)) return true;
    for (const auto& g : v.gestureRecognizers())
        if (g->enabled) return true;
    return false;
}

// `r` grown about its centre to the smallest comfortable target.
Rect touchBox(const Rect& r) {
    const double w = std::max(r.width(), View::kMinTouchTarget);
    const double h = std::max(r.height(), View::kMinTouchTarget);
    return Rect(r.midX() - w / 2, r.midY() - h / 2, w, h);
}

// Enabled controls and gesture views under `v` (itself included) drawn
// smaller than a comfortable target, with their frames in root coordinates.
void collectSmallTargets(View& v, std::vector<std::pair<View*, Rect>>& out) {
    if (!v.isVisibleForDrawing() || !v.userInteractionEnabled) return;
    const auto* control = dynamic_cast<const Control*>(&v);
    if (usesTouches(v) && (!control || control->isEnabled())) {
        const Rect f = v.convertRectTo(v.bounds(), nullptr);
        if (f.width() < View::kMinTouchTarget || f.height() < View::kMinTouchTarget) out.emplace_back(&v, f);
    }
    for (const auto& s : v.subviews()) collectSmallTargets(*s, out);
}

// The index among `ancestor`'s subviews of the one that holds `v`.
std::ptrdiff_t branchIndex(const View& ancestor, const View* v) {
    while (v && v->superviewPointer() != &ancestor) v = v->superviewPointer();
    const auto& subs = ancestor.subviews();
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (subs[i].get() == v) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

}  // namespace

ViewPtr View::nearbySmallTarget(Point p, const ViewPtr& hit) {
    if (usesTouches(*hit)) return hit;
    std::vector<std::pair<View*, Rect>> targets;
    collectSmallTargets(*this, targets);
    View* best = nullptr;
    double bestDistance = 0;
    for (const auto& [target, frame] : targets) {
        if (!touchBox(frame).contains(p) || hit->isDescendantOf(target)) continue;
        // Drawn where a touch reaches it (not covered, not clipped away).
        auto atCentre = hitTestHere(frame.center());
        if (!atCentre || !atCentre->isDescendantOf(target)) continue;
        // Nothing between the view the touch landed on and the target's
        // branch uses the touch, and the target lies in front of that view.
        const View* common = target;
        while (common && !hit->isDescendantOf(common)) common = common->superviewPointer();
        if (!common) continue;
        bool free = true;
        for (const View* v = hit.get(); v && v != common; v = v->superviewPointer())
            free = free && !usesTouches(*v);
        if (!free) continue;
        if (common != hit.get() && branchIndex(*common, target) < branchIndex(*common, hit.get())) continue;
        // The nearest of several; the front-most of equally near ones.
        const double dx = std::max({frame.minX() - p.x, 0.0, p.x - frame.maxX()});
        const double dy = std::max({frame.minY() - p.y, 0.0, p.y - frame.maxY()});
        const double distance = std::hypot(dx, dy);
        if (!best || distance <= bestDistance) {
            best = target;
            bestDistance = distance;
        }
    }
    ViewPtr target = best ? best->weak_from_this().lock() : nullptr;
    return target ? target : hit;
}

bool View::canReceiveTouches() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden || !v->userInteractionEnabled || v->alpha < 0.01) return false;
    return true;
}

void View::touchesBegan(const Touch& t) {
    if (superview_) superview_->touchesBegan(t);
}
void View::touchesMoved(const Touch& t) {
    if (superview_) superview_->touchesMoved(t);
}
void View::touchesEnded(const Touch& t) {
    if (superview_) superview_->touchesEnded(t);
}
void View::touchesCancelled(const Touch& t) {
    if (superview_) superview_->touchesCancelled(t);
}

// ---- gestures -----------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    if (g->view_ && g->view_ != this) g->view_->removeGestureRecognizer(g);
    if (std::find(gestures_.begin(), gestures_.end(), g) != gestures_.end()) return;
    g->view_ = this;
    gestures_.push_back(g);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    auto it = std::find(gestures_.begin(), gestures_.end(), g);
    if (it == gestures_.end()) return;
    (*it)->reset();
    (*it)->view_ = nullptr;
    gestures_.erase(it);
}

// ---- first responder ----------------------------------------------------

ViewPtr View::firstResponder() { return firstResponderSlot().lock(); }

void View::setFirstResponder(const ViewPtr& v) { firstResponderSlot() = v; }

void View::clearFirstResponder(const View* v) {
    if (firstResponderSlot().lock().get() == v) firstResponderSlot().reset();
}

bool View::forcingResign() { return forcingFlag(); }

bool View::isFirstResponder() const {
    auto fr = firstResponderSlot().lock();
    return fr && fr.get() == this;
}

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (!self) return false;
    auto current = firstResponder();
    if (current == self) return true;
    if (current && !current->resignFirstResponder()) return false;
    setFirstResponder(self);
    return true;
}

bool View::resignFirstResponder() {
    clearFirstResponder(this);
    return true;
}

bool View::endEditing(bool force) {
    auto fr = firstResponder();
    if (!fr || !fr->isDescendantOf(this)) return true;
    forcingFlag() = force;
    bool ok = fr->resignFirstResponder();
    forcingFlag() = false;
    if (!ok && force) {
        clearFirstResponder(fr.get());
        ok = true;
    }
    return ok;
}

// ---- animations ---------------------------------------------------------

void View::animate(double duration, Changes changes, Completion completion) {
    animate(duration, 0, std::move(changes), std::move(completion));
}

void View::animate(double duration, double delay, Changes changes, Completion completion) {
    Animator::Timing timing;
    timing.duration = std::max(0.0, duration);
    timing.delay = std::max(0.0, delay);
    Animator::animate(timing, changes, std::move(completion));
}

void View::transition(const ViewPtr& view, double duration, unsigned options, Changes changes,
                      Completion completion) {
    Animator::Timing timing;
    timing.duration = std::max(0.0, duration);
    if (view && (options & kTransitionMask) == kTransitionCrossDissolve) Animator::fadeOutPicture(*view, timing);
    // The view's own properties change at once under a transition; only its
    // picture moves.
    if (changes) changes();
    Animator::animate(timing, nullptr, std::move(completion));
}

std::size_t View::pendingAnimations() { return Animator::pendingCompletions(); }

}  // namespace kit
