#include "kit/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"

namespace kit {

namespace {
double sane(double h) { return std::isfinite(h) && h > 0 ? h : 0; }
}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    backgroundColor = style == TableViewStyle::Grouped ? Color::fromHex(0xefeff4) : Color::white();
    if (style == TableViewStyle::Grouped) {
        sectionHeaderHeight = 10;
        sectionFooterHeight = 10;
    }
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds) {
    dataSource_ = std::move(ds);
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    delegate_ = std::move(d);
    std::shared_ptr<ScrollViewDelegate> sd = delegate_.lock();
    ScrollView::setDelegate(sd);
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(v);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    if (loaded_) {
        computeGeometry();
        tile();
    }
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(v);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (loaded_) {
        computeGeometry();
        tile();
    }
}

// ---- cells --------------------------------------------------------------

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    if (auto cell = cells_.dequeue(identifier)) return cell;
    auto f = factories_.find(identifier);
    if (f != factories_.end() && f->second) return f->second(identifier);
    return nullptr;
}

std::size_t TableView::pooledCellCount() const { return cells_.pooled(); }

void TableView::clearLive() {
    cells_.recycleAll();
    for (auto& [s, v] : headers_) v->removeFromSuperview();
    for (auto& [s, v] : footers_) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
}

// ---- geometry -------------------------------------------------------------

double TableView::sectionHeight(const SectionInfo& s) const {
    return s.headerHeight + (s.rowTops.back() - s.rowTops.front()) + s.footerHeight;
}

void TableView::computeGeometry() {
    sections_.clear();
    auto ds = dataSource();
    auto d = delegate();
    const double width = bounds().width();
    double y = 0;
    if (tableHeaderView_) {
        Rect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame({0, 0, width, f.height()});
        y = f.height();
    }
    long n = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
    sections_.reserve(static_cast<std::size_t>(n));
    for (long s = 0; s < n; ++s) {
        SectionInfo info;
        info.rows = std::max(0L, ds->numberOfRowsInSection(*this, s));
        double hh = d ? d->heightForHeaderInSection(*this, s) : -1;
        double fh = d ? d->heightForFooterInSection(*this, s) : -1;
        info.headerHeight = sane(hh < 0 ? sectionHeaderHeight : hh);
        info.footerHeight = sane(fh < 0 ? sectionFooterHeight : fh);
        info.top = y;
        y += info.headerHeight;
        info.rowTops.reserve(static_cast<std::size_t>(info.rows) + 1);
        for (long r = 0; r < info.rows; ++r) {
            info.rowTops.push_back(y);
            double h = d ? d->heightForRowAtIndexPath(*this, IndexPath::forRow(r, s)) : -1;
            y += sane(h < 0 ? rowHeight : h);
        }
        info.rowTops.push_back(y);
        y += info.footerHeight;
        sections_.push_back(std::move(info));
    }
    if (tableFooterView_) {
        Rect f = tableFooterView_->frame();
        tableFooterView_->setFrame({0, y, width, f.height()});
        y += f.height();
    }
    setContentSize({width, y});
}

bool TableView::validIndexPath(const IndexPath& ip) const {
    return ip.section >= 0 && ip.section < static_cast<long>(sections_.size()) && ip.row >= 0 &&
           ip.row < sections_[static_cast<std::size_t>(ip.section)].rows;
}

void TableView::ensureLoaded() {
    if (!loaded_) reloadData();
}

void TableView::reloadData() {
    auto self = weak_from_this().lock();
    hideDeleteButton();
    clearLive();
    loaded_ = true;
    selected_.reset();
    pressed_.reset();
    computeGeometry();
    // Rows that went away must not leave the offset past the new end (a
    // finger holds it where it is, and a glide goes on to the new end).
    Point off = contentOffset();
    Point mx = maxContentOffset();
    if (off.y > mx.y && !isDragging() && !isDecelerating()) setContentOffset({off.x, mx.y});
    tile();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation animation) {
    changeRows(ips, {}, animation);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation animation) {
    changeRows({}, ips, animation);
}

