// What a window's frame draws again and sends, in the small cases a whole
// scene hides: a colour that alone changes, the number of boxes sent, a
// single pixel in a scaled window, and antialiased edges of something that
// moves by fractions of a pixel. After each frame the window equals a
// whole repaint, pixel for pixel.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Bitmap.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/FrameCompare.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ShapeView.h"
#include "kit/ui/Window.h"

using namespace kit;
using kittest::compare;
using kittest::Difference;
using kittest::scaledWhole;

namespace {

class FrameRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::freshWindowWorld();
        root = make<Window>(Rect(0, 0, 375, 667));
        root->backgroundColor = Color::white();
        root->makeKeyAndVisible();
    }
    void TearDown() override {
        Screen::main().reset();
        RunLoop::main().reset();
    }

    // Runs `change` as the run loop's work and lets the window show it:
    // one frame more, equal to a whole repaint (and, scaled, the window's
    // pixels equal to the whole repaint scaled at once).
    void frameAfter(SdlWindow& window, const std::function<void()>& change) {
        RunLoop::main().post(change);
        const auto before = window.framesPresented();
        window.step(0);
        ASSERT_EQ(window.framesPresented(), before + 1) << "no frame for the change";
        expectWhole(window);
    }
    void expectWhole(SdlWindow& window) {
        const Surface whole = Painter::render(*root, 2.0);
        const Difference d = compare(window.frame(), whole);
        EXPECT_EQ(d.count, 0) << "frame: first at (" << d.x << ", " << d.y << ") " << std::hex << d.was << " for "
                              << d.is;
        if (window.drawsIntoWindow()) return;
        const Surface& shown = window.windowPixels();
        ASSERT_TRUE(shown.valid());
        const Difference s =
            compare(shown, scaledWhole(whole, shown.width(), shown.height(), window.framePixelsPerWindowPixel()));
        EXPECT_EQ(s.count, 0) << "window: first at (" << s.x << ", " << s.y << ") " << std::hex << s.was << " for "
                              << s.is;
    }

    std::shared_ptr<Window> root;
};

// A text drawn in another colour, and nothing else changed: the window's
// next frame shows the new colour, for a plain text's colour and for the
// colour of a range of an attributed one.
TEST_F(FrameRegionTest, ALabelWhoseColourAloneChangesShowsItInTheNextFrame) {
    auto plain = make<Label>(Rect(20, 100, 300, 40));
    plain->font = Font::bold(28);
    plain->setText("余额 120");
    root->addSubview(plain);
    auto ranged = make<Label>(Rect(20, 200, 300, 40));
    ranged->font = Font::bold(28);
    AttributedString text("首充低至3折");
    text.addColor(4, 2, Color::fromHex(0x333333));
    ranged->setAttributedText(text);
    root->addSubview(ranged);

    for (const double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale == 1.0 ? "full size" : "scaled");
        plain->textColor = Color::black();
        ranged->setAttributedText(text);
        SdlWindow window(*root, scale);
        if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
        window.step(0);

        frameAfter(window, [&] { plain->textColor = Color::fromHex(0xff3b30); });
        EXPECT_EQ(window.frame().pixelAtPoint(21, 120) & 0xffffff, 0xffffffu);
        bool red = false;
        for (double x = 20; x < 120 && !red; x += 0.5)
            red = (window.frame().pixelAtPoint(x, 120) & 0xffffff) == 0xff3b30u;
        EXPECT_TRUE(red) << "the text's strokes in the new colour";

        AttributedString recoloured("首充低至3折");
        recoloured.addColor(4, 2, Color::fromHex(0xff7a00));
        frameAfter(window, [&] { ranged->setAttributedText(recoloured); });
        frameAfter(window, [&] { plain->textColor = Color::fromHex(0x007aff); });
    }
}

