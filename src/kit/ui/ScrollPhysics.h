#pragma once
#include <cstddef>
#include <vector>

#include "kit/ui/Geometry.h"

// The motion of scrolled content, apart from any view: how fast the finger
// went, how far a flick glides, how hard the content pulls back past an end
// and how it springs home. Times are in seconds, distances in points,
// velocities in points per second. Every function is pure; a motion is
// worked out once and then read at any instant, so a caller on a frame
// clock (or a test stopping the clock anywhere) gets the same answer.
namespace kit::scroll {

// A gliding offset keeps this share of its speed per millisecond (the
// phone's normal rate; the fast one stops sooner).
constexpr double kNormalDecelerationRate = 0.998;
constexpr double kFastDecelerationRate = 0.99;
// The finger's speed is read over its last moves within this span.
constexpr double kVelocityWindow = 0.1;
// No flick is faster than this (a jump between two close samples would
// otherwise throw the content away).
constexpr double kMaxFlingSpeed = 8000;
// A glide ends once it is slower than this.
constexpr double kStopSpeed = 2;
// A release slower than this does not glide at all.
constexpr double kMinGlideSpeed = 20;
// The spring that pulls content back to an end or onto a page: critically
// damped with this natural frequency (per second), so a pull of 20-100
// points comes to rest in about 0.35-0.45 s.
constexpr double kSpringFrequency = 18;
// A spring has come to rest within this distance of its target...
constexpr double kRestDistance = 0.25;
// ...and slower than this.
constexpr double kRestSpeed = 5;
// The rubber band: how far the content moves for the finger's travel past
// an end, relative to the view's size along that axis.
constexpr double kRubberBandCoefficient = 0.55;
// Animated offsets (setContentOffset, scrollRectToVisible) take this long.
constexpr double kOffsetAnimationDuration = 0.3;

// The finger's recent positions; its velocity as it was at the last one.
class VelocityTracker {
public:
    void reset() { samples_.clear(); }
    // A finger position at `time`. A time before the last sample's counts
    // as the last sample's (clocks of two sources may disagree slightly).
    void add(double time, Point position);
    // Change of position per second over the samples within
    // kVelocityWindow of the last one, each axis capped at kMaxFlingSpeed.
    // Zero when they all came at one instant (no measurable speed) or there
    // are fewer than two.
    Point velocity() const;
    std::size_t sampleCount() const { return samples_.size(); }

private:
    struct Sample {
        double time;
        Point position;
    };
    std::vector<Sample> samples_;
};

// Where the content shows for a finger `overshoot` points past an end of
// a view `dimension` points long (signed: the result has its sign). The
// further the finger goes, the less the content follows; it never reaches
// `dimension`.
double rubberBand(double overshoot, double dimension);
// The finger overshoot that shows the content `shown` points past the end
// (the inverse of rubberBand).
double rubberBandInverse(double shown, double dimension);

// The platform's default ease-in-ease-out timing curve (the cubic Bezier
// through (0.42, 0) and (0.58, 1)): progress for `t` in [0, 1], clamped
// outside it.
double easeInOut(double t);

// Decelerating with `rate` (per millisecond), a glide of initial speed `v`
// goes this far before it stops (signed like `v`).
double glideDistance(double v, double rate = kNormalDecelerationRate);

// One axis of content moving by itself after the finger lifted: a glide
// that decelerates, stops at an end (with a bounce when the view bounces)
// and springs back from past an end. Times are since the motion began.
class AxisMotion {
public:
    // At rest at 0.
    AxisMotion() = default;

    // The finger lifted at `position` with `velocity`. The content may
    // rest between `lo` and `hi` (lo <= hi); from past an end it springs
    // back, and a glide that reaches an end bounces there (or stops at it
    // without `bounces`). A velocity of NaN or infinity counts as none.
    static AxisMotion release(double position, double velocity, double lo, double hi, bool bounces,
                              double rate = kNormalDecelerationRate);
    // Goes from `position` to `target` on the spring, starting with the
    // part of `velocity` that points at the target (no more than the spring
    // can take without passing it): the content never leaves the span
    // between the two. Paging views settle on their page this way.
    static AxisMotion settle(double position, double velocity, double target);

    double position(double t) const;
    double velocity(double t) const;
    // When it comes to rest (0 when it does not move).
    double duration() const { return segments_.empty() ? 0 : segments_.back().end; }
    bool finished(double t) const { return t >= duration(); }
    double restingPosition() const { return rest_; }
    // Whether it passes an end on its way (a bounce, or a spring back).
    bool leavesBounds() const { return leaves_; }

private:
    enum class Kind { Glide, Spring };
    struct Segment {
        Kind kind;
        double start, end;       // times
        double p0, v0;           // position and velocity at `start`
        double target = 0;       // the spring's rest
        double k = 0;            // glide: ln(rate per ms) * 1000
    };
    static double at(const Segment& s, double t, double* velocity);
    void addGlide(double t, double p, double v, double lo, double hi, bool bounces, double k, int depth);
    void addSpring(double t, double p, double v, double target, double lo, double hi, bool bounces, double k,
                   bool mayCross, int depth);

    std::vector<Segment> segments_;
    double rest_ = 0;
    bool leaves_ = false;
};

}  // namespace kit::scroll