// Rows come and go as on the phone: a deleted row fades out where it was
// while the rows after it move up into its place; the rows after an
// inserted one move down and the new row fades in. The model (the rows,
// their cells and frames) changes at once, as after reloadData.
void TableView::changeRows(const std::vector<IndexPath>& inserted, const std::vector<IndexPath>& deleted,
                           TableViewRowAnimation animation) {
    const bool animated = loaded_ && animation != TableViewRowAnimation::None && window();
    if (!animated) {
        reloadData();
        return;
    }
    Animator::Timing timing;
    timing.duration = TransitionTimes::kRowChange;
    // Where each row on show stood, and what the deleted ones looked like.
    std::map<IndexPath, double> before;
    for (const auto& [ip, cell] : cells_.cells()) {
        before[ip] = cell->frame().y();
        // Under the rows: those after it close up over it as it fades.
        if (std::find(deleted.begin(), deleted.end(), ip) != deleted.end())
            Animator::fadeOutPicture(*cell, timing, true);
    }
    // The old layout, for rows that come into sight from off the screen.
    const std::vector<SectionInfo> oldSections = sections_;
    reloadData();
    // A row now at `ip` was at the place of the row it was before the change.
    auto oldIndex = [&](IndexPath ip) -> std::optional<IndexPath> {
        if (std::find(inserted.begin(), inserted.end(), ip) != inserted.end()) return std::nullopt;
        long row = ip.row;
        for (const auto& i : inserted)
            if (i.section == ip.section && i.row < ip.row) --row;
        // Walk up past deleted rows: each one before it moved it up by one.
        std::vector<long> gone;
        for (const auto& d : deleted)
            if (d.section == ip.section) gone.push_back(d.row);
        std::sort(gone.begin(), gone.end());
        for (long g : gone)
            if (g <= row) ++row;
        return IndexPath::forRow(row, ip.section);
    };
    for (const auto& [ip, cell] : cells_.cells()) {
        const auto was = oldIndex(ip);
        if (!was) {
            Animator::fade(*cell, 0, 1, timing);
            continue;
        }
        double from = cell->frame().y();
        if (auto it = before.find(*was); it != before.end()) {
            from = it->second;
        } else if (was->section >= 0 && static_cast<std::size_t>(was->section) < oldSections.size()) {
            const SectionInfo& old = oldSections[static_cast<std::size_t>(was->section)];
            if (was->row >= 0 && was->row < old.rows) from = old.rowTops[static_cast<std::size_t>(was->row)];
        }
        const double dy = from - cell->frame().y();
        if (dy != 0) Animator::slide(*cell, Point(0, dy), Point(), timing);
    }
}
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reloadData(); }
void TableView::reloadSections(const std::vector<long>&, TableViewRowAnimation) { reloadData(); }

void TableView::tile() {
    if (tiling_ || !loaded_) return;
    tiling_ = true;
    auto self = weak_from_this().lock();
    const Rect vis = bounds();
    const double width = vis.width();
    const double top = vis.minY(), bottom = vis.maxY();

    // Sections, then rows within them, follow each other down the content:
    // only those that meet the visible stretch are looked at.
    std::vector<IndexPath> needed;  // in index path order
    std::vector<long> visibleSections;
    const auto [firstSection, pastSection] = spansMeeting(
        sections_.size(), top, bottom, [this](std::size_t s) { return sections_[s].top; },
        [this](std::size_t s) { return sections_[s].top + sectionHeight(sections_[s]); });
    for (std::size_t s = firstSection; s < pastSection; ++s) {
        const SectionInfo& info = sections_[s];
        visibleSections.push_back(static_cast<long>(s));
        const auto& tops = info.rowTops;
        const auto [r0, r1] = spansMeeting(
            static_cast<std::size_t>(info.rows), top, bottom, [&tops](std::size_t r) { return tops[r]; },
            [&tops](std::size_t r) { return tops[r + 1]; });
        for (std::size_t r = r0; r < r1; ++r)
            if (tops[r + 1] > tops[r]) needed.push_back(IndexPath::forRow(static_cast<long>(r), static_cast<long>(s)));
    }
    cells_.keepOnly(needed);

    auto ds = dataSource();
    auto d = delegate();
    const bool separators = separatorStyle == TableViewCellSeparatorStyle::SingleLine;
    for (const auto& ip : needed) {
        const auto& tops = sections_[static_cast<std::size_t>(ip.section)].rowTops;
        Rect f{0, tops[static_cast<std::size_t>(ip.row)], width,
               tops[static_cast<std::size_t>(ip.row) + 1] - tops[static_cast<std::size_t>(ip.row)]};
        if (auto live = cells_.find(ip)) {
            live->setFrame(f);
            continue;
        }
        if (!ds) continue;
        auto cell = ds->cellForRowAtIndexPath(*this, ip);
        if (!cell) cell = std::make_shared<TableViewCell>();
        cells_.show(ip, cell);
        cell->setFrame(f);
        cell->setSeparator(separators, separatorColor);
        cell->separatorInset = separatorInset;
        cell->setSelected(selected_ && *selected_ == ip);
        insertSubview(cell, 0);
        if (d) d->willDisplayCell(*this, *cell, ip);
    }

    // Section headers and footers of the visible sections. In a plain table
    // a header stays pinned at the top while its section is on show.
    auto place = [&](std::map<long, std::shared_ptr<View>>& views, bool header) {
        for (auto it = views.begin(); it != views.end();) {
            if (!std::binary_search(visibleSections.begin(), visibleSections.end(), it->first)) {
                it->second->removeFromSuperview();
                it = views.erase(it);
            } else {
                ++it;
            }
        }
        for (long s : visibleSections) {
            const SectionInfo& info = sections_[static_cast<std::size_t>(s)];
            double h = header ? info.headerHeight : info.footerHeight;
            if (h <= 0) continue;
            auto it = views.find(s);
            if (it == views.end()) {
                if (!d) continue;
                auto v = header ? d->viewForHeaderInSection(*this, s) : d->viewForFooterInSection(*this, s);
                if (!v) continue;
                addSubview(v);
                it = views.emplace(s, v).first;
            }
            double y = header ? info.top : info.top + sectionHeight(info) - h;
            if (header && style_ == TableViewStyle::Plain) {
                double pinned = top + contentInset().top;
                double end = info.top + sectionHeight(info) - info.footerHeight - h;
                y = std::max(y, std::min(pinned, end));
            }
            it->second->setFrame({0, y, width, h});
            bringSubviewToFront(it->second);
        }
    };
    place(headers_, true);
    place(footers_, false);
    tiling_ = false;
}

