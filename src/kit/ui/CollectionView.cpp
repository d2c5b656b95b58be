#include "kit/ui/CollectionView.h"

#include <algorithm>
#include <cmath>

namespace kit {

CollectionView::CollectionView(const Rect& frame, const CollectionViewFlowLayout& layout)
    : ScrollView(frame), layout_(layout) {
    backgroundColor = Color::black();
}

CollectionView::~CollectionView() = default;

void CollectionView::setLayout(const CollectionViewFlowLayout& l) {
    layout_ = l;
    if (loaded_) {
        computeLayout();
        tile();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> ds) {
    dataSource_ = std::move(ds);
    loaded_ = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    delegate_ = std::move(d);
    std::shared_ptr<ScrollViewDelegate> sd = delegate_.lock();
    ScrollView::setDelegate(sd);
    loaded_ = false;
    setNeedsLayout();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
    factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier,
                                                                        const IndexPath&) {
    if (auto cell = cells_.dequeue(identifier)) return cell;
    std::shared_ptr<CollectionViewCell> cell;
    auto f = factories_.find(identifier);
    if (f != factories_.end() && f->second) cell = f->second();
    if (!cell) cell = std::make_shared<CollectionViewCell>();
    cell->setReuseIdentifier(identifier);
    return cell;
}

std::size_t CollectionView::pooledCellCount() const { return cells_.pooled(); }

void CollectionView::computeLayout() {
    frames_.clear();
    lines_.clear();
    auto ds = dataSource();
    auto d = delegate();
    const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    linesVertical_ = vertical;
    const Size box = bounds().size;
    double pos = 0;  // along the scroll axis
    long n = ds ? std::max(0L, ds->numberOfSectionsInCollectionView(*this)) : 0;
    for (long s = 0; s < n; ++s) {
        long count = std::max(0L, ds->numberOfItemsInSection(*this, s));
        EdgeInsets inset = layout_.sectionInset;
        double lineSpacing = layout_.minimumLineSpacing, itemSpacing = layout_.minimumInteritemSpacing;
        if (d) {
            if (auto v = d->insetForSectionAtIndex(*this, s)) inset = *v;
            if (auto v = d->minimumLineSpacingForSectionAtIndex(*this, s)) lineSpacing = *v;
            if (auto v = d->minimumInteritemSpacingForSectionAtIndex(*this, s)) itemSpacing = *v;
        }
        std::vector<Size> sizes;
        sizes.reserve(static_cast<std::size_t>(count));
        for (long i = 0; i < count; ++i) {
            Size sz = layout_.itemSize;
            if (d)
                if (auto v = d->sizeForItemAtIndexPath(*this, IndexPath::forItem(i, s))) sz = *v;
            sizes.push_back({std::max(0.0, sz.width), std::max(0.0, sz.height)});
        }
        // Across: the extent items line up in; along: the scroll axis.
        const double across = vertical ? box.width - inset.left - inset.right : box.height - inset.top - inset.bottom;
        const double startAcross = vertical ? inset.left : inset.top;
        pos += (vertical ? layout_.headerReferenceSize.height : layout_.headerReferenceSize.width);
        pos += vertical ? inset.top : inset.left;
        std::vector<Rect> frames(static_cast<std::size_t>(count));
        std::size_t i = 0;
        bool firstLine = true;
        while (i < sizes.size()) {
            // Gather one line.
            std::size_t j = i;
            double used = 0, thick = 0;
            while (j < sizes.size()) {
                double w = vertical ? sizes[j].width : sizes[j].height;
                double add = (j == i ? w : itemSpacing + w);
                if (j > i && used + add > across + 1e-6) break;
                used += add;
                thick = std::max(thick, vertical ? sizes[j].height : sizes[j].width);
                ++j;
            }
            if (!firstLine) pos += lineSpacing;
            firstLine = false;
            std::size_t k = j - i;
            double sum = 0;
            for (std::size_t q = i; q < j; ++q) sum += vertical ? sizes[q].width : sizes[q].height;
            double gap = k > 1 ? std::max(itemSpacing, (across - sum) / static_cast<double>(k - 1)) : 0;
            double cursor = k == 1 ? startAcross + (across - sum) / 2 : startAcross;
            for (std::size_t q = i; q < j; ++q) {
                const Size& sz = sizes[q];
                double itemThick = vertical ? sz.height : sz.width;
                double off = (thick - itemThick) / 2;  // centred in the line
                if (vertical) frames[q] = {cursor, pos + off, sz.width, sz.height};
                else frames[q] = {pos + off, cursor, sz.width, sz.height};
                cursor += (vertical ? sz.width : sz.height) + gap;
            }
            lines_.push_back({frames_.size(), i, j, pos, pos + thick});
            pos += thick;
            i = j;
        }
        pos += vertical ? inset.bottom : inset.right;
        pos += (vertical ? layout_.footerReferenceSize.height : layout_.footerReferenceSize.width);
        frames_.push_back(std::move(frames));
    }
    setContentSize(vertical ? Size(box.width, pos) : Size(pos, box.height));
}

void CollectionView::ensureLoaded() {
    if (!loaded_) reloadData();
}

void CollectionView::clearLive() { cells_.recycleAll(); }

std::pair<std::size_t, std::size_t> CollectionView::linesMeeting(double lo, double hi) const {
    return spansMeeting(
        lines_.size(), lo, hi, [this](std::size_t i) { return lines_[i].start; },
        [this](std::size_t i) { return lines_[i].end; });
}

void CollectionView::reloadData() {
    auto self = weak_from_this().lock();
    clearLive();
    loaded_ = true;
    selected_.clear();
    pressed_.reset();
    computeLayout();
    Point off = contentOffset(), mx = maxContentOffset();
    if ((off.y > mx.y || off.x > mx.x) && !isDragging() && !isDecelerating())
        setContentOffset({std::min(off.x, mx.x), std::min(off.y, mx.y)});
    tile();
}

void CollectionView::tile() {
    if (tiling_ || !loaded_) return;
    tiling_ = true;
    auto self = weak_from_this().lock();
    const Rect vis = bounds();
    // Only items of the lines that meet the visible stretch can show; an
    // item lies within its line along the scroll axis.
    std::vector<IndexPath> needed;  // in index path order, as the lines are
    const auto [first, past] = linesVertical_ ? linesMeeting(vis.minY(), vis.maxY())
                                              : linesMeeting(vis.minX(), vis.maxX());
    for (std::size_t l = first; l < past; ++l) {
        const Line& line = lines_[l];
        const auto& frames = frames_[line.section];
        for (std::size_t i = line.first; i < line.past; ++i)
            if (frames[i].intersects(vis))
                needed.push_back(IndexPath::forItem(static_cast<long>(i), static_cast<long>(line.section)));
    }
    cells_.keepOnly(needed);
    auto ds = dataSource();
    auto d = delegate();
    for (const auto& ip : needed) {
        const Rect f = frames_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
        if (auto live = cells_.find(ip)) {
            live->setFrame(f);
            continue;
        }
        if (!ds) continue;
        auto cell = ds->cellForItemAtIndexPath(*this, ip);
        if (!cell) cell = std::make_shared<CollectionViewCell>();
        cells_.show(ip, cell);
        cell->setFrame(f);
        cell->setSelected(std::find(selected_.begin(), selected_.end(), ip) != selected_.end());
        insertSubview(cell, 0);
        if (d) d->willDisplayCell(*this, *cell, ip);
    }
    tiling_ = false;
}

void CollectionView::layoutSubviews() {
    if (!loaded_) {
        reloadData();
        return;
    }
    tile();
}

void CollectionView::contentOffsetDidChange() { tile(); }

void CollectionView::boundsSizeDidChange(Size) {
    if (loaded_) computeLayout();
    tile();
}

long CollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(frames_.size());
}

long CollectionView::numberOfItemsInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(frames_.size())) return 0;
    return static_cast<long>(frames_[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& ip) {
    ensureLoaded();
    tile();
    return cells_.find(ip);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    ensureLoaded();
    tile();
    return cells_.all();
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    ensureLoaded();
    tile();
    return cells_.indexPaths();
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
    return cells_.indexPathOf(cell);
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) {
    ensureLoaded();
    // The lines whose stretch holds the point: start <= along < end.
    const double along = linesVertical_ ? p.y : p.x;
    const auto [first, past] = linesMeeting(along, std::nextafter(along, HUGE_VAL));
    for (std::size_t l = first; l < past; ++l) {
        const Line& line = lines_[l];
        for (std::size_t i = line.first; i < line.past; ++i)
            if (frames_[line.section][i].contains(p))
                return IndexPath::forItem(static_cast<long>(i), static_cast<long>(line.section));
    }
    return std::nullopt;
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) {
    ensureLoaded();
    if (ip.section < 0 || ip.section >= static_cast<long>(frames_.size())) return {};
    const auto& f = frames_[static_cast<std::size_t>(ip.section)];
    if (ip.row < 0 || ip.row >= static_cast<long>(f.size())) return {};
    return f[static_cast<std::size_t>(ip.row)];
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& ip, bool animated) {
    Rect r = frameForItemAtIndexPath(ip);
    if (r.isEmpty()) return;
    scrollRectToVisible(r, animated);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return selected_; }

void CollectionView::selectItemAtIndexPath(const IndexPath& ip, bool) {
    ensureLoaded();
    if (frameForItemAtIndexPath(ip).isEmpty() && numberOfItemsInSection(ip.section) <= ip.row) return;
    for (const auto& old : selected_)
        if (auto cell = cells_.find(old)) cell->setSelected(false);
    selected_ = {ip};
    if (auto cell = cells_.find(ip)) cell->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& ip, bool) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), ip), selected_.end());
    if (auto cell = cells_.find(ip)) cell->setSelected(false);
}

