#pragma once
// A screen's animation looked at as a user sees it, on the manual clock:
// what the screen shows of each moving property at the start, in the middle
// and at the end, the model value (which code reads) at once, and the effect
// of the animation's completion, seen at the end and not before.
//
//   expectPlays(ui, {"red line", [&] { ui.tap("热门推荐"); }, 0.25,
//                    {{"x", [&] { return line->presentedFrame().x(); },
//                           [&] { return line->frame().x(); }, 0, W / 3}}});
//
// A duration of 0 stands for a change the screen shows at once: every
// property shows its end value right after the action, and no transition of
// a screen is under way.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/ui/Animation.h"
#include "kit/ui/View.h"
#include "support/ScreenDriver.h"

namespace screentests {

struct MotionProbe {
    std::string what;
    std::function<double()> shown;  // as the screen shows it now
    std::function<double()> model;  // the model value
    double from = 0, to = 0;
};

struct Motion {
    std::string name;
    std::function<void()> start;  // what the user does
    double duration = 0;
    std::vector<MotionProbe> probes;
    std::function<bool()> done;  // the completion's effect; null when it has none
    std::string shot;            // with VEXO_KEEP_SHOTS: pictures <shot>-start, -middle, -end
};

// Angle of a view's rotation as the screen shows it, and its model value.
inline double shownAngle(const kit::View& v)
{
    const kit::AffineTransform t = v.presentedTransform();
    return std::atan2(t.b, t.a);
}
inline double modelAngle(const kit::View& v) { return std::atan2(v.transform().b, v.transform().a); }

inline void expectPlays(ScreenDriver& ui, const Motion& m)
{
    SCOPED_TRACE(m.name);
    m.start();
    if (::testing::Test::HasFatalFailure())
        return;
    auto keep = [&](const char* when) {
        if (!m.shot.empty() && std::getenv("VEXO_KEEP_SHOTS"))
            ui.keepShot(m.shot + "-" + when);
    };
    auto each = [&](const char* when, auto&& check) {
        for (const auto& p : m.probes) {
            SCOPED_TRACE(p.what + ", " + when);
            check(p, 1e-3 * std::max(1.0, std::fabs(p.to - p.from)));
        }
    };
    each("at once", [](const MotionProbe& p, double tol) { EXPECT_NEAR(p.model(), p.to, tol) << "the model value"; });
    if (m.duration <= 0) {
        each("at once", [](const MotionProbe& p, double tol) { EXPECT_NEAR(p.shown(), p.to, tol) << "shown"; });
        EXPECT_FALSE(kit::Animator::transitionUnderWay()) << "a screen is still moving";
        keep("at-once");
        if (m.done) {
            EXPECT_TRUE(m.done());
        }
        return;
    }
    each("at the start", [](const MotionProbe& p, double tol) { EXPECT_NEAR(p.shown(), p.from, tol); });
    keep("start");
    if (m.done) {
        EXPECT_FALSE(m.done()) << "completed at the start";
    }
    ui.advance(m.duration / 2);
    // The ease-in-ease-out curve is half way at half the time.
    each("in the middle", [](const MotionProbe& p, double tol) { EXPECT_NEAR(p.shown(), (p.from + p.to) / 2, tol); });
    keep("middle");
    if (m.done) {
        EXPECT_FALSE(m.done()) << "completed in the middle";
    }
    ui.advance(m.duration / 2 - 0.01);
    if (m.done) {
        EXPECT_FALSE(m.done()) << "completed before the end";
    }
    ui.advance(0.02);
    each("at the end", [](const MotionProbe& p, double tol) {
        EXPECT_NEAR(p.shown(), p.to, tol);
        EXPECT_NEAR(p.model(), p.to, tol) << "the model value";
    });
    if (m.done) {
        EXPECT_TRUE(m.done()) << "not completed at the end";
    }
    keep("end");
}

}  // namespace screentests