void TableView::layoutSubviews() {
    if (!loaded_) {
        reloadData();
        return;
    }
    const double width = bounds().width();
    if (tableHeaderView_ && tableHeaderView_->frame().width() != width) computeGeometry();
    tile();
}

void TableView::contentOffsetDidChange() {
    if (deleteButton_ && isDragging()) hideDeleteButton();
    tile();
}

void TableView::boundsSizeDidChange(Size oldSize) {
    if (loaded_ && oldSize.width != bounds().width()) computeGeometry();
    tile();
}

// ---- queries --------------------------------------------------------------

long TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(sections_.size());
}

long TableView::numberOfRowsInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
    return sections_[static_cast<std::size_t>(section)].rows;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) {
    ensureLoaded();
    tile();
    return cells_.find(ip);
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    tile();
    return cells_.all();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    tile();
    return cells_.indexPaths();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    return cells_.indexPathOf(cell);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureLoaded();
    if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& tops = sections_[s].rowTops;
        if (sections_[s].rows == 0 || p.y < tops.front() || p.y >= tops.back()) continue;
        auto it = std::upper_bound(tops.begin(), tops.end(), p.y) - 1;
        long r = static_cast<long>(it - tops.begin());
        // Skip rows of zero height.
        while (r + 1 < static_cast<long>(tops.size()) - 1 && tops[static_cast<std::size_t>(r) + 1] <= p.y) ++r;
        return IndexPath::forRow(r, static_cast<long>(s));
    }
    return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    ensureLoaded();
    if (!validIndexPath(ip)) return {};
    const auto& tops = sections_[static_cast<std::size_t>(ip.section)].rowTops;
    double y = tops[static_cast<std::size_t>(ip.row)];
    return {0, y, bounds().width(), tops[static_cast<std::size_t>(ip.row) + 1] - y};
}

Rect TableView::rectForHeaderInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooterInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.top + sectionHeight(s) - s.footerHeight, bounds().width(), s.footerHeight};
}

