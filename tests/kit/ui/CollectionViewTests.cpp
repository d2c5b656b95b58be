#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Label.h"

using namespace kit;

namespace {

// Items of varying sizes in several sections, each with its own inset and
// spacing, so that lines hold different numbers of items of different
// thickness, and items sit off the centre line of their line.
struct Mosaic : CollectionViewDataSource, CollectionViewDelegate {
    std::vector<long> counts;
    int made = 0;

    explicit Mosaic(std::vector<long> c) : counts(std::move(c)) {}
    long numberOfSectionsInCollectionView(CollectionView&) override { return static_cast<long>(counts.size()); }
    long numberOfItemsInSection(CollectionView&, long s) override { return counts[static_cast<std::size_t>(s)]; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
        const std::size_t before = cv.pooledCellCount();
        auto cell = cv.dequeueReusableCell("Tile", ip);
        if (cv.pooledCellCount() == before) ++made;
        cell->tag = static_cast<int>(ip.section * 100000 + ip.row);
        return cell;
    }
    std::optional<Size> sizeForItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
        const long k = ip.row * 7 + ip.section * 3;
        return Size(40 + static_cast<double>(k % 5) * 23, 30 + static_cast<double>(k % 4) * 17);
    }
    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, long s) override {
        return EdgeInsets{5.0 * static_cast<double>(s), 8, 12, 8};
    }
    std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, long s) override {
        return s % 2 ? 0.0 : 6.0;
    }
};

std::shared_ptr<CollectionView> makeGrid(const std::shared_ptr<Mosaic>& data, ScrollDirection direction) {
    CollectionViewFlowLayout layout;
    layout.scrollDirection = direction;
    layout.minimumInteritemSpacing = 4;
    layout.headerReferenceSize = {20, 20};
    auto cv = make<CollectionView>(Rect(0, 0, 375, 300), layout);
    cv->registerClass<CollectionViewCell>("Tile");
    cv->setDataSource(data);
    cv->setDelegate(data);
    cv->layoutIfNeeded();
    return cv;
}

// What a look at every item's frame finds.
std::vector<IndexPath> itemsMeeting(CollectionView& cv, const Rect& area) {
    std::vector<IndexPath> out;
    for (long s = 0; s < cv.numberOfSections(); ++s)
        for (long i = 0; i < cv.numberOfItemsInSection(s); ++i)
            if (cv.frameForItemAtIndexPath(IndexPath::forItem(i, s)).intersects(area))
                out.push_back(IndexPath::forItem(i, s));
    return out;
}

std::optional<IndexPath> itemAt(CollectionView& cv, Point p) {
    for (long s = 0; s < cv.numberOfSections(); ++s)
        for (long i = 0; i < cv.numberOfItemsInSection(s); ++i)
            if (cv.frameForItemAtIndexPath(IndexPath::forItem(i, s)).contains(p)) return IndexPath::forItem(i, s);
    return std::nullopt;
}

}  // namespace

using CollectionViewTest = ViewTest;

// The cells on show and the item under a point are found from the lines
// near the visible stretch; at every offset, on both scroll axes, with
// empty sections, edges that touch and partly covered items, they must be
// exactly what a look at every item finds.
TEST_F(CollectionViewTest, VisibleItemsAndHitsAreThoseOfAFullSearchAtEveryOffset) {
    for (const ScrollDirection direction : {ScrollDirection::Vertical, ScrollDirection::Horizontal}) {
        SCOPED_TRACE(direction == ScrollDirection::Vertical ? "vertical" : "horizontal");
        auto data = std::make_shared<Mosaic>(std::vector<long>{23, 0, 1, 40, 0, 17});
        auto cv = makeGrid(data, direction);
        const bool vertical = direction == ScrollDirection::Vertical;
        const double extent = vertical ? cv->contentSize().height : cv->contentSize().width;
        ASSERT_GT(extent, 1000);
        for (double at = -40; at < extent + 40; at += 7.25) {
            cv->setContentOffset(vertical ? Point{0, at} : Point{at, 0});
            const Rect shown = cv->bounds();
            ASSERT_EQ(cv->indexPathsForVisibleItems(), itemsMeeting(*cv, shown)) << "offset " << at;
            for (const auto& cell : cv->visibleCells()) {
                const auto ip = cv->indexPathForCell(*cell);
                ASSERT_TRUE(ip);
                EXPECT_EQ(cell->tag, ip->section * 100000 + ip->row);
                const Rect f = cell->frame(), want = cv->frameForItemAtIndexPath(*ip);
                EXPECT_NEAR(f.x(), want.x(), 1e-9);
                EXPECT_NEAR(f.y(), want.y(), 1e-9);
            }
            for (double across = 1; across < 375; across += 61) {
                const Point p = vertical ? Point{across, at + 13.5} : Point{at + 13.5, across / 375 * 290};
                ASSERT_EQ(cv->indexPathForItemAtPoint(p), itemAt(*cv, p)) << "point " << p.x << "," << p.y;
            }
        }
    }
}

TEST_F(CollectionViewTest, TenThousandItemsKeepABoundedNumberOfCells) {
    auto data = std::make_shared<Mosaic>(std::vector<long>{10000});
    auto cv = makeGrid(data, ScrollDirection::Vertical);
    const double end = cv->contentSize().height - cv->bounds().height();
    const std::size_t onScreen = cv->visibleCells().size();
    ASSERT_GT(onScreen, 5u);

    // A user flicking all the way down, a screen at a time.
    while (cv->contentOffset().y < end) cv->setContentOffset({0, std::min(end, cv->contentOffset().y + 280)});
    const auto last = cv->cellForItemAtIndexPath(IndexPath::forItem(9999, 0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->tag, 9999);
    EXPECT_EQ(cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0)), nullptr);
    EXPECT_LE(cv->visibleCells().size() + cv->pooledCellCount(), 3 * onScreen);
    EXPECT_LE(data->made, static_cast<int>(3 * onScreen));
    // Cells on show are subviews; scrolled-out ones are not.
    std::size_t cellsInTree = 0;
    for (auto& v : cv->subviews())
        if (std::dynamic_pointer_cast<CollectionViewCell>(v)) ++cellsInTree;
    EXPECT_EQ(cellsInTree, cv->visibleCells().size());

    // A reload with fewer items takes the offset back within the content
    // and shows the new last items.
    data->counts = {30};
    cv->reloadData();
    EXPECT_EQ(cv->indexPathsForVisibleItems(), itemsMeeting(*cv, cv->bounds()));
    EXPECT_NE(cv->cellForItemAtIndexPath(IndexPath::forItem(29, 0)), nullptr);
}