// Scattered changes make a box each; up to 16 are drawn and sent as they
// are, from 17 on one box around them all is (a clip and a transfer for
// each costs more past a few).
TEST_F(FrameRegionTest, SixteenChangedBoxesAreSentAsTheyAreSeventeenAsOneAroundThem) {
    // Squares of 10 points on one row, 12 apart: a square fills pixels
    // 20 + 44k to 40 + 44k, and its change is that box and one pixel round it.
    std::vector<ViewPtr> squares;
    for (int k = 0; k < 17; ++k) {
        auto square = make<View>(Rect(10 + 22 * k, 100, 10, 10));
        square->backgroundColor = Color::fromHex(0x2255aa);
        root->addSubview(square);
        squares.push_back(square);
    }
    auto boxOf = [](int k) { return PixelBox{19 + 44 * k, 199, 41 + 44 * k, 221}; };

    SdlWindow window(*root, 1.0);
    if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
    window.step(0);
    ASSERT_TRUE(window.drawsIntoWindow());
    std::uint32_t colour = 0xff9500;
    for (const int changed : {16, 17, 15}) {
        SCOPED_TRACE(std::to_string(changed) + " squares changed");
        frameAfter(window, [&] {
            for (int k = 0; k < changed; ++k) squares[k]->backgroundColor = Color::fromHex(colour);
        });
        colour ^= 0x00ff00;
        std::vector<PixelBox> expected;
        if (changed <= 16)
            for (int k = 0; k < changed; ++k) expected.push_back(boxOf(k));
        else
            expected.push_back(boxOf(0).united(boxOf(changed - 1)));
        EXPECT_EQ(window.lastDrawn().boxes(), expected);
        EXPECT_EQ(window.lastSent().boxes(), expected);
    }
}

// Scaled, a window pixel is filtered from the frame pixels around where it
// samples: one changed frame pixel, wherever it lies (at the window's edges
// too), leaves the window's pixels what a whole repaint scaled at once
// gives, on a background where any pixel drawn from the wrong place shows.
TEST_F(FrameRegionTest, OnePixelChangedInAScaledWindowLeavesNoSeam) {
    Bitmap noise;
    noise.width = 750;
    noise.height = 1334;
    noise.argb.resize(static_cast<std::size_t>(noise.width) * noise.height);
    std::uint32_t seed = 12345;
    for (std::uint32_t& p : noise.argb) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xff000000u | (seed >> 8);
    }
    auto background = make<ImageView>(Rect(0, 0, 375, 667));
    background->setImage(Image::fromBitmap(std::move(noise), 2.0));
    root->addSubview(background);
    auto dot = make<View>(Rect(10, 10, 0.5, 0.5));  // one frame pixel
    dot->backgroundColor = Color::black();
    root->addSubview(dot);

    // The corners, the middle of each edge and a few places inside.
    const Point places[] = {{0, 0},     {374.5, 0},    {0, 666.5},   {374.5, 666.5}, {187, 0},
                            {0, 333.5}, {374.5, 333},  {187.5, 666.5}, {100.5, 200}, {255, 401.5}};
    for (const double scale : {0.7, 0.61, 0.45, 0.3}) {
        SCOPED_TRACE("window at " + std::to_string(scale));
        SdlWindow window(*root, scale);
        if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
        ASSERT_FALSE(window.drawsIntoWindow());
        window.step(0);
        std::uint32_t colour = 0xffffff;
        for (const Point& at : places) {
            SCOPED_TRACE("at " + std::to_string(at.x) + ", " + std::to_string(at.y));
            frameAfter(window, [&] { dot->setFrame(Rect(at.x, at.y, 0.5, 0.5)); });
            frameAfter(window, [&] { dot->backgroundColor = Color::fromHex(colour ^= 0xff00ff); });
            // A small part of the window was sent, not all of it.
            EXPECT_LT(window.lastSent().area(), 64) << "sent " << window.lastSent().area() << " pixels";
        }
    }
}

