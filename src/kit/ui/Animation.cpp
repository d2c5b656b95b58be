#include "kit/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

namespace kit {

// ---- curves and values --------------------------------------------------

namespace {

// The x and y of a cubic Bézier from (0, 0) to (1, 1) with control points
// (x1, y1) and (x2, y2), at parameter s.
double bezier(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

// y at x = t of the curve: Newton's steps on x(s) = t, bisection where the
// slope is flat.
double timingCurve(double x1, double y1, double x2, double y2, double t) {
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(x1, x2, s) - t;
        if (std::fabs(err) < 1e-7) return bezier(y1, y2, s);
        const double slope = bezierSlope(x1, x2, s);
        if (std::fabs(slope) < 1e-6) break;
        s -= err / slope;
    }
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 40; ++i) {
        const double x = bezier(x1, x2, s);
        if (std::fabs(x - t) < 1e-7) break;
        if (x < t) lo = s;
        else hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(y1, y2, s);
}

}  // namespace

double curveProgress(AnimationCurve curve, double t) {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (curve) {
    case AnimationCurve::EaseInOut: return timingCurve(0.42, 0, 0.58, 1, t);
    case AnimationCurve::EaseIn: return timingCurve(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return timingCurve(0, 0, 0.58, 1, t);
    case AnimationCurve::Linear: return t;
    }
    return t;
}

double interpolate(double a, double b, double t) { return a + (b - a) * t; }

Point interpolate(Point a, Point b, double t) { return {interpolate(a.x, b.x, t), interpolate(a.y, b.y, t)}; }

Rect interpolate(const Rect& a, const Rect& b, double t) {
    return {interpolate(a.x(), b.x(), t), interpolate(a.y(), b.y(), t), interpolate(a.width(), b.width(), t),
            interpolate(a.height(), b.height(), t)};
}

// A clear end takes the colour of the other end: a fade to clear does not
// pass through black.
Color interpolate(const Color& a, const Color& b, double t) {
    const Color from = a.a <= 0 ? b.withAlpha(0) : a;
    const Color to = b.a <= 0 ? a.withAlpha(0) : b;
    return {interpolate(from.r, to.r, t), interpolate(from.g, to.g, t), interpolate(from.b, to.b, t),
            interpolate(from.a, to.a, t)};
}

namespace {

// An affine transform's 2 x 2 part as a rotation after a shear and a scale
// (M = R(angle) [sx shear; 0 sy]), and its translation.
struct Parts {
    double angle = 0, sx = 1, sy = 1, shear = 0, tx = 0, ty = 0;
};

Parts decompose(const AffineTransform& m) {
    Parts p;
    p.tx = m.tx;
    p.ty = m.ty;
    p.sx = std::hypot(m.a, m.b);
    if (p.sx < 1e-12) {
        // Degenerate in x: no angle to read; keep the rest as it is.
        p.sx = 0;
        p.angle = 0;
        p.shear = m.c;
        p.sy = m.d;
        return p;
    }
    p.angle = std::atan2(m.b, m.a);
    p.shear = (m.a * m.c + m.b * m.d) / p.sx;
    p.sy = (m.a * m.d - m.b * m.c) / p.sx;
    return p;
}

AffineTransform compose(const Parts& p) {
    const double co = std::cos(p.angle), si = std::sin(p.angle);
    return {p.sx * co, p.sx * si, co * p.shear - si * p.sy, si * p.shear + co * p.sy, p.tx, p.ty};
}

}  // namespace

AffineTransform interpolate(const AffineTransform& a, const AffineTransform& b, double t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    const Parts pa = decompose(a), pb = decompose(b);
    double turn = pb.angle - pa.angle;
    while (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    while (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
    Parts p;
    p.angle = pa.angle + turn * t;
    p.sx = interpolate(pa.sx, pb.sx, t);
    p.sy = interpolate(pa.sy, pb.sy, t);
    p.shear = interpolate(pa.shear, pb.shear, t);
    p.tx = interpolate(pa.tx, pb.tx, t);
    p.ty = interpolate(pa.ty, pb.ty, t);
    return compose(p);
}

// ---- the animator ---------------------------------------------------------

struct AnimationGroup {
    Animator::Completion completion;
    double end = 0;
    int live = 0;           // property animations still running
    bool interrupted = false;
    bool done = false;      // its completion has run or is on its way
    RunLoop::TimerId timer = 0;
};

namespace {

struct State {
    std::vector<std::shared_ptr<AnimationGroup>> groups;  // not done yet
    std::vector<View*> views;                             // views with a presentation
    RunLoop::FrameId frame = 0;
    bool frameAsked = false;
    double transitionEnd = -1;
    Animator::Snapshotter snapshotter;
    // The model values before the changes of each animate() under way
    // (an animate() inside another's changes is one more level).
    struct Before {
        std::uint64_t serial;
        Point center;
        Rect bounds;
        AffineTransform transform;
        double alpha;
        Color background;
        Point shownCenter;
        Rect shownBounds;
        AffineTransform shownTransform;
        double shownAlpha;
        Color shownBackground;
    };
    std::vector<std::unordered_map<View*, Before>*> levels;
};

void resetState();

State& state() {
    static State* s = [] {
        auto* made = new State();  // lives for the whole process
        RunLoop::main().onReset(resetState);
        return made;
    }();
    return *s;
}

RunLoop& loop() { return RunLoop::main(); }

void askFrames();

// Runs a group's completion once.
void finishGroup(const std::shared_ptr<AnimationGroup>& group, bool finished, bool later) {
    if (group->done) return;
    group->done = true;
    auto& st = state();
    std::erase(st.groups, group);
    if (group->timer) {
        loop().cancel(group->timer);
        group->timer = 0;
    }
    auto completion = std::move(group->completion);
    group->completion = nullptr;
    if (!completion) return;
    if (later) loop().defer([completion = std::move(completion), finished] { completion(finished); });
    else completion(finished);
}

// One property animation of a group stopped before its end.
void interrupt(const std::shared_ptr<AnimationGroup>& group) {
    if (!group || group->done) return;
    group->interrupted = true;
    if (--group->live <= 0) finishGroup(group, false, true);
}

template <class T>
void dropRecord(std::optional<PropertyAnimation<T>>& slot) {
    if (!slot) return;
    auto group = slot->group;
    slot.reset();
    interrupt(group);
}

void forget(View* view) { std::erase(state().views, view); }

Presentation& presentationOf(View& view, std::unique_ptr<Presentation>& slot) {
    if (!slot) {
        slot = std::make_unique<Presentation>();
        state().views.push_back(&view);
    }
    return *slot;
}

std::unique_ptr<Presentation>& slotOf(View& v) { return Animator::slot(v); }

// Releases a presentation left with nothing in it.
void tidy(View& view) {
    auto& slot = slotOf(view);
    if (slot && slot->empty()) {
        slot.reset();
        forget(&view);
    }
}

template <class T>
void startRecord(View& view, std::optional<PropertyAnimation<T>> Presentation::*member, const T& from, const T& to,
                 const Animator::Timing& timing, const std::shared_ptr<AnimationGroup>& group) {
    auto& p = presentationOf(view, slotOf(view));
    auto& slot = p.*member;
    // A new animation of the property ends the one before.
    dropRecord(slot);
    PropertyAnimation<T> a;
    a.from = from;
    a.to = to;
    a.begin = loop().now() + timing.delay;
    a.duration = timing.duration;
    a.curve = timing.curve;
    a.group = group;
    slot = a;
    ++group->live;
}

void stopFramesWhenStill();

// A group that ends at the end of `timing` from now.
std::shared_ptr<AnimationGroup> newGroup(const Animator::Timing& timing, Animator::Completion completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    group->end = loop().now() + timing.delay + timing.duration;
    state().groups.push_back(group);
    std::weak_ptr<AnimationGroup> weak = group;
    group->timer = loop().schedule(timing.delay + timing.duration, [weak] {
        auto g = weak.lock();
        if (!g) return;
        g->timer = 0;
        // Its animations have come to their end: the views show the model.
        auto views = state().views;
        for (View* v : views) {
            auto& slot = slotOf(*v);
            if (!slot) continue;
            slot->forEachAnimation([&](auto& record) {
                if (record && record->group == g) record.reset();
            });
            tidy(*v);
        }
        stopFramesWhenStill();
        finishGroup(g, !g->interrupted, false);
    });
    return group;
}

// The latest moment anything is shown moving.
double latestEnd() {
    double end = -1;
    const auto& st = state();
    // A group moves nothing once it holds no running property (one that
    // changed nothing waits only to call its completion).
    for (const auto& g : st.groups)
        if (g->live > 0) end = std::max(end, g->end);
    for (View* v : st.views) {
        auto& p = slotOf(*v);
        if (!p) continue;
        end = std::max(end, p->shownUntil);
        for (const auto& ghost : p->ghosts) end = std::max(end, ghost.until);
    }
    return end;
}

// A property changed outside an animation: the animation of it ends.
void dropStale(View& view) {
    auto& p = slotOf(view);
    if (!p) return;
    if (p->center && !(p->center->to == view.center())) dropRecord(p->center);
    if (p->bounds && !(p->bounds->to == view.bounds())) dropRecord(p->bounds);
    if (p->transform && !(p->transform->to == view.transform())) dropRecord(p->transform);
    if (p->alpha && !(p->alpha->to == view.alpha)) dropRecord(p->alpha);
    if (p->background && !(p->background->to == view.backgroundColor)) dropRecord(p->background);
}

// Lets go of ghosts and kept-shown marks whose time is over, and of what
// stale animations were left.
void prune(double now) {
    // Ghosts let go are released after the walk: a ghost may be the last
    // owner of views that are on the list too.
    std::vector<ViewPtr> released;
    auto views = state().views;
    for (View* v : views) {
        auto& p = slotOf(*v);
        if (!p) continue;
        dropStale(*v);
        for (auto it = p->ghosts.begin(); it != p->ghosts.end();) {
            if (it->view && it->until > now + 1e-9) {
                ++it;
                continue;
            }
            released.push_back(std::move(it->view));
            it = p->ghosts.erase(it);
        }
        if (p->shownUntil >= 0 && p->shownUntil <= now + 1e-9) p->shownUntil = -1;
        tidy(*v);
    }
    released.clear();
}

// Nothing moves any more: the loop is asked for no more frames (the frame
// of the end is drawn after the timer that ended it, as after any work).
void stopFramesWhenStill() {
    auto& st = state();
    if (!st.frameAsked) return;
    prune(loop().now());
    if (latestEnd() > loop().now() + 1e-9) return;
    st.frameAsked = false;
    loop().removeFrameCallback(st.frame);
    loop().markScreenChanged();
}

// One frame: what ended is let go; frames go on while anything moves.
bool onFrame(double now) {
    prune(now);
    // Something moved since the last frame: the window draws.
    loop().markScreenChanged();
    if (latestEnd() > now + 1e-9) return true;
    state().frameAsked = false;
    return false;
}

void askFrames() {
    auto& st = state();
    if (st.frameAsked && loop().wantsFrames()) return;
    st.frameAsked = true;
    st.frame = loop().addFrameCallback(onFrame);
}

}  // namespace

void Animator::animate(const Timing& timing, const std::function<void()>& changes, Completion completion) {
    auto& st = state();
    std::unordered_map<View*, State::Before> before;
    if (changes) {
        before.reserve(1024);
        View::forEachView([&](View& v) {
            before.emplace(&v, State::Before{v.serial(), v.center(), v.bounds(), v.transform(), v.alpha,
                                             v.backgroundColor, v.presentedCenter(), v.presentedBounds(),
                                             v.presentedTransform(), v.presentedAlpha(),
                                             v.presentedBackgroundColor()});
        });
        st.levels.push_back(&before);
        changes();
        st.levels.pop_back();
    }
    auto group = newGroup(timing, std::move(completion));
    if (!changes) return;
    bool any = false;
    View::forEachView([&](View& v) {
        auto it = before.find(&v);
        if (it == before.end() || it->second.serial != v.serial()) return;  // made by the changes
        const State::Before& b = it->second;
        bool changed = false;
        if (!(v.center() == b.center)) {
            startRecord(v, &Presentation::center, b.shownCenter, v.center(), timing, group);
            changed = true;
        }
        if (!(v.bounds() == b.bounds)) {
            startRecord(v, &Presentation::bounds, b.shownBounds, v.bounds(), timing, group);
            changed = true;
        }
        if (!(v.transform() == b.transform)) {
            startRecord(v, &Presentation::transform, b.shownTransform, v.transform(), timing, group);
            changed = true;
        }
        if (v.alpha != b.alpha) {
            startRecord(v, &Presentation::alpha, b.shownAlpha, v.alpha, timing, group);
            changed = true;
        }
        if (!(v.backgroundColor == b.background)) {
            startRecord(v, &Presentation::background, b.shownBackground, v.backgroundColor, timing, group);
            changed = true;
        }
        if (!changed) return;
        any = true;
        // An animate() around this one takes these values as they now are.
        for (auto* outer : st.levels) {
            auto o = outer->find(&v);
            if (o == outer->end() || o->second.serial != v.serial()) continue;
            o->second.center = v.center();
            o->second.bounds = v.bounds();
            o->second.transform = v.transform();
            o->second.alpha = v.alpha;
            o->second.background = v.backgroundColor;
        }
    });
    if (any) askFrames();
}

namespace {

template <class T>
void animateOne(View& view, std::optional<PropertyAnimation<T>> Presentation::*member, const T& from, const T& to,
                const Animator::Timing& timing) {
    auto group = newGroup(timing, nullptr);
    startRecord(view, member, from, to, timing, group);
    askFrames();
}

}  // namespace

void Animator::animateCenter(View& view, Point from, const Timing& timing) {
    animateOne(view, &Presentation::center, from, view.center(), timing);
}

void Animator::animateAlpha(View& view, double from, const Timing& timing) {
    animateOne(view, &Presentation::alpha, from, view.alpha, timing);
}

void Animator::animateTransform(View& view, const AffineTransform& from, const Timing& timing) {
    animateOne(view, &Presentation::transform, from, view.transform(), timing);
}

void Animator::animateBackground(View& view, const Color& from, const Timing& timing) {
    animateOne(view, &Presentation::background, from, view.backgroundColor, timing);
}

void Animator::slide(View& view, Point from, Point to, const Timing& timing) {
    auto group = newGroup(timing, nullptr);
    startRecord(view, &Presentation::shift, from, to, timing, group);
    askFrames();
}

void Animator::fade(View& view, double from, double to, const Timing& timing) {
    auto group = newGroup(timing, nullptr);
    startRecord(view, &Presentation::fade, from, to, timing, group);
    askFrames();
}

void Animator::addGhost(View& host, const ViewPtr& ghost, const std::weak_ptr<View>& below, double until,
                        bool underAll) {
    if (!ghost || ghost.get() == &host || until <= loop().now()) return;
    auto& p = presentationOf(host, slot(host));
    std::erase_if(p.ghosts, [&](const Ghost& g) { return g.view == ghost; });
    p.ghosts.push_back(Ghost{ghost, below, until, underAll});
    askFrames();
}

void Animator::crossFadeSubviews(View& host, const std::vector<ViewPtr>& before, const Timing& timing) {
    const auto& now = host.subviews();
    const double until = loop().now() + timing.delay + timing.duration;
    for (const auto& old : before) {
        if (!old || old->superviewPointer() || std::find(now.begin(), now.end(), old) != now.end()) continue;
        fade(*old, 1, 0, timing);
        addGhost(host, old, {}, until);
    }
    for (const auto& added : now)
        if (added && std::find(before.begin(), before.end(), added) == before.end()) fade(*added, 0, 1, timing);
}

void Animator::keepShown(View& view, double until) {
    if (until <= loop().now()) return;
    auto& p = presentationOf(view, slot(view));
    p.shownUntil = std::max(p.shownUntil, until);
    askFrames();
}

ViewPtr Animator::pictureOf(View& view) {
    auto& st = state();
    if (!st.snapshotter || !view.isShownForDrawing()) return nullptr;
    auto picture = st.snapshotter(view);
    if (!picture) return nullptr;
    auto cover = std::make_shared<ImageView>(picture);
    cover->contentMode = ContentMode::ScaleToFill;
    cover->userInteractionEnabled = false;
    cover->setBounds(Rect(Point(), view.presentedBounds().size));
    cover->setCenter(view.presentedCenter());
    cover->setTransform(view.presentedTransform());
    return cover;
}

void Animator::fadeOutPicture(View& view, const Timing& timing, bool underAll) {
    View* host = view.superviewPointer();
    if (!host || !(timing.duration > 0)) return;
    auto cover = pictureOf(view);
    if (!cover) return;
    cover->alpha = 0;
    // Right over the view: under whatever lies over it.
    std::weak_ptr<View> below;
    const auto& siblings = host->subviews();
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == &view && i + 1 < siblings.size()) below = siblings[i + 1];
    animateAlpha(*cover, view.presentedAlpha(), timing);
    addGhost(*host, cover, below, loop().now() + timing.delay + timing.duration, underAll);
}

void Animator::setSnapshotter(Snapshotter snapshotter) { state().snapshotter = std::move(snapshotter); }

void Animator::beginTransition(double duration) {
    auto& st = state();
    st.transitionEnd = std::max(st.transitionEnd, loop().now() + std::max(0.0, duration));
}

bool Animator::transitionUnderWay() { return state().transitionEnd > loop().now() + 1e-9; }

double Animator::transitionRemaining() { return std::max(0.0, state().transitionEnd - loop().now()); }

std::size_t Animator::pendingCompletions() {
    std::size_t n = 0;
    for (const auto& g : state().groups)
        if (g->completion) ++n;
    return n;
}

bool Animator::isAnimating() { return latestEnd() > loop().now(); }

void Animator::viewRemoved(View& view) {
    auto& st = state();
    if (st.views.empty()) return;
    auto views = st.views;
    for (View* v : views) {
        if (!v->isDescendantOf(&view)) continue;
        auto& p = slot(*v);
        if (!p) continue;
        p->forEachAnimation([](auto& record) { dropRecord(record); });
        tidy(*v);
    }
}

void Animator::viewDestroyed(View* view) {
    if (auto& p = slot(*view)) p->forEachAnimation([](auto& record) { dropRecord(record); });
    forget(view);
}

void Animator::viewAdded(View& view) {
    auto& p = slot(view);
    if (!p) return;
    dropRecord(p->shift);
    dropRecord(p->fade);
    tidy(view);
}

void Animator::propertySet(View& view) {
    dropStale(view);
    tidy(view);
}

std::unique_ptr<Presentation>& Animator::slot(View& view) { return view.presentation_; }

namespace {

// The loop forgot its timers and frames: so does the animator (views show
// their model values; completions not yet run never will).
void resetState() {
    auto& st = state();
    auto views = std::move(st.views);
    st.views.clear();
    // Taken out of every view first: letting one go may let go of views
    // (its ghosts) that are on the list too.
    std::vector<std::unique_ptr<Presentation>> gone;
    for (View* v : views) gone.push_back(std::move(Animator::slot(*v)));
    for (auto& g : st.groups) {
        g->done = true;
        g->completion = nullptr;
    }
    st.groups.clear();
    st.frameAsked = false;
    st.transitionEnd = -1;
    gone.clear();
    st.views.clear();
}

}  // namespace

}  // namespace kit
