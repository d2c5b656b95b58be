#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/CollectionViewFlowLayout.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/VisibleCells.h"

namespace kit {

// A grid of items placed by a flow layout. Cell classes are registered by
// identifier; only visible items have live cells, the others' go to a
// reuse pool. The layout is worked out on reload (every item's size is
// asked for then); a scroll only looks at the lines of items on show.
class CollectionView : public ScrollView {
public:
    CollectionView(const Rect& frame, const CollectionViewFlowLayout& layout);
    ~CollectionView() override;
    std::string className() const override { return "CollectionView"; }

    CollectionViewFlowLayout& layout() { return layout_; }
    void setLayout(const CollectionViewFlowLayout& l);

    void setDataSource(std::weak_ptr<CollectionViewDataSource> ds);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the scroll delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    bool allowsSelection = true;

    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    void registerCell(const std::string& identifier, CellFactory factory);
    template <class C>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [] { return std::make_shared<C>(Rect()); });
    }
    // From the pool, else made by the registered factory, else a plain
    // CollectionViewCell.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& ip);

    void reloadData();
    long numberOfSections();
    long numberOfItemsInSection(long section);
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
    std::optional<IndexPath> indexPathForItemAtPoint(Point p);  // content coordinates
    Rect frameForItemAtIndexPath(const IndexPath& ip);
    void scrollToItemAtIndexPath(const IndexPath& ip, bool animated);
    std::size_t pooledCellCount() const;

    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void selectItemAtIndexPath(const IndexPath& ip, bool animated);
    void deselectItemAtIndexPath(const IndexPath& ip, bool animated);
    // As a user's tap on the item.
    void userSelectItem(const IndexPath& ip);

    void layoutSubviews() override;
    void touchesBegan(const Touch& t) override;
    void touchesMoved(const Touch& t) override;
    void touchesEnded(const Touch& t) override;
    void touchesCancelled(const Touch& t) override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeDidChange(Size oldSize) override;

private:
    // One line of items (a row when scrolling vertically) and the stretch
    // along the scroll axis it takes.
    struct Line {
        std::size_t section;
        std::size_t first, past;  // items
        double start, end;
    };
    void ensureLoaded();
    void computeLayout();
    void tile();
    void clearLive();
    // The lines that may meet (lo, hi) along the scroll axis.
    std::pair<std::size_t, std::size_t> linesMeeting(double lo, double hi) const;

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::vector<std::vector<Rect>> frames_;  // per section, per item (content coordinates)
    std::vector<Line> lines_;                // every section's, in content order
    bool linesVertical_ = true;              // the scroll axis lines_ were made for
    bool loaded_ = false;
    bool tiling_ = false;
    VisibleCells<CollectionViewCell> cells_;
    std::map<std::string, CellFactory> factories_;
    std::vector<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
};

}  // namespace kit
