// A list flicked in the window: while it glides, bounces at its end and
// springs back, every frame the window draws (only what changed, over the
// last frame) equals a whole repaint, and once it rests the window draws
// nothing and the run loop asks for no frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/RunLoop.h"
#include "kit/render/FrameCompare.h"
#include "kit/render/Painter.h"
#include "kit/render/Renderer.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

using namespace kit;
using kittest::compare;
using kittest::Difference;

namespace {

// Rows of two colours with a title and a rounded badge each.
struct Rows : TableViewDataSource {
    long numberOfRowsInSection(TableView&, long) override { return 25; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
        auto cell = tv.dequeueReusableCell("Row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
            auto badge = make<View>(Rect(300, 20, 50, 40));
            badge->cornerRadius = 10;
            badge->tag = 7;
            cell->contentView()->addSubview(badge);
        }
        cell->backgroundColor = Color::fromHex(ip.row % 2 ? 0xf4f4f4 : 0xffffff);
        cell->textLabel()->setText("第 " + std::to_string(ip.row + 1) + " 款游戏");
        for (auto& v : cell->contentView()->subviews())
            if (v->tag == 7) v->backgroundColor = Color::fromHex(0x3366ff + 0x050000 * (ip.row % 9));
        return cell;
    }
};

class GlideFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::freshWindowWorld();
        root = std::make_shared<ViewController>();
        window = std::make_shared<Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->backgroundColor = Color::white();
        list = make<TableView>(Rect(0, 64, 375, 603));
        list->rowHeight = 80;
        list->setDataSource(rows);
        root->view()->addSubview(list);
    }
    void TearDown() override {
        list.reset();
        window.reset();
        root.reset();
        Application::shared().reset();
        RunLoop::main().reset();
    }

    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> list;
};

}  // namespace

// A finger's events read from the display in one batch keep the times they
// happened at, so their speed survives a busy turn.
TEST(DisplayEventTimeTest, AStampBecomesItsTimeOnTheLoopsClock) {
    struct Case {
        std::uint32_t stamp, ticks;
        double now;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {1000, 1010, 5.0, 4.99},           // 10 ms ago
        {1000, 1000, 5.0, 5.0},            // now
        {0xfffffff0u, 0x10, 5.0, 4.968},   // SDL's count wrapped between them
        {1000, 2500, 5.0, std::nullopt},   // older than any event waits
        {2000, 1000, 5.0, std::nullopt},   // after now: no time to trust
        {0, 1000, 5.0, std::nullopt},      // no stamp
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        const auto t = displayEventTime(c.stamp, c.ticks, c.now);
        ASSERT_EQ(t.has_value(), c.expected.has_value());
        if (t) {
            EXPECT_NEAR(*t, *c.expected, 1e-9);
        }
    }
}

TEST_F(GlideFrameTest, AFlickDrawsEveryFrameOfItsGlideAndBounceAsAWholeRepaint) {
    SdlWindow sdl(*window, 1.0);
    if (!sdl.isOpen()) GTEST_SKIP() << "no SDL video: " << sdl.error();
    sdl.step(0);
    // Up at 3000 points a second: it glides past the end of the rows (2000
    // points of content) and bounces there.
    window->touchDown(Point(187, 560));
    for (int i = 1; i <= 10; ++i) {
        RunLoop::main().advance(0.01);
        window->touchMove(Point(187, 560 - 30.0 * i));
    }
    window->touchUp(Point(187, 260));
    sdl.step(0);
    const double end = list->maxContentOffset().y;
    bool pastEnd = false;
    int frames = 0;
    for (int i = 0; i < 600 && RunLoop::main().wantsFrames(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        RunLoop::main().advance(RunLoop::kFrameInterval);
        const auto before = sdl.framesPresented();
        sdl.step(0);
        frames += static_cast<int>(sdl.framesPresented() - before);
        pastEnd = pastEnd || list->contentOffset().y > end + 1;
        const Surface whole = Painter::render(*window, 2.0);
        const Difference d = compare(sdl.frame(), whole);
        ASSERT_EQ(d.count, 0) << "first at (" << d.x << ", " << d.y << "): " << std::hex << d.was << " for " << d.is;
        if (i % 40 == 20)
            if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
                renderToPNG(*window, std::string(keep) + "/glide-" + std::to_string(i) + ".png");
    }
    EXPECT_TRUE(pastEnd);
    EXPECT_EQ(list->contentOffset().y, end);
    EXPECT_GT(frames, 30);
    // At rest: no frame asked for, nothing drawn.
    EXPECT_FALSE(RunLoop::main().wantsFrames());
    RunLoop::main().advance(RunLoop::kFrameInterval);
    const auto before = sdl.framesPresented();
    sdl.step(0);
    EXPECT_EQ(sdl.framesPresented(), before);
}