// A filled shape at a fractional position covers part of the pixels at its
// edges; moved by fractions of a pixel, again and again, it leaves none of
// those partly covered pixels behind: a view's fill, a rounded one, a path,
// a fill cut by the bounds of a view that clips.
TEST_F(FrameRegionTest, AFilledShapeAtAFractionalPositionMovesWithoutLeavingAnEdge) {
    auto fill = make<View>(Rect(30.3, 100.7, 50.45, 30.15));
    fill->backgroundColor = Color::fromHex(0x2255aa);
    root->addSubview(fill);
    auto rounded = make<View>(Rect(30.15, 250.35, 60.3, 40.7));
    rounded->backgroundColor = Color::fromHex(0x22c55e);
    rounded->cornerRadius = 9.3;
    root->addSubview(rounded);
    auto shape = make<ShapeView>(Rect(30.45, 400.2, 60, 60));
    shape->path = Path().moveTo(Point(0.3, 0.6)).lineTo(Point(55.7, 20.25)).lineTo(Point(10.1, 50.85)).close();
    shape->fillColor = Color::fromHex(0xef4444);
    shape->strokeColor = std::nullopt;
    root->addSubview(shape);
    // A view that clips what it holds: its edges are the clip's.
    auto clipping = make<View>(Rect(200.35, 320.55, 40.3, 30.65));
    clipping->setClipsToBounds(true);
    auto held = make<View>(Rect(-10, -10, 80, 60));
    held->backgroundColor = Color::fromHex(0x7c3aed);
    clipping->addSubview(held);
    root->addSubview(clipping);
    const std::vector<ViewPtr> moving = {fill, rounded, shape, clipping};

    for (const double scale : {1.0, 0.7}) {
        SCOPED_TRACE(scale == 1.0 ? "full size" : "scaled");
        SdlWindow window(*root, scale);
        if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
        window.step(0);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE("move " + std::to_string(i));
            // Right and down by a third of a pixel, or back left and up by
            // less than one: every edge lands on new fractions.
            const double dx = i % 3 == 2 ? -0.41 : 0.17, dy = i % 4 == 3 ? -0.29 : 0.13;
            frameAfter(window, [&] {
                for (const ViewPtr& v : moving) v->setFrame(v->frame().offset(dx, dy));
            });
            if (HasFailure()) return;
        }
    }
}

// In the small display mode, at full size and shrunk on the desktop: a card
// glides by fractions of a point while a count beside it, in the same rows,
// changes every frame. Each frame equals a whole repaint: the card's partly
// covered edge pixels come out as a whole repaint draws them, though the
// changed boxes lie side by side (drawn through one clip of several boxes,
// such an edge pixel came out one level off: 0xffb5c6e3 for 0xffb4c5e2).
TEST_F(FrameRegionTest, AGlidingCardBesideACountInTheSmallModeLeavesNoEdge) {
    Screen::main().setMode(Size{640, 960});
    root = make<Window>(Screen::main().bounds());
    root->backgroundColor = Color::white();
    auto card = make<View>(Rect(20.3, 200.7, 120.45, 60.15));
    card->backgroundColor = Color::fromHex(0x2255aa);
    root->addSubview(card);
    auto count = make<Label>(Rect(180, 210, 120, 30));
    count->font = Font::bold(20);
    root->addSubview(count);
    root->makeKeyAndVisible();

    for (const double scale : {1.0, 0.7}) {
        SCOPED_TRACE(scale == 1.0 ? "full size" : "scaled");
        SdlWindow window(*root, scale);
        if (!window.isOpen()) GTEST_SKIP() << "no SDL video: " << window.error();
        ASSERT_EQ(window.frame().width(), 640);
        window.step(0);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            frameAfter(window, [&] {
                card->setFrame(card->frame().offset(i % 2 ? -0.29 : 0.37, 0.13));
                count->setText("剩余 " + std::to_string(60 - i) + " 秒");
            });
            if (HasFailure()) return;
        }
    }
}

}  // namespace
