#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/VisibleCells.h"

namespace kit {

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// A vertical list of rows in sections, with optional section headers and
// footers and a table header and footer view.
//
// Only rows that intersect the visible area have live cells; a cell that
// scrolls out goes into a reuse pool by its reuse identifier, where
// dequeueReusableCell finds it. The data is loaded on the first layout or
// reloadData; the row, header and footer heights of every section are
// asked for then, the cells only when they show.
class TableView : public ScrollView {
public:
    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    std::string className() const override { return "TableView"; }
    TableViewStyle style() const { return style_; }

    void setDataSource(std::weak_ptr<TableViewDataSource> ds);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the scroll delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    double rowHeight = 44;
    double sectionHeaderHeight = 0;  // plain: 0 unless a header view or height is given
    double sectionFooterHeight = 0;
    TableViewCellSeparatorStyle separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor = Color::fromHex(0xc8c7cc);
    EdgeInsets separatorInset{0, 15, 0, 0};
    bool allowsSelection = true;

    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> v);

    // ---- cells ----------------------------------------------------------
    // A cell from the reuse pool (prepareForReuse called), else one made by
    // the factory registered for the identifier, else null.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;
    void registerCell(const std::string& identifier, CellFactory factory);
    template <class C>
    void registerClass(const std::string& identifier) {
        registerCell(identifier, [](const std::string& id) {
            return std::make_shared<C>(TableViewCellStyle::Default, id);
        });
    }

    void reloadData();
    // Row changes reload the table (the data source must already agree).
    void insertRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    // Inserted and deleted rows take effect at once; with an animation other
    // than None (and the table in a window) the screen shows them come and
    // go (see changeRows).
    void reloadSections(const std::vector<long>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);

    long numberOfSections();
    long numberOfRowsInSection(long section);
    // The live cell of a visible row, else null.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    // Content coordinates.
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    Rect rectForRowAtIndexPath(const IndexPath& ip);
    Rect rectForHeaderInSection(long section);
    Rect rectForFooterInSection(long section);
    std::shared_ptr<View> headerViewForSection(long section);
    std::shared_ptr<View> footerViewForSection(long section);
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated);
    // Number of cells on screen, and in the reuse pool.
    std::size_t liveCellCount() const { return cells_.size(); }
    std::size_t pooledCellCount() const;

    // ---- selection and editing -------------------------------------------
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    // By code: no delegate call.
    void selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition pos);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
    // As a user's tap on the row: selects it and tells the delegate
    // (nothing when selection is off or the row does not exist).
    void userSelectRow(const IndexPath& ip);
    // A user's swipe on the row and tap on its delete button: the data
    // source's commitEditingStyle(Delete) when it can edit the row and the
    // delegate's editing style is Delete. Returns whether it was asked.
    bool swipeToDelete(const IndexPath& ip);
    // Swipe to delete by touch, off unless turned on (a table whose data
    // source takes deletes): a finger moved left across a row slides the
    // row's content left and shows the delegate's delete button beside it,
    // at the row's right end (when the row can be deleted as above); a tap
    // on the button deletes the row, any other touch on the table, a scroll
    // or a reload takes the button away and slides the row back.
    bool swipeToDeleteEnabled = false;
    std::optional<IndexPath> rowShowingDeleteButton() const { return deleteRow_; }
    std::shared_ptr<View> deleteButton() const { return deleteButton_; }

    void layoutSubviews() override;
    void touchesBegan(const Touch& t) override;
    void touchesMoved(const Touch& t) override;
    void touchesEnded(const Touch& t) override;
    void touchesCancelled(const Touch& t) override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeDidChange(Size oldSize) override;

private:
    struct SectionInfo {
        long rows = 0;
        double top = 0;           // header top (content y)
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;  // rows + 1 entries: tops, then the end
    };
    void ensureLoaded();
    void computeGeometry();
    void tile();
    void changeRows(const std::vector<IndexPath>& inserted, const std::vector<IndexPath>& deleted,
                    TableViewRowAnimation animation);
    void clearLive();
    double sectionHeight(const SectionInfo& s) const;
    bool validIndexPath(const IndexPath& ip) const;
    bool canDelete(const IndexPath& ip);
    void showDeleteButton(const IndexPath& ip);
    void hideDeleteButton();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::shared_ptr<View> tableHeaderView_, tableFooterView_;
    std::vector<SectionInfo> sections_;
    bool loaded_ = false;
    bool tiling_ = false;
    VisibleCells<TableViewCell> cells_;
    std::map<std::string, CellFactory> factories_;
    std::map<long, std::shared_ptr<View>> headers_, footers_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    std::shared_ptr<View> deleteButton_;
    std::optional<IndexPath> deleteRow_;
    bool touchTakenByDeleteButton_ = false;  // the touch that took the button away does nothing else
};

}  // namespace kit