void CollectionView::userSelectItem(const IndexPath& ip) {
    ensureLoaded();
    if (!allowsSelection || ip.section < 0 || ip.row < 0 || ip.row >= numberOfItemsInSection(ip.section)) return;
    auto self = weak_from_this().lock();
    auto d = delegate();
    auto previous = selected_;
    for (const auto& old : previous)
        if (old != ip) {
            deselectItemAtIndexPath(old, false);
            if (d) d->didDeselectItemAtIndexPath(*this, old);
        }
    selected_ = {ip};
    if (auto cell = cells_.find(ip)) cell->setSelected(true);
    if (d) d->didSelectItemAtIndexPath(*this, ip);
}

void CollectionView::touchesBegan(const Touch& t) {
    pressed_ = allowsSelection ? indexPathForItemAtPoint(t.locationIn(this)) : std::nullopt;
    if (pressed_)
        if (auto cell = cells_.find(*pressed_)) cell->setHighlighted(true);
}

void CollectionView::touchesMoved(const Touch&) {}

void CollectionView::touchesEnded(const Touch& t) {
    if (!pressed_) return;
    IndexPath ip = *pressed_;
    pressed_.reset();
    if (auto cell = cells_.find(ip)) cell->setHighlighted(false);
    auto here = indexPathForItemAtPoint(t.locationIn(this));
    if (here && *here == ip) userSelectItem(ip);
}

void CollectionView::touchesCancelled(const Touch&) {
    if (pressed_)
        if (auto cell = cells_.find(*pressed_)) cell->setHighlighted(false);
    pressed_.reset();
}

}  // namespace kit
