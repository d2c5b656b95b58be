// The sandbox's pictures are drawn on its picture server's worker thread
// while, in the test processes, the app draws its screens on the main
// thread: with Cairo and Pango objects of the drawing thread's own, never
// the kit's text system (which is the main thread's).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/render/ImageCodec.h"
#include "kit/render/Painter.h"
#include "kit/render/Surface.h"
#include "kit/ui/Label.h"
#include "sandbox/SandboxPictures.h"

namespace {

// Pixels of `surface` within the rows [top, bottom) that are white or
// nearly so: the texts (the subtitle is 90 % white; the gradient and its
// rings are never that light).
int whitePixels(const kit::Surface& surface, int top, int bottom)
{
    int n = 0;
    for (int y = std::max(0, top); y < std::min(surface.height(), bottom); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const std::uint32_t p = surface.pixel(x, y);
            n += ((p >> 16) & 0xff) > 220 && ((p >> 8) & 0xff) > 220 && (p & 0xff) > 220;
        }
    return n;
}

// Two worker threads draw the same pictures at once while the main thread
// lays out and draws text through the kit: each picture comes out the
// same on both, with its title and subtitle.
TEST(SandboxPicturesDrawing, AnyThreadDrawsThePicturesWithTheirTexts)
{
    Sandbox::Art shot;
    shot.width = 360;
    shot.height = 640;
    shot.title = "剑影江湖";
    shot.subtitle = "刀光剑影，快意恩仇的武侠世界";
    Sandbox::Art icon;
    icon.title = "剑";
    std::vector<std::uint8_t> shots[2], icons[2];
    std::thread workers[2];
    for (int i = 0; i < 2; ++i)
        workers[i] = std::thread([&, i] {
            shots[i] = SandboxPictures::draw(shot);
            icons[i] = SandboxPictures::draw(icon);
        });
    kit::Surface screen(400, 60, 1.0);
    for (int i = 0; i < 20; ++i) {
        auto label = std::make_shared<kit::Label>(kit::Rect(0, 0, 400, 60));
        label->setText("主线程的文字 " + std::to_string(i));
        kit::Painter::renderInto(*label, screen, false);
    }
    for (std::thread& t : workers)
        t.join();

    ASSERT_FALSE(shots[0].empty());
    EXPECT_TRUE(shots[0] == shots[1]);
    EXPECT_TRUE(icons[0] == icons[1]);
    const kit::Surface picture = kit::ImageCodec::decode(shots[0].data(), shots[0].size());
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture.width(), 360);
    // The title sits above the middle, the subtitle just below it; the
    // top of the picture holds no text.
    const double size = std::min(640 * 0.16, 360 * 0.09);
    EXPECT_GT(whitePixels(picture, static_cast<int>(320 - size * 1.2), 320), 100);
    EXPECT_GT(whitePixels(picture, 320, static_cast<int>(320 + size * 1.3)), 100);
    EXPECT_EQ(whitePixels(picture, 0, 100), 0);
    const kit::Surface small = kit::ImageCodec::decode(icons[0].data(), icons[0].size());
    ASSERT_TRUE(small);
    EXPECT_GT(whitePixels(small, 0, small.height()), 50);
}

}  // namespace