std::shared_ptr<View> TableView::headerViewForSection(long section) {
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(long section) {
    auto it = footers_.find(section);
    return it == footers_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated) {
    ensureLoaded();
    if (!validIndexPath(ip)) return;
    Rect r = rectForRowAtIndexPath(ip);
    const double h = bounds().height();
    double y = contentOffset().y;
    switch (pos) {
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - h; break;
    case TableViewScrollPosition::None:
        if (r.minY() < y) y = r.minY();
        else if (r.maxY() > y + h) y = r.maxY() - h;
        break;
    }
    y = std::clamp(y, minContentOffset().y, maxContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// ---- selection and editing -------------------------------------------------

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition pos) {
    ensureLoaded();
    if (!validIndexPath(ip)) return;
    if (selected_ && *selected_ != ip)
        if (auto cell = cells_.find(*selected_)) cell->setSelected(false, animated);
    selected_ = ip;
    if (auto cell = cells_.find(ip)) cell->setSelected(true, animated);
    if (pos != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, pos, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    if (auto cell = cells_.find(ip)) cell->setSelected(false, animated);
    if (selected_ && *selected_ == ip) selected_.reset();
}

void TableView::userSelectRow(const IndexPath& ip) {
    ensureLoaded();
    if (!allowsSelection || !validIndexPath(ip)) return;
    auto self = weak_from_this().lock();
    auto d = delegate();
    if (selected_ && *selected_ != ip) {
        IndexPath prev = *selected_;
        deselectRowAtIndexPath(prev, false);
        if (d) d->didDeselectRowAtIndexPath(*this, prev);
    }
    selected_ = ip;
    if (auto cell = cells_.find(ip)) cell->setSelected(true, false);
    if (d) d->didSelectRowAtIndexPath(*this, ip);
}

bool TableView::canDelete(const IndexPath& ip) {
    ensureLoaded();
    if (!validIndexPath(ip)) return false;
    auto ds = dataSource();
    if (!ds || !ds->canEditRowAtIndexPath(*this, ip)) return false;
    auto d = delegate();
    auto style = d ? d->editingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
    return style == TableViewCellEditingStyle::Delete;
}

bool TableView::swipeToDelete(const IndexPath& ip) {
    auto self = weak_from_this().lock();
    if (!canDelete(ip)) return false;
    hideDeleteButton();
    if (auto ds = dataSource()) ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, ip);
    return true;
}

void TableView::showDeleteButton(const IndexPath& ip) {
    hideDeleteButton();
    constexpr double kWidth = 80;
    const Rect row = rectForRowAtIndexPath(ip);
    auto button = std::make_shared<Button>(Button::Type::Custom, Rect(row.maxX() - kWidth, row.y(), kWidth, row.height()));
    button->backgroundColor = Color::fromHex(0xff3b30);
    auto d = delegate();
    button->setTitle(d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip) : "Delete");
    button->setTitleColor(Color::white());
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    button->addTarget([weak, ip](Control&) {
        if (auto table = weak.lock()) table->swipeToDelete(ip);
    }, ControlEvent::TouchUpInside);
    deleteButton_ = button;
    deleteRow_ = ip;
    addSubview(button);
    // The row slides left and the button stands beside it.
    if (auto cell = cells_.find(ip)) cell->setSwipeOffset(kWidth);
}

void TableView::hideDeleteButton() {
    if (deleteButton_) deleteButton_->removeFromSuperview();
    if (deleteRow_)
        if (auto cell = cells_.find(*deleteRow_)) cell->setSwipeOffset(0);
    deleteButton_.reset();
    deleteRow_.reset();
}

// ---- touches ----------------------------------------------------------------

void TableView::touchesBegan(const Touch& t) {
    touchTakenByDeleteButton_ = deleteButton_ != nullptr;
    if (touchTakenByDeleteButton_) {
        hideDeleteButton();
        pressed_.reset();
        return;
    }
    const auto row = indexPathForRowAtPoint(t.locationIn(this));
    pressed_ = allowsSelection || swipeToDeleteEnabled ? row : std::nullopt;
    if (pressed_ && allowsSelection)
        if (auto cell = cells_.find(*pressed_)) cell->setHighlighted(true);
}

void TableView::touchesMoved(const Touch& t) {
    if (!swipeToDeleteEnabled || !pressed_ || touchTakenByDeleteButton_) return;
    const double dx = t.location.x - t.startLocation.x, dy = t.location.y - t.startLocation.y;
    if (dx > -30 || std::fabs(dx) < 2 * std::fabs(dy)) return;
    const IndexPath ip = *pressed_;
    pressed_.reset();
    if (auto cell = cells_.find(ip)) cell->setHighlighted(false);
    if (canDelete(ip)) showDeleteButton(ip);
}

void TableView::touchesEnded(const Touch& t) {
    if (touchTakenByDeleteButton_) {
        touchTakenByDeleteButton_ = false;
        return;
    }
    if (!pressed_ || !allowsSelection) {
        pressed_.reset();
        return;
    }
    IndexPath ip = *pressed_;
    pressed_.reset();
    if (auto cell = cells_.find(ip)) cell->setHighlighted(false);
    auto here = indexPathForRowAtPoint(t.locationIn(this));
    if (here && *here == ip) userSelectRow(ip);
}

void TableView::touchesCancelled(const Touch& t) {
    touchTakenByDeleteButton_ = false;
    if (pressed_)
        if (auto cell = cells_.find(*pressed_)) cell->setHighlighted(false);
    pressed_.reset();
}

}  // namespace kit
