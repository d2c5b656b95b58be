// A scroll step of a collection view (a grid of game icons, four to a row)
// and of a table view (rows of 80 points) as the item count grows: the
// cells that leave the screen go to the pool, those that come in are asked
// of the data source. A step should cost the same for 100 items as for
// 100 000 (compare the rows of one view).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "kit/ui/CollectionView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

using namespace kit;

namespace {

constexpr double kStep = 7.5;  // points a frame, a brisk flick

struct Grid : CollectionViewDataSource, CollectionViewDelegate {
    long count;
    explicit Grid(long n) : count(n) {}
    long numberOfItemsInSection(CollectionView&, long) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override {
        auto cell = cv.dequeueReusableCell("Icon", ip);
        cell->tag = static_cast<int>(ip.row);
        return cell;
    }
};

struct Rows : TableViewDataSource, TableViewDelegate {
    long count;
    explicit Rows(long n) : count(n) {}
    long numberOfRowsInSection(TableView&, long) override { return count; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
        auto cell = tv.dequeueReusableCell("Row");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
        cell->tag = static_cast<int>(ip.row);
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 80; }
};

// Scrolls down a step per iteration, back to the top at the end.
template <class V>
void scrollThrough(benchmark::State& state, V& view) {
    view.layoutIfNeeded();
    const double end = view.contentSize().height - view.bounds().height();
    double y = 0;
    for (auto _ : state) {
        y += kStep;
        if (y > end) y = 0;
        view.setContentOffset({0, y});
    }
    state.counters["items"] = static_cast<double>(state.range(0));
}

void BM_CollectionViewScroll(benchmark::State& state) {
    CollectionViewFlowLayout layout;
    layout.itemSize = {80, 100};
    layout.minimumLineSpacing = 12;
    layout.sectionInset = {10, 10, 10, 10};
    auto view = make<CollectionView>(Rect(0, 0, 375, 667), layout);
    view->registerClass<CollectionViewCell>("Icon");
    auto grid = std::make_shared<Grid>(state.range(0));
    view->setDataSource(grid);
    view->setDelegate(grid);
    scrollThrough(state, *view);
}
BENCHMARK(BM_CollectionViewScroll)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TableViewScroll(benchmark::State& state) {
    auto view = make<TableView>(Rect(0, 0, 375, 667));
    auto rows = std::make_shared<Rows>(state.range(0));
    view->setDataSource(rows);
    view->setDelegate(rows);
    scrollThrough(state, *view);
}
BENCHMARK(BM_TableViewScroll)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
