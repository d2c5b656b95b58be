// Scroll views moving as a phone's: flicks that glide and bounce, the
// rubber band and its spring, paging, animated offsets, and what a finger
// put down on moving content does. Fingers are fed through a touch
// dispatcher on the manual clock, with the clock moving between their moves
// as a hand's would.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/ScrollPhysics.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TouchDispatcher.h"

using namespace kit;

namespace {

// What the delegate is told, with didScroll counted apart.
struct Told : ScrollViewDelegate {
    std::vector<std::string> events;
    int scrolls = 0;
    double lowest = 1e9, highest = -1e9;  // offsets seen (y, or x for sideways views)
    int offPixel = 0;  // offsets shown while moving by itself that fall between device pixels
    bool sideways = false;
    void scrollViewDidScroll(ScrollView& sv) override {
        ++scrolls;
        const double at = sideways ? sv.contentOffset().x : sv.contentOffset().y;
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
        if (sv.isDecelerating() && std::fmod(at * 2, 1) != 0) ++offPixel;
    }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        events.push_back(decelerate ? "end dragging, decelerate" : "end dragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("decelerated"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("animated"); }
    void clear() {
        events.clear();
        scrolls = 0;
        offPixel = 0;
        lowest = 1e9;
        highest = -1e9;
    }
};

class ScrollMotionTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        root = make<View>(Rect(0, 0, 375, 667));
        finger = std::make_unique<TouchDispatcher>(root.get());
    }
    void TearDown() override {
        finger.reset();
        ViewTest::TearDown();
    }

    // A list 600 points high of `height` points of content at `offset`.
    std::shared_ptr<ScrollView> list(double height, double offset = 0) {
        auto sv = make<ScrollView>(Rect(0, 0, 375, 600));
        sv->setContentSize({375, height});
        sv->setContentOffset({0, offset});
        sv->setDelegate(told);
        root->addSubview(sv);
        return sv;
    }

    // A finger from `from` to `to` in `steps` even moves over `seconds` (all
    // at one instant for 0), lifted where and when the last move was.
    void flick(Point from, Point to, double seconds, int steps = 10) {
        finger->touchDown(from);
        for (int i = 1; i <= steps; ++i) {
            advance(seconds / steps);
            const double f = static_cast<double>(i) / steps;
            finger->touchMove(from + (to - from) * f);
        }
        finger->touchUp(to);
    }
    void tapAt(Point p) { finger->tap(p); }

    // Advances frame by frame while `sv` moves by itself; how long it took.
    double untilRest(const ScrollView& sv, double limit = 10) {
        double t = 0;
        while ((sv.isDecelerating() || sv.isAnimatingOffset()) && t < limit) {
            advance(RunLoop::kFrameInterval);
            t += RunLoop::kFrameInterval;
        }
        return t;
    }
    // Nothing moves: the loop asks for no frame and has nothing scheduled.
    void expectStill() {
        EXPECT_FALSE(RunLoop::main().wantsFrames());
        EXPECT_EQ(RunLoop::main().pendingTimers(), 0u);
    }

    std::shared_ptr<View> root;
    std::unique_ptr<TouchDispatcher> finger;
    std::shared_ptr<Told> told = std::make_shared<Told>();
};

using Events = std::vector<std::string>;

TEST_F(ScrollMotionTest, AFlickGlidesAsFarAsItsSpeedCarriesIt) {
    struct Case {
        const char* what;
        double dy;       // the finger's travel (negative: up, the content goes on)
        double seconds;  // over this long
        double pause;    // held still this long before lifting
    };
    const Case cases[] = {
        {"a flick up at 1000 pt/s", -100, 0.1, 0},
        {"a quick flick up at 3000 pt/s", -150, 0.05, 0},
        {"a flick down at 1500 pt/s", 150, 0.1, 0},
        {"a slow drag at 60 pt/s", -30, 0.5, 0},
        {"moves all at one instant", -100, 0, 0},
        {"held still before lifting", -100, 0.1, 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& v : std::vector<ViewPtr>(root->subviews())) v->removeFromSuperview();
        auto sv = list(20000, 5000);
        told->clear();
        finger->touchDown({180, 400});
        for (int i = 1; i <= 10; ++i) {
            advance(c.seconds / 10);
            finger->touchMove({180, 400 + c.dy * i / 10});
        }
        advance(c.pause);
        finger->touchUp({180, 400 + c.dy});
        const double released = sv->contentOffset().y;
        EXPECT_EQ(released, 5000 - c.dy);
        const double v = c.seconds > 0 && c.pause == 0 ? -c.dy / c.seconds : 0;
        const bool glides = std::fabs(v) >= scroll::kMinGlideSpeed;
        EXPECT_EQ(told->events, (Events{"begin", glides ? "end dragging, decelerate" : "end dragging"}));
        EXPECT_EQ(sv->isDecelerating(), glides);
        if (glides) {
            // Half a second in, it is where the normal rate puts it (within a
            // frame's travel: frames come every sixtieth of a second).
            advance(0.5);
            const auto model = scroll::AxisMotion::release(released, v, 0, 20000 - 600, true);
            EXPECT_NEAR(sv->contentOffset().y, model.position(0.5), std::fabs(v) / 60 + 0.5);
        }
        untilRest(*sv);
        EXPECT_NEAR(sv->contentOffset().y, released + scroll::glideDistance(v), 0.25);  // on a device pixel
        EXPECT_EQ(told->offPixel, 0);
        EXPECT_EQ(told->events.size(), glides ? 3u : 2u);
        if (glides) {
            EXPECT_EQ(told->events.back(), "decelerated");
        }
        expectStill();
    }
}

