// The scroll model without views: the finger's velocity, the glide, the
// rubber band, the spring and the ease curve.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/ui/ScrollPhysics.h"

using namespace kit;
using namespace kit::scroll;

namespace {

// The largest and smallest position a motion takes, sampled every frame.
struct Span {
    double lo, hi;
};
Span span(const AxisMotion& m) {
    Span s{m.position(0), m.position(0)};
    for (double t = 0; t <= m.duration() + 0.1; t += 1.0 / 240) {
        s.lo = std::min(s.lo, m.position(t));
        s.hi = std::max(s.hi, m.position(t));
    }
    return s;
}

}  // namespace

TEST(VelocityTrackerTest, ReadsTheLastHundredMillisecondsOfTheFinger) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> moves;  // time, y
        double expected;
    };
    const Case cases[] = {
        // Steady at 1000 pt/s for 0.2 s: the window sees the same speed.
        {"steady", {{0, 0}, {0.05, 50}, {0.1, 100}, {0.15, 150}, {0.2, 200}}, 1000},
        // Slow at first, fast at the end: only the end counts.
        {"speeding up", {{0, 0}, {0.2, 10}, {0.25, 60}, {0.3, 160}}, 1500},
        // Every move at one instant (a synthesized drag): no measurable speed.
        {"one instant", {{1, 0}, {1, 100}, {1, 300}}, 0},
        // Held still for longer than the window before the last sample.
        {"paused", {{0, 0}, {0.05, 100}, {0.3, 100}}, 0},
        {"single sample", {{0, 10}}, 0},
        // Two samples a hair apart would throw the content away: capped.
        {"capped", {{0, 0}, {0.0005, 100}}, kMaxFlingSpeed},
        {"capped back", {{0, 100}, {0.0005, 0}}, -kMaxFlingSpeed},
        // A sample dated before the last one counts at the last one's time.
        {"time going back", {{1, 0}, {0.5, 100}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelocityTracker tracker;
        for (auto [t, y] : c.moves) tracker.add(t, Point(3, y));
        EXPECT_NEAR(tracker.velocity().y, c.expected, 1e-6);
        EXPECT_EQ(tracker.velocity().x, 0);
    }
    VelocityTracker tracker;
    tracker.add(0, Point(0, 0));
    tracker.add(std::numeric_limits<double>::quiet_NaN(), Point(500, 500));
    tracker.add(0.1, Point(std::numeric_limits<double>::infinity(), 0));
    EXPECT_EQ(tracker.sampleCount(), 1u);  // the broken samples were left out
    for (int i = 0; i < 10000; ++i) tracker.add(i * 0.001, Point(i, 0));
    EXPECT_LE(tracker.sampleCount(), 101u);  // only the window is kept
    EXPECT_NEAR(tracker.velocity().x, 1000, 1e-6);
}

TEST(RubberBandTest, ResistsMoreTheFurtherTheFingerGoesAndInvertsExactly) {
    const double d = 600;
    double lastRatio = 1;
    for (double finger : {1.0, 50.0, 100.0, 200.0, 400.0, 1000.0, 5000.0, 1e6}) {
        SCOPED_TRACE(finger);
        const double shown = rubberBand(finger, d);
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, finger);
        EXPECT_LT(shown, d);
        EXPECT_LT(shown / finger, lastRatio);  // each further point moves the content less
        lastRatio = shown / finger;
        EXPECT_DOUBLE_EQ(rubberBand(-finger, d), -shown);
        if (finger < 1e5) {
            EXPECT_NEAR(rubberBandInverse(shown, d), finger, finger * 1e-9);
        }
    }
    // Near the start the content follows the finger at about 0.55 of its pace.
    EXPECT_NEAR(rubberBand(1, d), 0.55, 0.01);
    EXPECT_NEAR(rubberBand(100, d), 50.4, 0.1);
    EXPECT_EQ(rubberBand(0, d), 0);
    EXPECT_EQ(rubberBand(100, 0), 0);  // a view of no size has no band
    EXPECT_TRUE(std::isfinite(rubberBandInverse(d, d)));
}

TEST(EaseCurveTest, EasesInAndOutSymmetrically) {
    EXPECT_EQ(easeInOut(0), 0);
    EXPECT_EQ(easeInOut(1), 1);
    EXPECT_EQ(easeInOut(-1), 0);
    EXPECT_EQ(easeInOut(2), 1);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-6);
    // Slow at both ends, faster than linear in the middle.
    EXPECT_LT(easeInOut(0.1), 0.05);
    EXPECT_GT(easeInOut(0.9), 0.95);
    EXPECT_GT(easeInOut(0.6) - easeInOut(0.4), 0.2 * 1.4);
    double last = 0;
    for (double t = 0.01; t <= 1; t += 0.01) {
        EXPECT_NEAR(easeInOut(t) + easeInOut(1 - t), 1, 1e-6);
        EXPECT_GE(easeInOut(t), last);
        last = easeInOut(t);
    }
    // Known points of this curve.
    EXPECT_NEAR(easeInOut(0.25), 0.1292, 1e-3);
    EXPECT_NEAR(easeInOut(0.75), 0.8708, 1e-3);
}

