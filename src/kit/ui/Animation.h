#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Image.h"

namespace kit {

class View;
using ViewPtr = std::shared_ptr<View>;

// How an animation's progress follows its time: the platform's default
// ease-in-ease-out (a cubic Bézier through (0.42, 0) and (0.58, 1)), the
// halves of it, or linear.
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };
// Progress (0..1) at `t` (0..1, clamped) of the curve.
double curveProgress(AnimationCurve curve, double t);

// Values part of the way (t = 0: a, t = 1: b). A transform is taken apart
// into translation, rotation, scale and shear, which move on their own (a
// rotation turns the short way round), as the screen shows a turning view.
double interpolate(double a, double b, double t);
Point interpolate(Point a, Point b, double t);
Rect interpolate(const Rect& a, const Rect& b, double t);
Color interpolate(const Color& a, const Color& b, double t);
AffineTransform interpolate(const AffineTransform& a, const AffineTransform& b, double t);

struct AnimationGroup;

// One animated property of a view: shown moving from `from` to `to` (the
// model value it was given) along `curve`, from `begin` for `duration`
// seconds of the run loop's clock; before `begin` it shows `from`.
template <class T>
struct PropertyAnimation {
    T from{};
    T to{};
    double begin = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::shared_ptr<AnimationGroup> group;

    double end() const { return begin + duration; }
    // The value shown at `now`.
    T at(double now) const {
        if (!(duration > 0)) return now < begin ? from : to;
        const double t = (now - begin) / duration;
        if (t <= 0) return from;
        if (t >= 1) return to;
        return interpolate(from, to, curveProgress(curve, t));
    }
};

// A view taken out of its superview that the screen still shows there for
// a while (the screen a push covers, the one a pop or a dismissal takes
// away), drawn in the superview's order right under `below` (on top of
// everything when `below` has gone or is unset; under every subview with
// `underAll`). It takes no touches and is no subview: code and finders see
// the tree without it.
struct Ghost {
    ViewPtr view;
    std::weak_ptr<View> below;
    double until = 0;
    bool underAll = false;
};

// What a view shows besides its model values while something of it moves.
// Kept by the view, created on the first animation of it.
struct Presentation {
    std::optional<PropertyAnimation<Point>> center;
    std::optional<PropertyAnimation<Rect>> bounds;
    std::optional<PropertyAnimation<AffineTransform>> transform;
    std::optional<PropertyAnimation<double>> alpha;
    std::optional<PropertyAnimation<Color>> background;
    // Motion of the screen's own (transitions), not of a model value: the
    // view is shown moved by `shift` (in its superview's coordinates) and
    // with its alpha times `fade`; each ends by itself.
    std::optional<PropertyAnimation<Point>> shift;
    std::optional<PropertyAnimation<double>> fade;
    // Drawn as if shown until then, though hidden (a bar that slides away
    // with the screen it belongs to).
    double shownUntil = -1;
    std::vector<Ghost> ghosts;

    bool hasAnimations() const { return center || bounds || transform || alpha || background || shift || fade; }
    // Calls f on each property's animation slot, set or not.
    template <class F>
    void forEachAnimation(F&& f) {
        f(center);
        f(bounds);
        f(transform);
        f(alpha);
        f(background);
        f(shift);
        f(fade);
    }
    bool empty() const { return !hasAnimations() && ghosts.empty() && shownUntil < 0; }
};

// How long the kit's own transitions take.
struct TransitionTimes {
    static constexpr double kPush = 0.35;      // push and pop
    static constexpr double kPresent = 0.4;    // present and dismiss (slide up, down)
    static constexpr double kAlertIn = 0.25;   // an alert fades in, an action sheet rises
    static constexpr double kAlertOut = 0.2;
    static constexpr double kKeyboard = 0.25;  // the keyboard panel slides
    static constexpr double kDeselect = 0.3;   // a row's highlight fades
    static constexpr double kRowChange = 0.3;  // rows inserted or deleted
};

