/*
 * Tests for the table, scroll and collection views, driven through data sources, delegates and a
 * touch dispatcher, with time moved forward by the fixture's advance calls. Rows is both data
 * source and delegate of a table: it records what the table asks of it and erases from its own
 * items before telling the table of a delete. makeTable wires one up and lays it out so cells
 * exist before any check. ScrollLog records scroll delegate messages by name so their order can be
 * compared, and Grid feeds a collection view and records picked items. Expected frames and offsets
 * are sums of row, header, item and spacing sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TouchDispatcher.h"

using namespace kit;

namespace {

// Rows holds the row texts in items. made counts cells built because dequeue returned nothing, so
// it measures reuse. selected and deleted log delegate calls, and editable, editingStyle and
// height are answers the tests change between calls.
struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> items;
    int made = 0;
    std::vector<IndexPath> selected, deleted;
    bool editable = true;
    TableViewCellEditingStyle editingStyle = TableViewCellEditingStyle::Delete;
    double height = 44;

    explicit Rows(int n) {
        for (int i = 0; i < n; ++i) items.push_back("row " + std::to_string(i));
    }
    long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(items.size()); }
    // Dequeues by the "Row" identifier first, and only a miss builds a new cell and bumps made.
    // The text is set on every call because a reused cell still shows the row it held before.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
        auto cell = tv.dequeueReusableCell("Row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
            ++made;
        }
        cell->textLabel()->setText(items[static_cast<std::size_t>(ip.row)]);
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return height; }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
    bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return editable; }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) override {
        return editingStyle;
    }
    // Any style but Delete is ignored. The item is erased before deleteRowsAtIndexPaths so the
    // data source already gives the new count. For example, deleting row 1 of three leaves "row 0"
    // and "row 2".
    void commitEditingStyle(TableView& tv, TableViewCellEditingStyle style, const IndexPath& ip) override {
        if (style != TableViewCellEditingStyle::Delete) return;
        deleted.push_back(ip);
        items.erase(items.begin() + ip.row);
        tv.deleteRowsAtIndexPaths({ip});
    }
};

// Gives the same Rows both roles and lays out at once, so content size and cells are ready when
// the test begins; the default height of 667 is the table's visible height.
std::shared_ptr<TableView> makeTable(const std::shared_ptr<Rows>& rows, double height = 667) {
    auto tv = make<TableView>(Rect(0, 0, 375, height));
    tv->setDataSource(rows);
    tv->setDelegate(rows);
    tv->layoutIfNeeded();
    return tv;
}

}  // namespace

using TableTest = ViewTest;

TEST_F(TableTest, TenThousandRowsKeepABoundedNumberOfCells) {
    auto rows = std::make_shared<Rows>(10000);
    auto tv = makeTable(rows);
    // 10000 rows of 44 points each.
    EXPECT_EQ(tv->contentSize().height, 440000);
    // 667 / 44 is integer division, giving 15; two more allow a partly shown row at each edge, so
    // the bound is 17 cells.
    const std::size_t onScreen = 667 / 44 + 2;
    EXPECT_LE(tv->visibleCells().size(), onScreen);

    // A user flicking all the way down, a screen at a time.
    for (int i = 0; i < 800; ++i) tv->scrollBy(600);
    // 800 drags of 600 cover 480000, far beyond the 440000 - 667 = 439333 the content can scroll,
    // so the final resting offset is that end.
    advance(1);  // the last drag went past the end and springs back
    EXPECT_EQ(tv->contentOffset().y, 440000 - 667);
    EXPECT_LE(tv->liveCellCount(), onScreen);
    // Live plus pooled cells, and all cells ever made, stay within 34 (2 × 17) however many of the
    // 10000 rows went by.
    EXPECT_LE(tv->liveCellCount() + tv->pooledCellCount(), 2 * onScreen);
    EXPECT_LE(rows->made, static_cast<int>(2 * onScreen));
    auto last = tv->cellForRowAtIndexPath(IndexPath::forRow(9999, 0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->textLabel()->text(), "row 9999");
    EXPECT_EQ(last->frame(), Rect(0, 9999 * 44, 375, 44));
    // Row 0 is far off screen after the scroll, so the table has no cell for it.
    EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(0, 0)), nullptr);
    // Cells on screen are subviews of the table; scrolled-out ones are not.
    std::size_t cellsInTree = 0;
    // Only subviews that cast to TableViewCell are counted; any other subview of the table is
    // skipped.
    for (auto& v : tv->subviews())
        if (std::dynamic_pointer_cast<TableViewCell>(v)) ++cellsInTree;
    EXPECT_EQ(cellsInTree, tv->liveCellCount());

    // Jumping back to the top by code reuses the same cells.
    tv->setContentOffset({0, 0});
    // The jump has no animation, so row 0's cell must exist as soon as setContentOffset returns.
    EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(0, 0))->textLabel()->text(), "row 0");
    EXPECT_LE(rows->made, static_cast<int>(2 * onScreen));
}

TEST_F(TableTest, SwipeToDeleteReachesTheDataSource) {
    auto rows = std::make_shared<Rows>(3);
    auto tv = makeTable(rows);
    EXPECT_TRUE(tv->swipeToDelete(IndexPath::forRow(1, 0)));
    ASSERT_EQ(rows->deleted.size(), 1u);
    EXPECT_EQ(rows->deleted[0], IndexPath::forRow(1, 0));
    EXPECT_EQ(tv->numberOfRowsInSection(0), 2);
    // After row 1 goes, index 1 holds what was row 2.
    EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->textLabel()->text(), "row 2");

    // Three refusals follow: a row past the end, canEdit answering false, and the None style; none
    // reaches commitEditingStyle, so the counts below are unchanged.
    EXPECT_FALSE(tv->swipeToDelete(IndexPath::forRow(5, 0)));  // no such row
    rows->editable = false;
    EXPECT_FALSE(tv->swipeToDelete(IndexPath::forRow(0, 0)));
    rows->editable = true;
    rows->editingStyle = TableViewCellEditingStyle::None;
    EXPECT_FALSE(tv->swipeToDelete(IndexPath::forRow(0, 0)));
    EXPECT_EQ(rows->deleted.size(), 1u);
    EXPECT_EQ(rows->items.size(), 2u);
}

TEST_F(TableTest, ALeftSwipeShowsTheDeleteButtonWhereTheTableTakesDeletes) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto rows = std::make_shared<Rows>(5);
    auto tv = makeTable(rows, 400);
    root->addSubview(tv);
    TouchDispatcher d(root.get());
    // Touches down at x 300, moves left in steps of 20 to x 200 and lifts there: a 100-point
    // leftward drag with no vertical motion. A y of 44 + 20 lands in row 1, which spans 44 to 88.
    auto swipe = [&](double y) {
        d.touchDown({300, y});
        for (double x = 280; x >= 200; x -= 20) d.touchMove({x, y});
        d.touchUp({200, y});
    };

    // Off by default: a swipe shows nothing.
    swipe(44 + 20);
    EXPECT_FALSE(tv->rowShowingDeleteButton());
    // Cleared so the check after the enabled swipe sees only what that swipe did.
    rows->selected.clear();

    tv->swipeToDeleteEnabled = true;
    swipe(44 + 20);
    ASSERT_EQ(tv->rowShowingDeleteButton(), IndexPath::forRow(1, 0));
    EXPECT_TRUE(rows->selected.empty()) << "a swipe selects nothing";
    // The button is 80 wide and flush with the right edge (x 295 to 375), level with row 1 at y
    // 44.
    EXPECT_EQ(tv->deleteButton()->frame(), Rect(375 - 80, 44, 80, 44));
    EXPECT_EQ(tv->deleteButton()->accessibleText(), "删除");
    // The row's content slides left, the button beside it; the other rows stay.
    auto swiped = tv->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
    // The content view moves left by the button's 80-point width while keeping its size.
    EXPECT_EQ(swiped->contentView()->frame(), Rect(-80, 0, 375, 44));
    EXPECT_EQ(tv->cellForRowAtIndexPath(IndexPath::forRow(2, 0))->contentView()->frame().minX(), 0);

    // Another touch on the table only takes the button away and slides the
    // row back.
    d.tap({100, 44 * 3 + 10});
    EXPECT_FALSE(tv->rowShowingDeleteButton());
    EXPECT_TRUE(rows->selected.empty());
    EXPECT_EQ(swiped->contentView()->frame(), Rect(0, 0, 375, 44));

    // A tap on the button deletes the row.
    swipe(44 + 20);
    // x 335 lies inside the button's 295 to 375, and y 64 is row 1.
    d.tap({375 - 40, 44 + 20});
    ASSERT_EQ(rows->deleted.size(), 1u);
    EXPECT_EQ(rows->deleted[0], IndexPath::forRow(1, 0));
    EXPECT_FALSE(tv->rowShowingDeleteButton());

    // Rows that cannot be deleted show no button.
    rows->editable = false;
    // y 20 lands in row 0.
    swipe(20);
    EXPECT_FALSE(tv->rowShowingDeleteButton());
}

TEST_F(TableTest, ATapOnARowSelectsItButNotAfterADrag) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto rows = std::make_shared<Rows>(50);
    auto tv = makeTable(rows, 400);
    root->addSubview(tv);
    TouchDispatcher d(root.get());
    // y 98 lies in row 2, which spans 88 to 132.
    d.tap({100, 44 * 2 + 10});  // lands on the row's label, passes up to the table
    ASSERT_EQ(rows->selected.size(), 1u);
    EXPECT_EQ(rows->selected[0], IndexPath::forRow(2, 0));
    EXPECT_EQ(tv->indexPathForSelectedRow(), IndexPath::forRow(2, 0));
    EXPECT_TRUE(tv->cellForRowAtIndexPath(IndexPath::forRow(2, 0))->isSelected());

    // A drag scrolls instead of selecting.
    d.touchDown({100, 300});
    d.touchMove({100, 200});
    d.touchUp({100, 100});
    EXPECT_EQ(rows->selected.size(), 1u);
    EXPECT_EQ(tv->contentOffset().y, 200);

    // A button in a cell keeps its tap.
    auto cell = tv->cellForRowAtIndexPath(IndexPath::forRow(5, 0));
    auto btn = make<Button>(Rect(300, 5, 60, 30));
    int clicks = 0;
    btn->addTarget([&](Control&) { ++clicks; }, ControlEvent::TouchUpInside);
    cell->contentView()->addSubview(btn);
    // Maps the button's centre to root coordinates, so the tap hits it wherever row 5 now sits
    // after the 200-point scroll.
    Point p = btn->convertPointTo({30, 15}, root.get());
    d.tap(p);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rows->selected.size(), 1u);
}

TEST_F(TableTest, SectionsHeadersAndReloadKeepOffsetsSane) {
    // Every section shows all items, since numberOfRowsInSection ignores the section; headers are
    // 30 tall in section 0 and 10 in section 1.
    struct Grouped : Rows {
        using Rows::Rows;
        long numberOfSectionsInTableView(TableView&) override { return 2; }
        double heightForHeaderInSection(TableView&, long s) override { return s == 0 ? 30 : 10; }
        std::shared_ptr<View> viewForHeaderInSection(TableView&, long s) override {
            auto l = make<Label>();
            l->setText("section " + std::to_string(s));
            return l;
        }
    };
    auto rows = std::make_shared<Grouped>(5);
    auto tv = makeTable(rows, 200);
    auto header = make<View>(Rect(0, 0, 1, 100));
    tv->setTableHeaderView(header);
    EXPECT_EQ(header->frame(), Rect(0, 0, 375, 100));
    // Table header 100, section 0 header 30, five rows of 44, then section 1 header 10: row 0 of
    // section 1 starts at 360.
    EXPECT_EQ(tv->rectForRowAtIndexPath(IndexPath::forRow(0, 1)), Rect(0, 100 + 30 + 5 * 44 + 10, 375, 44));
    EXPECT_EQ(tv->contentSize().height, 100 + 30 + 220 + 10 + 220);
    // 100 + 30 + 133 = 263 lies in row 3 of section 0, which spans 262 to 306.
    EXPECT_EQ(tv->indexPathForRowAtPoint({10, 100 + 30 + 44 * 3 + 1}), IndexPath::forRow(3, 0));
    // y 105 falls inside section 0's header (100 to 130), so no row is found.
    EXPECT_EQ(tv->indexPathForRowAtPoint({10, 100 + 5}), std::nullopt);  // on a header
    ASSERT_NE(tv->headerViewForSection(0), nullptr);

    tv->scrollToRowAtIndexPath(IndexPath::forRow(4, 1), TableViewScrollPosition::Bottom, false);
    // Bottom puts the last row's lower edge at the view's lower edge: 580 - 200 = 380.
    EXPECT_EQ(tv->contentOffset().y, tv->contentSize().height - 200);
    // Fewer rows: the offset may not stay past the new end.
    rows->items.resize(1);
    tv->reloadData();
    EXPECT_LE(tv->contentOffset().y, std::max(0.0, tv->contentSize().height - 200));
    EXPECT_EQ(tv->indexPathForSelectedRow(), std::nullopt);
}

// The only shared_ptr to rows ends with the inner block, and from then on the table is expected to
// report no sections, no cells and no deletes.
TEST_F(TableTest, AGoneDataSourceShowsNothing) {
    auto tv = make<TableView>(Rect(0, 0, 375, 667));
    {
        auto rows = std::make_shared<Rows>(10);
        tv->setDataSource(rows);
        tv->setDelegate(rows);
    }
    tv->layoutIfNeeded();
    EXPECT_EQ(tv->numberOfSections(), 0);
    EXPECT_TRUE(tv->visibleCells().empty());
    EXPECT_FALSE(tv->swipeToDelete(IndexPath::forRow(0, 0)));
}

// ---- scroll views ------------------------------------------------------------------------

namespace {
// Each callback pushes its own name; "scroll" can come many times in a row, which told below
// collapses.
struct ScrollLog : ScrollViewDelegate {
    std::vector<std::string> events;
    void scrollViewDidScroll(ScrollView& sv) override { events.push_back("scroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("begin"); }
    void scrollViewDidEndDragging(ScrollView&, bool) override { events.push_back("endDrag"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("decelerated"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("animated"); }
};
}  // namespace

using ScrollTest = ViewTest;

TEST_F(ScrollTest, PagingSettlesOnTheNearestPage) {
    auto sv = make<ScrollView>(Rect(0, 0, 375, 667));
    sv->setContentSize({4 * 375, 0});
    sv->pagingEnabled = true;
    auto log = std::make_shared<ScrollLog>();
    sv->setDelegate(log);
    // The delegate's messages with repeats of one told once.
    auto told = [&] {
        std::vector<std::string> out;
        for (auto& e : log->events)
            if (out.empty() || out.back() != e) out.push_back(e);
        log->events.clear();
        return out;
    };
    // 200 is past half of a 375-point page, so it settles on page 1; the later 100 stays on page
    // 1, and 5000 stops at the last page, 1125.
    sv->scrollBy(Point(200, 0));
    EXPECT_EQ(sv->contentOffset(), Point(200, 0));  // settling takes frames
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(375, 0));
    EXPECT_EQ(told(), (std::vector<std::string>{"begin", "scroll", "endDrag", "scroll", "decelerated"}));
    sv->scrollBy(Point(100, 0));
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(375, 0));
    sv->scrollBy(Point(5000, 0));
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(3 * 375, 0));
    told();
    // With a content height of 0 the vertical drag is ignored; begin and endDrag still come, but
    // no scroll.
    sv->scrollBy(Point(0, 300));  // no vertical content: nothing moves
    advance(1);
    EXPECT_EQ(sv->contentOffset(), Point(3 * 375, 0));
    EXPECT_EQ(told(), (std::vector<std::string>{"begin", "endDrag"}));  // and nothing decelerates

    // Animated, so the offset has not moved yet; it arrives after the 0.3 animation plus one
    // frame.
    sv->setContentOffset({375, 0}, true);
    EXPECT_EQ(sv->contentOffset(), Point(3 * 375, 0));
    advance(0.3 + RunLoop::kFrameInterval);
    EXPECT_EQ(sv->contentOffset(), Point(375, 0));
    EXPECT_EQ(told(), (std::vector<std::string>{"scroll", "animated"}));
}

TEST_F(ScrollTest, PullingPastTheTopSpringsBackToTheInsetSetWhileDragging) {
    auto sv = make<ScrollView>(Rect(0, 0, 375, 600));
    // 300 of content in a 600-point view leaves nothing to scroll; alwaysBounceVertical still lets
    // the content be pulled.
    sv->setContentSize({375, 300});
    EXPECT_FALSE(sv->canScrollVertically());
    sv->alwaysBounceVertical = true;
    double deepest = 0;
    bool refreshing = false;
    // Tracks the deepest offset reached. When a drag ends more than 54 past the top, it sets a 54
    // inset once, so the spring back stops at -54 instead of 0.
    sv->addScrollObserver([&](ScrollView& s, ScrollEvent e) {
        if (e == ScrollEvent::DidScroll) deepest = std::min(deepest, s.contentOffset().y);
        // A refresh header starts refreshing and keeps itself shown.
        if (e == ScrollEvent::DidEndDragging && s.contentOffset().y < -54 && !refreshing) {
            refreshing = true;
            s.setContentInset({54, 0, 0, 0});
        }
    });
    sv->scrollBy(-200);
    EXPECT_NEAR(deepest, -scroll::rubberBand(200, 600), 1e-9);  // the band holds the content back
    EXPECT_LT(deepest, -54);
    advance(1);
    EXPECT_EQ(sv->contentOffset().y, -54);
    // Once the inset is cleared, a short pull springs back to 0.
    sv->setContentInset({});
    sv->scrollBy(-20);
    advance(1);
    EXPECT_EQ(sv->contentOffset().y, 0);

    // Without bounces a pull past the top moves nothing, so deepest stays 0.
    sv->bounces = false;
    deepest = 0;
    sv->scrollBy(-80);
    EXPECT_EQ(deepest, 0);
}

TEST_F(ScrollTest, DraggingCancelsTheTouchedButton) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto sv = make<ScrollView>(Rect(0, 0, 375, 667));
    sv->setContentSize({375, 2000});
    root->addSubview(sv);
    auto btn = make<Button>(Rect(0, 100, 375, 100));
    sv->addSubview(btn);
    int clicks = 0;
    btn->addTarget([&](Control&) { ++clicks; }, ControlEvent::TouchUpInside);
    TouchDispatcher d(root.get());
    d.touchDown({100, 150});
    d.touchMove({100, 145});  // within the slop: still a tap
    // A 50-point move is past the slop: it becomes a drag and the button loses its highlight, so
    // lifting later clicks nothing.
    d.touchMove({100, 100});
    EXPECT_FALSE(btn->isHighlighted());
    d.touchMove({100, 50});
    d.touchUp({100, 50});
    EXPECT_EQ(clicks, 0);
    // Net drag from 150 to 50 scrolls the content by 100.
    EXPECT_EQ(sv->contentOffset().y, 100);
    // Content moved up by 100: the button now stands at 0..100 on screen.
    d.tap({100, 50});
    EXPECT_EQ(clicks, 1);
}

// ---- collection views ---------------------------------------------------------------------

namespace {
// count items in every section, each cell dequeued from the class registered as "WordCell".
struct Grid : CollectionViewDataSource, CollectionViewDelegate {
    long count;
    std::vector<IndexPath> picked;
    explicit Grid(long n) : count(n) {}
    long numberOfItemsInSection(CollectionView&, long) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
        return cv.dequeueReusableCell("WordCell", ip);
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { picked.push_back(ip); }
};
}  // namespace

using CollectionTest = ViewTest;

TEST_F(CollectionTest, FlowLayoutFillsRowsAndSpreadsTheRest) {
    CollectionViewFlowLayout layout;
    layout.itemSize = {375.0 / 8, 375.0 / 8};
    layout.minimumInteritemSpacing = 0;
    layout.minimumLineSpacing = 0;
    auto cv = make<CollectionView>(Rect(0, 0, 375, 300), layout);
    cv->registerClass<CollectionViewCell>("WordCell");
    auto grid = std::make_shared<Grid>(26);
    cv->setDataSource(grid);
    cv->setDelegate(grid);
    cv->layoutIfNeeded();
    // Items of 375 / 8 make eight to a row, so item 9 is row 1, column 1. The 26 items take four
    // rows (8, 8, 8, 2), all inside 300.
    EXPECT_EQ(cv->frameForItemAtIndexPath(IndexPath::forItem(9, 0)), Rect(375.0 / 8, 375.0 / 8, 375.0 / 8, 375.0 / 8));
    EXPECT_NEAR(cv->contentSize().height, 4 * 375.0 / 8, 1e-9);
    EXPECT_EQ(cv->visibleCells().size(), 26u);  // 4 rows of 46.9 fit in 300

    // Three 100-wide items in 375 with spacing 10: spread edge to edge.
    layout.itemSize = {100, 50};
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 10;
    cv->setLayout(layout);
    // Three 100-wide items plus two gaps of 10 fit in 375, but four would not. The 75 left spreads
    // over two gaps of 37.5, so item 1 starts at 137.5 and item 2 ends at 375. Item 3 opens row 2
    // at 50 + 10 = 60.
    EXPECT_EQ(cv->frameForItemAtIndexPath(IndexPath::forItem(1, 0)).x(), 137.5);
    EXPECT_EQ(cv->frameForItemAtIndexPath(IndexPath::forItem(2, 0)).maxX(), 375);
    EXPECT_EQ(cv->frameForItemAtIndexPath(IndexPath::forItem(3, 0)).y(), 60);

    auto root = make<View>(Rect(0, 0, 375, 667));
    root->addSubview(cv);
    TouchDispatcher d(root.get());
    // x 150 is column 1 (137.5 to 237.5) and y 70 is row 2 (60 to 110), so the tap picks item 3 +
    // 1 = 4.
    d.tap({150, 70});
    EXPECT_EQ(grid->picked, (std::vector<IndexPath>{IndexPath::forItem(4, 0)}));
}