TEST(AxisMotionTest, AFlickGlidesAndDeceleratesAtTheNormalRate) {
    // Content from 0 to 10000, released at 5000.
    for (double v : {50.0, 500.0, 1000.0, -1500.0, 3000.0, 8000.0}) {
        SCOPED_TRACE(v);
        const auto m = AxisMotion::release(5000, v, 0, 10000, true);
        const double distance = (std::fabs(v) - kStopSpeed) / (-1000 * std::log(0.998)) * (v < 0 ? -1 : 1);
        EXPECT_NEAR(glideDistance(v), distance, 1e-9);
        EXPECT_NEAR(m.restingPosition(), 5000 + distance, 1e-6);
        EXPECT_NEAR(m.position(m.duration()), m.restingPosition(), 1e-6);
        EXPECT_FALSE(m.leavesBounds());
        EXPECT_NEAR(m.velocity(0), v, 1e-9);
        // 0.998 of the speed is left after each millisecond.
        EXPECT_NEAR(m.velocity(0.101) / m.velocity(0.1), 0.998, 1e-9);
        // Half the glide is done long before half the time.
        EXPECT_GT(std::fabs(m.position(m.duration() / 4) - 5000), std::fabs(distance) / 2);
        EXPECT_LT(std::fabs(m.velocity(m.duration() - 1e-6)), kStopSpeed + 1e-3);
    }
    // Too slow to glide, or no speed at all (NaN from a broken source).
    EXPECT_EQ(AxisMotion::release(100, kMinGlideSpeed / 2, 0, 1000, true).duration(), 0);
    EXPECT_EQ(AxisMotion::release(100, std::nan(""), 0, 1000, true).duration(), 0);
    EXPECT_EQ(AxisMotion::release(100, std::nan(""), 0, 1000, true).restingPosition(), 100);
    // A faster release than the cap glides as far as the cap.
    EXPECT_NEAR(AxisMotion::release(0, 1e9, 0, 1e6, true).restingPosition(), glideDistance(kMaxFlingSpeed), 1e-6);
}

TEST(AxisMotionTest, AGlideBouncesAtTheEndOrStopsThereWithoutBounce) {
    struct Case {
        double from, v;
        double end;  // the end it reaches
    };
    const Case cases[] = {{900, 1500, 1000}, {100, -2000, 0}, {1000, 600, 1000}, {0, -8000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const auto bouncing = AxisMotion::release(c.from, c.v, 0, 1000, true);
        EXPECT_TRUE(bouncing.leavesBounds());
        EXPECT_EQ(bouncing.restingPosition(), c.end);
        const Span s = span(bouncing);
        const double past = c.v > 0 ? s.hi - 1000 : -s.lo;
        EXPECT_GT(past, 5);     // it went past the end...
        EXPECT_LT(past, 200);   // ...but not far
        // The bounce comes back within about half a second of reaching the end.
        double reached = 0;
        while (reached < bouncing.duration() && (c.v > 0 ? bouncing.position(reached) < 1000 : bouncing.position(reached) > 0))
            reached += 0.001;
        EXPECT_LT(bouncing.duration() - reached, 0.6);
        EXPECT_GT(bouncing.duration() - reached, 0.2);

        const auto hard = AxisMotion::release(c.from, c.v, 0, 1000, false);
        EXPECT_FALSE(hard.leavesBounds());
        EXPECT_EQ(hard.restingPosition(), c.end);
        EXPECT_GE(span(hard).lo, 0);
        EXPECT_LE(span(hard).hi, 1000);
    }
}

TEST(AxisMotionTest, ReleasedPastAnEndItSpringsBackInAboutHalfASecond) {
    for (double past : {10.0, 20.0, 60.0, 100.0, 250.0}) {
        SCOPED_TRACE(past);
        const auto m = AxisMotion::release(-past, 0, 0, 500, true);
        EXPECT_EQ(m.restingPosition(), 0);
        EXPECT_GE(m.duration(), past >= 20 ? 0.3 : 0.2);
        EXPECT_LE(m.duration(), 0.55);
        // Critically damped: back without passing the end.
        EXPECT_LE(span(m).hi, 0);
        EXPECT_GT(m.position(0.05), -past);
        EXPECT_GT(m.position(0.15), m.position(0.05));
    }
    // The far end too, and with a little speed either way.
    EXPECT_EQ(AxisMotion::release(560, 0, 0, 500, true).restingPosition(), 500);
    EXPECT_EQ(AxisMotion::release(560, 300, 0, 500, true).restingPosition(), 500);
    EXPECT_EQ(AxisMotion::release(560, -200, 0, 500, true).restingPosition(), 500);
    // Thrown back in hard, the content passes the end and glides on inside.
    const auto thrown = AxisMotion::release(-40, 3000, 0, 5000, true);
    EXPECT_GT(thrown.restingPosition(), 100);
    EXPECT_LT(thrown.restingPosition(), 5000);
    EXPECT_LT(thrown.restingPosition(), glideDistance(3000));
}

TEST(AxisMotionTest, SettlingOnATargetNeverPassesIt) {
    struct Case {
        double from, v, target;
    };
    // A page of 375: dragged part of the way and let go, with and without speed,
    // even with speed the wrong way or far more than needed.
    const Case cases[] = {{200, 0, 375},   {200, 2000, 375}, {200, -500, 375}, {500, -8000, 375},
                          {10, 0, 0},      {374.9, 0, 375},  {0, 900, 375}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto m = AxisMotion::settle(c.from, c.v, c.target);
        EXPECT_EQ(m.restingPosition(), c.target);
        const Span s = span(m);
        EXPECT_GE(s.lo, std::min(c.from, c.target) - 1e-9);
        EXPECT_LE(s.hi, std::max(c.from, c.target) + 1e-9);
        EXPECT_LE(m.duration(), 0.6);
    }
    // Speed towards the page brings it there sooner.
    EXPECT_LT(AxisMotion::settle(200, 1500, 375).duration(), AxisMotion::settle(200, 0, 375).duration());
}
