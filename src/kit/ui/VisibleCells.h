#pragma once
// What a table view and a collection view share: the cells on show by index
// path, the pool of cells that scrolled out, and the search for the lines
// (rows, or lines of items) that meet the visible part of the content, so
// that a scroll step costs the same for a hundred items as for a million.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui/IndexPath.h"

namespace kit {

// The first and one past the last of `count` spans along the scroll axis
// that meet the open stretch (lo, hi): span i runs from start(i) to end(i),
// and neither starts nor ends ever go back from one span to the next. A
// span of no length meets nothing, but may lie inside the range returned.
template <class Start, class End>
std::pair<std::size_t, std::size_t> spansMeeting(std::size_t count, double lo, double hi, Start start, End end) {
    std::size_t first = 0, past = count;
    while (first < past) {  // the first span that ends after lo
        const std::size_t mid = first + (past - first) / 2;
        if (end(mid) > lo) past = mid;
        else first = mid + 1;
    }
    std::size_t last = first;
    while (last < count && start(last) < hi) ++last;
    return {first, last};
}

// The live cells of a list or grid by index path, and the reuse pool by
// reuse identifier. A cell without a reuse identifier is let go when it
// leaves the screen: nobody could dequeue it.
template <class Cell>
class VisibleCells {
public:
    using CellPtr = std::shared_ptr<Cell>;
    using Map = std::map<IndexPath, CellPtr>;

    const Map& cells() const { return visible_; }
    std::size_t size() const { return visible_.size(); }

    CellPtr find(const IndexPath& ip) const {
        auto it = visible_.find(ip);
        return it == visible_.end() ? nullptr : it->second;
    }
    std::optional<IndexPath> indexPathOf(const Cell& cell) const {
        for (const auto& [ip, c] : visible_)
            if (c.get() == &cell) return ip;
        return std::nullopt;
    }
    std::vector<CellPtr> all() const {
        std::vector<CellPtr> out;
        out.reserve(visible_.size());
        for (const auto& [ip, c] : visible_) out.push_back(c);
        return out;
    }
    std::vector<IndexPath> indexPaths() const {
        std::vector<IndexPath> out;
        out.reserve(visible_.size());
        for (const auto& [ip, c] : visible_) out.push_back(ip);
        return out;
    }

    // The cell at `ip` leaves the screen: unhighlighted, out of the view
    // tree, into the pool.
    void recycle(const IndexPath& ip) {
        auto it = visible_.find(ip);
        if (it == visible_.end()) return;
        CellPtr cell = std::move(it->second);
        visible_.erase(it);
        cell->setHighlighted(false);
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(std::move(cell));
    }
    void recycleAll() {
        while (!visible_.empty()) recycle(visible_.begin()->first);
    }
    // Recycles every cell whose index path is not in `needed` (sorted).
    void keepOnly(const std::vector<IndexPath>& needed) {
        std::vector<IndexPath> gone;
        auto n = needed.begin();
        for (const auto& [ip, cell] : visible_) {
            while (n != needed.end() && *n < ip) ++n;
            if (n == needed.end() || *n != ip) gone.push_back(ip);
        }
        for (const auto& ip : gone) recycle(ip);
    }
    // `cell` shows at `ip`. A data source may hand back a cell that is
    // still on show elsewhere: it leaves that place.
    void show(const IndexPath& ip, CellPtr cell) {
        for (auto it = visible_.begin(); it != visible_.end(); ++it)
            if (it->second == cell) {
                visible_.erase(it);
                break;
            }
        visible_[ip] = std::move(cell);
    }

    // A cell from the pool, prepared for reuse; null when the pool has
    // none of that identifier.
    CellPtr dequeue(const std::string& identifier) {
        auto it = pool_.find(identifier);
        if (it == pool_.end() || it->second.empty()) return nullptr;
        CellPtr cell = std::move(it->second.back());
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    std::size_t pooled() const {
        std::size_t n = 0;
        for (const auto& [id, cells] : pool_) n += cells.size();
        return n;
    }

private:
    Map visible_;
    std::map<std::string, std::vector<CellPtr>> pool_;
};

}  // namespace kit