TEST_F(ScrollMotionTest, AGlideBouncesAtTheEndUnlessTheViewDoesNotBounce) {
    for (bool bounces : {true, false}) {
        SCOPED_TRACE(bounces);
        // Content of 2000 points: the end rests at 1400. From 1200, thrown up
        // at 3000 pt/s, it reaches the end with speed to spare.
        for (auto& v : std::vector<ViewPtr>(root->subviews())) v->removeFromSuperview();
        auto sv = list(2000, 1200);
        sv->bounces = bounces;
        told->clear();
        flick({180, 500}, {180, 350}, 0.05);
        const double atEnd = untilRest(*sv);
        EXPECT_EQ(sv->contentOffset().y, 1400);
        EXPECT_EQ(told->events, (Events{"begin", "end dragging, decelerate", "decelerated"}));
        if (bounces) {
            EXPECT_GT(told->highest, 1410);  // it went past the end...
            EXPECT_LT(told->highest, 1500);  // ...not far, and came back
            EXPECT_LT(atEnd, 1.0);
        } else {
            EXPECT_EQ(told->highest, 1400);
        }
        expectStill();

        // The same at the top, thrown down.
        told->clear();
        sv->setContentOffset({0, 200});
        flick({180, 200}, {180, 350}, 0.05);
        untilRest(*sv);
        EXPECT_EQ(sv->contentOffset().y, 0);
        if (bounces) {
            EXPECT_LT(told->lowest, -10);
        } else {
            EXPECT_EQ(told->lowest, 0);
        }
    }
}

