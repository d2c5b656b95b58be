#pragma once
// Assertions that screen tests share: frames to a hundredth of a point and
// rendered colours to a couple of levels.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

namespace screentests {

inline double screenW() { return kit::Screen::main().bounds().width(); }
inline double screenH() { return kit::Screen::main().bounds().height(); }

// Frames compared to a hundredth of a point (thirds of widths do not come out even).
inline ::testing::AssertionResult sameRect(const kit::Rect& actual, const kit::Rect& expected)
{
    auto near = [](double a, double b) { return std::fabs(a - b) < 0.01; };
    if (near(actual.x(), expected.x()) && near(actual.y(), expected.y()) && near(actual.width(), expected.width()) &&
        near(actual.height(), expected.height()))
        return ::testing::AssertionSuccess();
    auto str = [](const kit::Rect& r) {
        return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + ", " +
               std::to_string(r.height()) + ")";
    };
    return ::testing::AssertionFailure() << "frame " << str(actual) << ", expected " << str(expected);
}

inline ::testing::AssertionResult sameColor(const kit::Color& actual, std::uint32_t rgb)
{
    const kit::Color want = kit::Color::fromHex(rgb);
    auto near = [](double a, double b) { return std::fabs(a - b) < 2.5 / 255; };
    if (near(actual.r, want.r) && near(actual.g, want.g) && near(actual.b, want.b))
        return ::testing::AssertionSuccess();
    char text[64];
    std::snprintf(text, sizeof text, "colour #%02x%02x%02x, expected #%06x", int(std::lround(actual.r * 255)),
                  int(std::lround(actual.g * 255)), int(std::lround(actual.b * 255)), rgb);
    return ::testing::AssertionFailure() << text;
}

// The colour of the run of a label's text that covers character `index`
// (clear when none does).
inline kit::Color colourAt(const kit::Label& label, std::size_t index)
{
    for (const auto& run : label.displayText().runs(label.textStyle()))
        if (index >= run.charStart && index < run.charEnd)
            return run.color;
    return kit::Color::clear();
}

}  // namespace screentests