// The kit's animations, on the main run loop's clock (the manual clock of
// the tests stops them at any instant). Model values change at once, as
// code sets them; what the screen shows (View::presented...) moves from
// where it was shown to the model value. Frames are asked of the run loop
// (RunLoop::addFrameCallback) only while something moves.
class Animator {
public:
    struct Timing {
        double duration = 0.25;
        double delay = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
    };
    using Completion = std::function<void(bool finished)>;

    // Runs `changes`; every property of a view that they change (center,
    // bounds, frame, transform, alpha, background colour) is animated from
    // the value shown when the call was made to its new model value.
    // `completion` runs once: with true at the end (delay + duration from
    // now, also when nothing changed), with false as soon as every
    // animation it was waiting for has been ended early (another animation
    // of the same property, a change of it outside an animation, the view
    // taken out of its superview or destroyed).
    static void animate(const Timing& timing, const std::function<void()>& changes, Completion completion);

    // Single properties, for the kit's own transitions: `view`'s property
    // is shown moving from `from` to its present model value.
    static void animateCenter(View& view, Point from, const Timing& timing);
    static void animateAlpha(View& view, double from, const Timing& timing);
    static void animateTransform(View& view, const AffineTransform& from, const Timing& timing);
    static void animateBackground(View& view, const Color& from, const Timing& timing);
    // Transitions' own motion: `view` is shown moved by an offset going
    // from `from` to `to`, or with its alpha times a factor going from
    // `from` to `to`; once the time is over it shows as it is again. A view
    // put into another superview loses both.
    static void slide(View& view, Point from, Point to, const Timing& timing);
    static void fade(View& view, double from, double to, const Timing& timing);
    // `ghost`, just taken out of `host`, is still drawn there under `below`
    // until `until` (run loop time).
    static void addGhost(View& host, const ViewPtr& ghost, const std::weak_ptr<View>& below, double until,
                         bool underAll = false);
    // The subviews `host` has now and had in `before` cross-fade: those
    // that left fade out where they were (drawn as ghosts on top), those
    // that came fade in.
    static void crossFadeSubviews(View& host, const std::vector<ViewPtr>& before, const Timing& timing);
    // `view` is drawn until `until` even while it is hidden.
    static void keepShown(View& view, double until);
    // A picture of `view` as it is shown now, laid over it (under every
    // subview of its superview with `underAll`) and fading out over
    // `timing` (a cross-dissolve to what it shows next). Nothing when no
    // picture can be taken (no renderer installed) or the view has no
    // superview.
    static void fadeOutPicture(View& view, const Timing& timing, bool underAll = false);
    // A picture of `view` as it is shown now, placed where it is in its
    // superview and taking no touches (null when none can be taken).
    static ViewPtr pictureOf(View& view);

    // The picture taker of fadeOutPicture: the render layer installs one.
    // It draws `view` and its subviews in its bounds as shown now.
    using Snapshotter = std::function<std::shared_ptr<const Image>(View& view)>;
    static void setSnapshotter(Snapshotter snapshotter);

    // Controller transitions (push, pop, present, dismiss): while one is
    // under way a window takes no new touch.
    static void beginTransition(double duration);
    static bool transitionUnderWay();
    // Seconds until the last transition under way ends (0 when none).
    static double transitionRemaining();

    // Completions still to come (tests).
    static std::size_t pendingCompletions();
    // Whether anything is shown moving or about to (animations, ghosts).
    static bool isAnimating();

    // ---- for View -----------------------------------------------------
    // The view lost its superview or goes away: its animations (and those
    // of its subviews) end early.
    static void viewRemoved(View& view);
    static void viewDestroyed(View* view);
    static void viewAdded(View& view);
    // An animated property changed outside an animation: its animation ends.
    static void propertySet(View& view);
    // The view's presentation (the animator's own; View keeps it).
    static std::unique_ptr<Presentation>& slot(View& view);
};

}  // namespace kit
