#include "kit/ui/TouchDispatcher.h"

#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Control.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit {

namespace {
constexpr double kDragThreshold = 10;
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;
}  // namespace

TouchDispatcher::~TouchDispatcher() {
    for (auto& g : recognizers_) g->onRecognized = nullptr;
}

double TouchDispatcher::eventTime(std::optional<double> time) const {
    const double now = RunLoop::main().now();
    if (!time || !std::isfinite(*time)) return now;
    return std::min(*time, now);
}

void TouchDispatcher::touchDown(Point p, std::optional<double> time) {
    if (tracking_) touchCancel();
    if (!root_) return;
    root_->layoutIfNeeded();
    auto hit = root_->hitTest(p);
    const double now = eventTime(time);
    if (now - lastTapTime_ <= kMultiTapInterval &&
        std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kMultiTapDistance)
        ++tapCount_;
    else
        tapCount_ = 1;
    touch_ = Touch{};
    touch_.location = touch_.previousLocation = touch_.startLocation = p;
    touch_.timestamp = now;
    touch_.tapCount = tapCount_;
    touch_.phase = TouchPhase::Began;
    touch_.view = hit;
    hit_ = hit;
    tracking_ = true;
    viewCancelled_ = false;
    winner_.reset();
    recognizers_.clear();
    dragging_.reset();
    velocity_.reset();
    velocity_.add(now, p);
    if (!hit) return;
    if (stopScrollViews(hit.get())) {
        // The user caught a glide: nothing under the finger hears of it.
        caught_ = true;
        viewCancelled_ = true;
        return;
    }

    for (View* v = hit.get(); v; v = v->superviewPointer()) {
        for (const auto& g : v->gestureRecognizers())
            if (g->enabled) recognizers_.push_back(g);
        auto* control = dynamic_cast<Control*>(v);
        if (control && control->isEnabled()) break;
        if (v == root_) break;
    }
    for (auto& g : recognizers_) {
        g->reset();
        g->onRecognized = [this](GestureRecognizer& r) { recognizerRecognized(r); };
    }
    auto rs = recognizers_;
    for (auto& g : rs) g->touchBegan(touch_);
    hit->touchesBegan(touch_);
}

void TouchDispatcher::recognizerRecognized(GestureRecognizer& g) {
    if (winner_) return;
    for (auto& r : recognizers_) {
        if (r.get() == &g) winner_ = r;
        else r->fail();
    }
    if (g.cancelsTouchesInView) cancelViewTouches();
}

void TouchDispatcher::cancelViewTouches() {
    if (viewCancelled_) return;
    viewCancelled_ = true;
    if (auto hit = hit_.lock()) {
        Touch t = touch_;
        t.phase = TouchPhase::Cancelled;
        hit->touchesCancelled(t);
    }
}

bool TouchDispatcher::stopScrollViews(View* hit) {
    bool caught = false;
    for (View* v = hit; v; v = v->superviewPointer()) {
        if (auto* sv = dynamic_cast<ScrollView*>(v)) {
            held_.push_back(std::static_pointer_cast<ScrollView>(sv->weak_from_this().lock()));
            if (sv->stopForTouch()) caught = true;
        }
        if (v == root_) break;
    }
    return caught;
}

void TouchDispatcher::liftHeldScrollViews() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& weak : held)
        if (auto sv = weak.lock()) sv->touchLifted();
}

std::shared_ptr<ScrollView> TouchDispatcher::scrollViewForDrag() const {
    auto hit = hit_.lock();
    double dx = std::fabs(touch_.location.x - touch_.startLocation.x);
    double dy = std::fabs(touch_.location.y - touch_.startLocation.y);
    for (View* v = hit.get(); v; v = v->superviewPointer()) {
        auto* sv = dynamic_cast<ScrollView*>(v);
        if (sv && sv->scrollEnabled) {
            bool ok = dy >= dx ? sv->canScrollVertically() : sv->canScrollHorizontally();
            if (ok) return std::static_pointer_cast<ScrollView>(sv->weak_from_this().lock());
        }
        if (v == root_) break;
    }
    return nullptr;
}

void TouchDispatcher::touchMove(Point p, std::optional<double> time) {
    if (!tracking_) return;
    touch_.previousLocation = touch_.location;
    touch_.location = p;
    touch_.timestamp = eventTime(time);
    touch_.phase = TouchPhase::Moved;
    velocity_.add(touch_.timestamp, p);
    if (auto sv = dragging_.lock()) {
        sv->dragBy(touch_.previousLocation - touch_.location);
        return;
    }
    auto rs = recognizers_;
    for (auto& g : rs) {
        if (g->state() == GestureRecognizer::State::Failed) continue;
        g->touchMoved(touch_);
        if (!winner_ && g->recognized()) recognizerRecognized(*g);
    }
    double moved = std::hypot(p.x - touch_.startLocation.x, p.y - touch_.startLocation.y);
    if (!winner_ && moved > kDragThreshold) {
        if (auto sv = scrollViewForDrag()) {
            cancelViewTouches();
            for (auto& g : recognizers_) g->fail();
            dragging_ = sv;
            sv->beginDragging();
            sv->dragBy(touch_.startLocation - touch_.location);
            return;
        }
    }
    if (!viewCancelled_)
        if (auto hit = hit_.lock()) hit->touchesMoved(touch_);
}

void TouchDispatcher::touchUp(Point p, std::optional<double> time) {
    if (!tracking_) return;
    touch_.previousLocation = touch_.location;
    touch_.location = p;
    touch_.timestamp = eventTime(time);
    touch_.phase = TouchPhase::Ended;
    velocity_.add(touch_.timestamp, p);
    if (auto sv = dragging_.lock()) {
        if (touch_.previousLocation != p) sv->dragBy(touch_.previousLocation - p);
        // The content moves against the finger.
        sv->endDragging(Point() - velocity_.velocity());
        finish();
        return;
    }
    if (caught_) {
        finish();
        return;
    }
    auto rs = recognizers_;
    for (auto& g : rs) {
        if (g->state() == GestureRecognizer::State::Failed) continue;
        g->touchEnded(touch_);
        if (!winner_ && g->recognized()) recognizerRecognized(*g);
    }
    if (!viewCancelled_)
        if (auto hit = hit_.lock()) hit->touchesEnded(touch_);
    lastTapTime_ = touch_.timestamp;
    lastTapPoint_ = p;
    finish();
}

void TouchDispatcher::touchCancel() {
    if (!tracking_) return;
    touch_.phase = TouchPhase::Cancelled;
    if (auto sv = dragging_.lock()) sv->endDragging();
    auto rs = recognizers_;
    for (auto& g : rs) g->touchCancelled(touch_);
    cancelViewTouches();
    finish();
}

void TouchDispatcher::tap(Point p) {
    touchDown(p);
    touchUp(p);
}

void TouchDispatcher::finish() {
    liftHeldScrollViews();
    for (auto& g : recognizers_) {
        g->onRecognized = nullptr;
        g->reset();
    }
    recognizers_.clear();
    winner_.reset();
    dragging_.reset();
    caught_ = false;
    tracking_ = false;
}

}  // namespace kit