TEST_F(ScrollMotionTest, PagingSettlesOnThePageTheFlickPointsTo) {
    struct Case {
        const char* what;
        double dx, seconds;
        double page;  // where it settles, from page 1
    };
    const Case cases[] = {
        {"a short flick forwards", -60, 0.05, 2},
        {"a short flick back", 60, 0.05, 0},
        {"a short drag without speed", -60, 0, 1},
        {"past half a page without speed", -250, 0, 2},
        {"past half a page, slowly", -250, 2.5, 2},
        {"a fast flick turns one page", -200, 0.04, 2},
        {"most of a page, then back", -300, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sv = make<ScrollView>(Rect(0, 0, 375, 600));
        sv->setContentSize({4 * 375, 600});
        sv->pagingEnabled = true;
        sv->setContentOffset({375, 0});
        told->clear();
        told->sideways = true;
        sv->setDelegate(told);
        root->addSubview(sv);
        flick({300, 300}, {300 + c.dx, 300}, c.seconds);
        if (std::string(c.what) == "most of a page, then back") {
            // A second drag from where the first left it, flicked back.
            flick({300, 300}, {340, 300}, 0.02, 2);
        }
        EXPECT_TRUE(sv->isDecelerating());
        const double took = untilRest(*sv);
        EXPECT_EQ(sv->contentOffset(), Point(c.page * 375, 0));
        EXPECT_GT(took, 0.05);
        EXPECT_LT(took, 0.7);
        EXPECT_EQ(told->events.back(), "decelerated");
        // Settling never runs past the page it goes to.
        EXPECT_LE(told->highest, std::max(c.page * 375, 375 - std::min(c.dx, 0.0)));
        expectStill();
        sv->removeFromSuperview();
    }
}

TEST_F(ScrollMotionTest, PastAnEndTheContentResistsTheFingerAndSpringsBack) {
    auto sv = list(2000);
    finger->touchDown({180, 100});
    finger->touchMove({180, 200});
    EXPECT_NEAR(sv->contentOffset().y, -scroll::rubberBand(100, 600), 1e-9);
    finger->touchMove({180, 300});
    const double pulled = -sv->contentOffset().y;
    EXPECT_NEAR(pulled, scroll::rubberBand(200, 600), 1e-9);
    EXPECT_LT(pulled, 200 * 0.55);
    // Back up towards the end, the content follows the same band.
    finger->touchMove({180, 200});
    EXPECT_NEAR(sv->contentOffset().y, -scroll::rubberBand(100, 600), 1e-9);
    finger->touchMove({180, 300});
    told->clear();
    finger->touchUp({180, 300});
    EXPECT_EQ(told->events, (Events{"end dragging, decelerate"}));
    advance(0.1);
    EXPECT_LT(sv->contentOffset().y, 0);
    EXPECT_GT(sv->contentOffset().y, -pulled * 0.8);
    const double took = 0.1 + untilRest(*sv);
    EXPECT_GE(took, 0.3);
    EXPECT_LE(took, 0.55);
    EXPECT_EQ(sv->contentOffset().y, 0);
    EXPECT_LE(told->highest, 0);  // home without passing it
    EXPECT_EQ(told->events, (Events{"end dragging, decelerate", "decelerated"}));
    expectStill();

    // Rows that arrive while the finger pulls past the end (more loaded):
    // the content goes on from where it is shown, with no jump.
    {
        auto grows = list(1000, 400);  // its end at 400
        finger->touchDown({180, 500});
        finger->touchMove({180, 300});
        const double shown = grows->contentOffset().y;
        ASSERT_GT(shown, 400);
        grows->setContentSize({375, 2000});
        finger->touchMove({180, 290});
        EXPECT_NEAR(grows->contentOffset().y, shown + 10, 1e-6);
        finger->touchUp({180, 290});
        untilRest(*grows);
        grows->removeFromSuperview();
        told->clear();
    }
    // A view that does not bounce stops at its end under the finger.
    sv->bounces = false;
    told->clear();
    flick({180, 100}, {180, 400}, 0);
    EXPECT_EQ(sv->contentOffset().y, 0);
    EXPECT_EQ(told->events, (Events{"begin", "end dragging"}));
    expectStill();
}

TEST_F(ScrollMotionTest, AnAnimatedOffsetEasesThereAndSaysSoOnce) {
    auto sv = list(2000);
    sv->setContentOffset({0, 300}, true);
    EXPECT_EQ(sv->contentOffset().y, 0);  // the model moves with the frames
    EXPECT_TRUE(sv->isAnimatingOffset());
    // Frames come every sixtieth of a second: the clock stops between them,
    // and the offset is where the curve put it at the last frame (on whole
    // pixels, half a point at scale 2).
    auto curve = [](int frame) { return 300 * scroll::easeInOut(frame * RunLoop::kFrameInterval / 0.3); };
    advance(0.06);
    EXPECT_NEAR(sv->contentOffset().y, curve(3), 0.25);
    EXPECT_LT(sv->contentOffset().y, 300 * 0.05 / 0.3 / 2);  // eases in: far behind a steady pace
    advance(0.1);
    EXPECT_NEAR(sv->contentOffset().y, 150, 0.25);  // the middle at the middle
    advance(0.13);
    EXPECT_NEAR(sv->contentOffset().y, curve(17), 0.25);
    EXPECT_GT(sv->contentOffset().y, 300 - 300 * (1.0 / 60) / 0.3 / 2);  // eases out
    EXPECT_TRUE(told->events.empty());
    advance(RunLoop::kFrameInterval);
    EXPECT_EQ(sv->contentOffset().y, 300);
    EXPECT_EQ(told->events, (Events{"animated"}));
    EXPECT_GE(told->scrolls, 15);  // a didScroll every frame
    expectStill();

    // A new animated offset takes over from where the content shows.
    told->clear();
    sv->setContentOffset({0, 900}, true);
    advance(0.15);
    const double halfway = sv->contentOffset().y;
    sv->setContentOffset({0, 0}, true);
    EXPECT_EQ(sv->contentOffset().y, halfway);
    advance(0.3 + RunLoop::kFrameInterval);
    EXPECT_EQ(sv->contentOffset().y, 0);
    EXPECT_EQ(told->events, (Events{"animated"}));
    EXPECT_LE(told->highest, halfway);

    // Making a rect visible animates the same way.
    told->clear();
    sv->scrollRectToVisible(Rect(0, 1000, 375, 100), true);
    advance(0.3 + RunLoop::kFrameInterval);
    EXPECT_EQ(sv->contentOffset().y, 500);
    EXPECT_EQ(told->events, (Events{"animated"}));

    // A finger put down stops it where it is, without the message; the tap
    // still reaches what lies under it.
    auto button = make<Button>(Rect(0, 700, 375, 100));
    int clicks = 0;
    button->addTarget([&](Control&) { ++clicks; }, ControlEvent::TouchUpInside);
    sv->addSubview(button);
    told->clear();
    sv->setContentOffset({0, 600}, true);
    advance(0.1);
    const double stopped = sv->contentOffset().y;
    tapAt({180, 760 - stopped});
    advance(1);
    EXPECT_EQ(sv->contentOffset().y, stopped);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(told->events.empty());
    expectStill();

    // Even with the content grown shorter under it: the next tap is a tap
    // at once (a panel closing while the page scrolls to it).
    sv->setContentOffset({0, 600}, true);
    advance(0.1);
    sv->setContentSize({375, 1000});  // the end now rests at 400
    const double past = sv->contentOffset().y;
    ASSERT_GT(past, 400);
    tapAt({180, 760 - past});
    EXPECT_EQ(clicks, 2);
    tapAt({180, 760 - past});
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(sv->contentOffset().y, past);
    expectStill();
}

TEST_F(ScrollMotionTest, ATouchDuringAGlideStopsItAndIsNoTap) {
    struct Rows : TableViewDataSource, TableViewDelegate {
        long numberOfRowsInSection(TableView&, long) override { return 500; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath&) override {
            auto cell = tv.dequeueReusableCell("Row");
            return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
        }
        void didSelectRowAtIndexPath(TableView&, const IndexPath&) override { ++chosen; }
        int chosen = 0;
    };
    struct Items : CollectionViewDataSource, CollectionViewDelegate {
        long numberOfItemsInSection(CollectionView&, long) override { return 2000; }
        std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
            return cv.dequeueReusableCell("Tile", ip);
        }
        void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) override { ++chosen; }
        int chosen = 0;
    };
    struct Case {
        const char* what;
        std::shared_ptr<ScrollView> view;
        std::function<int()> chosen;
    };
    auto rows = std::make_shared<Rows>();
    auto table = make<TableView>(Rect(0, 0, 375, 600));
    table->setDataSource(rows);
    table->setDelegate(rows);
    auto items = std::make_shared<Items>();
    CollectionViewFlowLayout layout;
    layout.itemSize = {75, 75};  // five to a row, no gaps between
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    auto grid = make<CollectionView>(Rect(0, 0, 375, 600), layout);
    grid->registerClass<CollectionViewCell>("Tile");
    grid->setDataSource(items);
    grid->setDelegate(items);
    auto plain = make<ScrollView>(Rect(0, 0, 375, 600));
    plain->setContentSize({375, 40000});
    int clicks = 0;
    for (int i = 0; i < 400; ++i) {
        auto button = make<Button>(Rect(0, 100.0 * i, 375, 100));
        button->addTarget([&](Control&) { ++clicks; }, ControlEvent::TouchUpInside);
        plain->addSubview(button);
    }
    const Case cases[] = {
        {"a table's rows", table, [&] { return rows->chosen; }},
        {"a collection's items", grid, [&] { return items->chosen; }},
        {"buttons in a scroll view", plain, [&] { return clicks; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root->addSubview(c.view);
        c.view->setDelegate(told);
        c.view->layoutIfNeeded();
        told->clear();
        flick({180, 500}, {180, 300}, 0.1);
        advance(0.3);
        ASSERT_TRUE(c.view->isDecelerating());
        const double caught = c.view->contentOffset().y;
        tapAt({180, 300});
        EXPECT_EQ(c.chosen(), 0);
        EXPECT_FALSE(c.view->isDecelerating());
        EXPECT_FALSE(RunLoop::main().wantsFrames());  // not even one more frame
        advance(1);
        EXPECT_EQ(c.view->contentOffset().y, caught);  // stopped where the finger caught it
        EXPECT_EQ(told->events, (Events{"begin", "end dragging, decelerate"}));  // no "decelerated"
        expectStill();
        // At rest, a tap is a tap.
        tapAt({180, 300});
        EXPECT_EQ(c.chosen(), 1);

        // A finger that catches a glide may drag on from where it caught it.
        flick({180, 500}, {180, 300}, 0.1);
        advance(0.3);
        const double at = c.view->contentOffset().y;
        flick({180, 300}, {180, 250}, 0);
        EXPECT_EQ(c.view->contentOffset().y, at + 50);
        EXPECT_EQ(c.chosen(), 1);
        c.view->removeFromSuperview();
    }

    // Caught past an end and let go, the content still springs back.
    auto sv = list(2000, 1000);
    flick({180, 500}, {180, 300}, 0.05);
    for (int i = 0; i < 120 && sv->contentOffset().y <= 1410; ++i) advance(RunLoop::kFrameInterval);
    ASSERT_GT(sv->contentOffset().y, 1410);
    tapAt({180, 300});
    EXPECT_TRUE(sv->isDecelerating());
    untilRest(*sv);
    EXPECT_EQ(sv->contentOffset().y, 1400);
    EXPECT_EQ(told->events.back(), "decelerated");
    expectStill();
}

TEST_F(ScrollMotionTest, PullToRefreshAndLoadMoreFireOnceFromTheFinger) {
    auto sv = list(2000);
    int refreshes = 0, loads = 0;
    RefreshHeader::install(sv, [&] { ++refreshes; RefreshHeader::of(*sv)->endRefreshing(); });
    RefreshFooter::install(sv, [&] { ++loads; RefreshFooter::of(*sv)->endRefreshing(); });
    // A quick pull down past the header, let go still moving down.
    flick({180, 100}, {180, 350}, 0.1);
    EXPECT_EQ(refreshes, 1);
    untilRest(*sv);
    EXPECT_EQ(sv->contentOffset().y, 0);
    EXPECT_EQ(refreshes, 1);
    // A glide that bounces at the end is no pull: nothing loads...
    sv->setContentOffset({0, 1000});
    flick({180, 500}, {180, 300}, 0.05);
    untilRest(*sv);
    EXPECT_EQ(sv->contentOffset().y, 1400);
    EXPECT_EQ(loads, 0);
    // ...the finger pulling past the end does, once.
    flick({180, 500}, {180, 250}, 0.1);
    EXPECT_EQ(loads, 1);
    untilRest(*sv);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(refreshes, 1);
    expectStill();
}

TEST_F(ScrollMotionTest, RowsLoadedUnderABounceDoNotCutItShort) {
    struct Rows : TableViewDataSource {
        long numberOfRowsInSection(TableView&, long) override { return count; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath&) override {
            auto cell = tv.dequeueReusableCell("Row");
            return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
        }
        long count = 20;  // 880 points: the end rests at 280
    };
    auto rows = std::make_shared<Rows>();
    auto table = make<TableView>(Rect(0, 0, 375, 600));
    table->setDataSource(rows);
    std::static_pointer_cast<ScrollView>(table)->setDelegate(told);
    root->addSubview(table);
    table->layoutIfNeeded();
    // Pulled up past the end and let go: an answer reloads the same rows
    // while the list springs back.
    flick({180, 500}, {180, 200}, 0);
    advance(0.1);
    const double springing = table->contentOffset().y;
    ASSERT_GT(springing, 281);
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, springing);  // no jump
    untilRest(*table);
    EXPECT_EQ(table->contentOffset().y, 280);
    EXPECT_EQ(told->events.back(), "decelerated");
    // Fewer rows under the glide: it goes on to the new end.
    flick({180, 500}, {180, 200}, 0);
    advance(0.1);
    rows->count = 5;
    table->reloadData();
    untilRest(*table);
    EXPECT_EQ(table->contentOffset().y, 0);
    expectStill();
}

TEST_F(ScrollMotionTest, AGlideFollowsContentThatChangesAndEndsWithItsView) {
    auto sv = list(20000, 1000);
    flick({180, 500}, {180, 300}, 0.05);  // 4000 pt/s: about 2000 points to go
    advance(0.2);
    sv->setContentSize({375, 2000});  // rows went away under it
    untilRest(*sv);
    EXPECT_EQ(sv->contentOffset().y, 1400);
    expectStill();

    flick({180, 300}, {180, 500}, 0.05);
    advance(0.1);
    ASSERT_TRUE(RunLoop::main().wantsFrames());
    std::weak_ptr<ScrollView> weak = sv;
    sv->removeFromSuperview();
    sv.reset();
    EXPECT_TRUE(weak.expired());
    advance(0.1);
    expectStill();
}

}  // namespace
