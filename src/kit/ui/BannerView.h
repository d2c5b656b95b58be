#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/BannerViewDataSource.h"
#include "kit/ui/BannerViewDelegate.h"
#include "kit/ui/Image.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"

namespace kit {

class PageControl;
class Timer;

// A carousel: items side by side in a paging scroll view, one page each,
// with a page control at the bottom. With autoScroll it turns one page on
// every `interval` seconds on the main run loop, animated; a looping
// carousel goes on from the last item to the first the same way, and a
// finger may swipe past either end to the other (a copy of the first item
// stands after the last and one of the last before the first; the
// carousel moves from a copy to its item once it rests there). A drag holds
// the timer until the content rests again.
// Out of any window (its tab not shown) it rests: no timer runs, and the
// interval starts again when it is back.
// A tap on an item tells the delegate (and the selection handler) its index.
//
// The items come from the data source, or from image addresses or bundle
// image names given directly.
class BannerView : public View {
public:
    using SelectionHandler = std::function<void(std::size_t index)>;

    BannerView();
    explicit BannerView(const Rect& frame);
    ~BannerView() override;
    std::string className() const override { return "BannerView"; }

    void setDataSource(std::weak_ptr<BannerViewDataSource> ds) { dataSource_ = std::move(ds); }
    void setDelegate(std::weak_ptr<BannerViewDelegate> d) { delegate_ = std::move(d); }
    void setSelectionHandler(SelectionHandler handler) { onSelect_ = std::move(handler); }
    // Items from image addresses (loaded with `placeholder`) or bundle names;
    // these take the place of the data source.
    void setImageURLs(std::vector<std::string> urls, ImagePtr placeholder = nullptr,
                      ContentMode mode = ContentMode::ScaleAspectFill);
    void setImageNames(std::vector<std::string> names, ContentMode mode = ContentMode::ScaleAspectFill);

    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on);
    bool loops() const { return loop_; }
    void setLoops(bool on);
    double interval() const { return interval_; }
    void setInterval(double seconds);
    // The background behind each item.
    Color itemBackgroundColor = Color::white();

    // Asks the data source again and starts at the first item.
    void reloadData();
    std::size_t numberOfItems() const { return items_.size(); }
    // The item shown, or the one a turn under way goes to.
    std::size_t currentIndex() const { return current_; }
    void scrollToIndex(std::size_t index, bool animated);
    ViewPtr itemView(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    std::shared_ptr<PageControl> pageControl() const { return pageControl_; }
    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    void init();
    std::vector<ViewPtr> makeItems();
    ViewPtr makeCopy(std::size_t index);
    // Lays the items (and, looping, their copies) out as pages again.
    void rebuildPages();
    void addPage(const ViewPtr& item);
    // Pages: one per item, and the two copies when it loops.
    bool hasCopies() const { return pagesLoop_; }
    std::size_t itemForPage(std::size_t page) const;
    std::size_t pageForItem(std::size_t index) const { return hasCopies() ? index + 1 : index; }
    // The page nearest to what the scroll view shows.
    std::size_t nearestPage() const;
    void scrolled(ScrollView& sv, ScrollEvent e);
    void startTimer();
    void stopTimer();
    void tick();
    void tapped();
    void pageSettled();

    std::weak_ptr<BannerViewDataSource> dataSource_;
    std::weak_ptr<BannerViewDelegate> delegate_;
    SelectionHandler onSelect_;
    std::vector<std::function<ViewPtr()>> imageItems_;  // for image lists
    bool useImageItems_ = false;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<PageControl> pageControl_;
    std::vector<ViewPtr> items_;
    std::vector<ViewPtr> backgrounds_;  // one a page, in page order
    std::vector<ViewPtr> pageItems_;    // the item view on each page
    bool pagesLoop_ = false;  // the pages were laid out with the copies
    std::size_t current_ = 0;
    bool autoScroll_ = true;
    bool loop_ = true;
    double interval_ = 3.0;
    std::shared_ptr<Timer> timer_;
    std::uint64_t observer_ = 0;
};

}  // namespace kit
