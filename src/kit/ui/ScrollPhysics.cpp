#include "kit/ui/ScrollPhysics.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Animation.h"

namespace kit::scroll {

namespace {

// Samples kept at most (a finger sends a move every few milliseconds; the
// window needs far fewer).
constexpr std::size_t kMaxSamples = 64;
// A spring is followed this long at most before it counts as at rest.
constexpr double kLongestSpring = 10;
// The step of the search for a spring's resting time.
constexpr double kSpringStep = 0.001;
// Glides, springs and the glides after them: no motion has more parts.
constexpr int kMaxSegments = 8;

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

double sign(double v) { return v < 0 ? -1.0 : 1.0; }

// ln(rate per millisecond) per second: the glide's exponent.
double exponentFor(double rate) {
    if (!(rate > 0 && rate < 1)) rate = kNormalDecelerationRate;
    return 1000.0 * std::log(rate);
}

}  // namespace

// ---- finger velocity ---------------------------------------------------------

void VelocityTracker::add(double time, Point position) {
    if (!std::isfinite(time) || !std::isfinite(position.x) || !std::isfinite(position.y)) return;
    if (!samples_.empty()) time = std::max(time, samples_.back().time);
    samples_.push_back({time, position});
    // Older samples than the window are never read again.
    const double oldest = time - kVelocityWindow;
    auto firstKept = std::find_if(samples_.begin(), samples_.end(), [oldest](const Sample& s) { return s.time >= oldest; });
    samples_.erase(samples_.begin(), firstKept);
    if (samples_.size() > kMaxSamples) samples_.erase(samples_.begin(), samples_.end() - kMaxSamples);
}

Point VelocityTracker::velocity() const {
    // add() keeps only the samples within the window of the last one.
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    const Sample* first = &samples_.front();
    const double dt = last.time - first->time;
    if (dt < 1e-6) return {};
    auto axis = [dt](double from, double to) {
        return std::clamp(finiteOr((to - from) / dt, 0), -kMaxFlingSpeed, kMaxFlingSpeed);
    };
    return {axis(first->position.x, last.position.x), axis(first->position.y, last.position.y)};
}

// ---- rubber band and curves --------------------------------------------------

double rubberBand(double overshoot, double dimension) {
    if (!(dimension > 0) || !std::isfinite(overshoot)) return 0;
    const double x = std::fabs(overshoot);
    return sign(overshoot) * (1 - 1 / (x * kRubberBandCoefficient / dimension + 1)) * dimension;
}

double rubberBandInverse(double shown, double dimension) {
    if (!(dimension > 0) || !std::isfinite(shown)) return 0;
    // The band never shows the whole dimension; just short of it stands for
    // the farthest pull.
    const double s = std::min(std::fabs(shown), dimension * (1 - 1e-6));
    return sign(shown) * dimension / kRubberBandCoefficient * s / (dimension - s);
}

double easeInOut(double t) { return curveProgress(AnimationCurve::EaseInOut, t); }

double glideDistance(double v, double rate) {
    v = std::clamp(finiteOr(v, 0), -kMaxFlingSpeed, kMaxFlingSpeed);
    if (std::fabs(v) < kMinGlideSpeed) return 0;
    return sign(v) * (std::fabs(v) - kStopSpeed) / -exponentFor(rate);
}

// ---- one axis in motion --------------------------------------------------------

AxisMotion AxisMotion::release(double position, double velocity, double lo, double hi, bool bounces, double rate) {
    AxisMotion m;
    position = finiteOr(position, 0);
    velocity = std::clamp(finiteOr(velocity, 0), -kMaxFlingSpeed, kMaxFlingSpeed);
    lo = finiteOr(lo, 0);
    hi = std::max(lo, finiteOr(hi, lo));
    m.rest_ = position;
    const double k = exponentFor(rate);
    if (position < lo || position > hi) {
        m.addSpring(0, position, velocity, position < lo ? lo : hi, lo, hi, bounces, k, true, 0);
    } else if (std::fabs(velocity) >= kMinGlideSpeed) {
        m.addGlide(0, position, velocity, lo, hi, bounces, k, 0);
    }
    return m;
}

AxisMotion AxisMotion::settle(double position, double velocity, double target) {
    AxisMotion m;
    position = finiteOr(position, 0);
    target = finiteOr(target, position);
    velocity = finiteOr(velocity, 0);
    m.rest_ = target;
    const double away = position - target;
    if (std::fabs(away) < kRestDistance) return m;
    // Only speed towards the target counts, and no more than the spring
    // takes without passing it (ω·distance: a plain exponential approach).
    double toward = velocity * -sign(away) > 0 ? std::fabs(velocity) : 0;
    toward = std::min(toward, kSpringFrequency * std::fabs(away));
    m.addSpring(0, position, -sign(away) * toward, target, 0, 0, true, 0, false, 0);
    return m;
}

void AxisMotion::addGlide(double t, double p, double v, double lo, double hi, bool bounces, double k, int depth) {
    rest_ = p;
    if (depth >= kMaxSegments || std::fabs(v) < kMinGlideSpeed) return;
    const double stopAfter = std::log(kStopSpeed / std::fabs(v)) / k;
    const double stopAt = p + v / k * (std::exp(k * stopAfter) - 1);
    const bool crosses = v > 0 ? stopAt > hi : stopAt < lo;
    if (!crosses) {
        segments_.push_back({Kind::Glide, t, t + stopAfter, p, v, 0, k});
        rest_ = stopAt;
        return;
    }
    const double edge = v > 0 ? hi : lo;
    // p + v/k (e^{kτ} - 1) = edge.
    const double arg = std::clamp(1 + k * (edge - p) / v, 1e-12, 1.0);
    const double reachAfter = std::log(arg) / k;
    const double vEdge = v * std::exp(k * reachAfter);
    if (reachAfter > 0) segments_.push_back({Kind::Glide, t, t + reachAfter, p, v, 0, k});
    leaves_ = leaves_ || bounces;
    if (bounces) {
        addSpring(t + reachAfter, edge, vEdge, edge, lo, hi, bounces, k, true, depth + 1);
    } else {
        rest_ = edge;  // a hard stop at the end
    }
}

void AxisMotion::addSpring(double t, double p, double v, double target, double lo, double hi, bool bounces, double k,
                           bool edgeSpring, int depth) {
    rest_ = target;
    if (edgeSpring) leaves_ = true;
    const double w = kSpringFrequency;
    const double a = p - target;
    const double b = v + w * a;
    if (depth >= kMaxSegments) return;
    // Thrown back inside hard enough, the content passes the end and goes on
    // gliding inside instead of stopping there.
    if (edgeSpring && a * b < 0 && -a / b > 1e-9) {
        const double cross = -a / b;
        segments_.push_back({Kind::Spring, t, t + cross, p, v, target, 0});
        addGlide(t + cross, target, b * std::exp(-w * cross), lo, hi, bounces, k, depth + 1);
        return;
    }
    if (std::fabs(a) < kRestDistance && std::fabs(v) < kRestSpeed) return;
    Segment s{Kind::Spring, t, t, p, v, target, 0};
    // Past its turning point (if any) the spring only closes in; from there
    // the first instant near enough and slow enough is its rest.
    double tau = b != 0 && v / (w * b) > 0 ? v / (w * b) : 0;
    for (; tau < kLongestSpring; tau += kSpringStep) {
        double speed = 0;
        const double x = at({Kind::Spring, 0, kLongestSpring, p, v, target, 0}, tau, &speed) - target;
        if (std::fabs(x) < kRestDistance && std::fabs(speed) < kRestSpeed) break;
    }
    s.end = t + tau;
    segments_.push_back(s);
}

double AxisMotion::at(const Segment& s, double t, double* velocity) {
    const double tau = std::clamp(t - s.start, 0.0, s.end - s.start);
    if (s.kind == Kind::Glide) {
        const double e = std::exp(s.k * tau);
        if (velocity) *velocity = s.v0 * e;
        return s.p0 + s.v0 / s.k * (e - 1);
    }
    const double w = kSpringFrequency;
    const double a = s.p0 - s.target;
    const double b = s.v0 + w * a;
    const double e = std::exp(-w * tau);
    if (velocity) *velocity = (s.v0 - w * b * tau) * e;
    return s.target + (a + b * tau) * e;
}

double AxisMotion::position(double t) const {
    for (const auto& s : segments_)
        if (t < s.end) return at(s, t, nullptr);
    return rest_;
}

double AxisMotion::velocity(double t) const {
    for (const auto& s : segments_) {
        if (t < s.end) {
            double v = 0;
            at(s, t, &v);
            return v;
        }
    }
    return 0;
}

}  // namespace kit::scroll
