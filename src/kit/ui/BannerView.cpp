#include "kit/ui/BannerView.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Timer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace kit {

BannerView::BannerView() { init(); }

BannerView::BannerView(const Rect& frame) : View(frame) { init(); }

BannerView::~BannerView() {
    stopTimer();
    if (observer_) scrollView_->removeScrollObserver(observer_);
}

void BannerView::init() {
    masksToBounds = true;
    scrollView_ = std::make_shared<ScrollView>(bounds());
    scrollView_->pagingEnabled = true;
    scrollView_->bounces = false;
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->scrollsToTop = false;
    addSubview(scrollView_);
    pageControl_ = std::make_shared<PageControl>();
    pageControl_->hidesForSinglePage = true;
    pageControl_->userInteractionEnabled = false;
    addSubview(pageControl_);
    // The scroll view and the recognizer belong to this view, so their
    // callbacks cannot outlive it.
    observer_ = scrollView_->addScrollObserver([this](ScrollView& sv, ScrollEvent e) { scrolled(sv, e); });
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { tapped(); }));
}

void BannerView::scrolled(ScrollView& sv, ScrollEvent e) {
    switch (e) {
    case ScrollEvent::WillBeginDragging: stopTimer(); break;
    case ScrollEvent::DidScroll:
        // Under the finger (and as it goes on by itself) the dots follow what
        // shows most.
        if (sv.isDragging() || sv.isDecelerating())
            pageControl_->setCurrentPage(static_cast<long>(itemForPage(nearestPage())));
        break;
    case ScrollEvent::DidEndDragging:
        if (sv.isDecelerating()) break;
        pageSettled();
        startTimer();
        break;
    case ScrollEvent::DidEndDecelerating:
        pageSettled();
        startTimer();
        break;
    case ScrollEvent::DidEndScrollingAnimation: pageSettled(); break;
    default: break;
    }
}

void BannerView::setImageURLs(std::vector<std::string> urls, ImagePtr placeholder, ContentMode mode) {
    imageItems_.clear();
    for (auto& url : urls) {
        imageItems_.push_back([url, placeholder, mode]() -> ViewPtr {
            auto iv = std::make_shared<ImageView>();
            iv->contentMode = mode;
            iv->masksToBounds = true;
            iv->setImageURL(url, placeholder);
            return iv;
        });
    }
    useImageItems_ = true;
    reloadData();
}

void BannerView::setImageNames(std::vector<std::string> names, ContentMode mode) {
    imageItems_.clear();
    for (auto& name : names) {
        imageItems_.push_back([name, mode]() -> ViewPtr {
            auto iv = std::make_shared<ImageView>();
            iv->contentMode = mode;
            iv->masksToBounds = true;
            iv->setImageNamed(name);
            return iv;
        });
    }
    useImageItems_ = true;
    reloadData();
}

std::vector<ViewPtr> BannerView::makeItems() {
    std::vector<ViewPtr> items;
    if (useImageItems_) {
        for (auto& make : imageItems_) items.push_back(make());
        return items;
    }
    auto ds = dataSource_.lock();
    if (!ds) return items;
    const std::size_t n = ds->numberOfItemsInBanner(*this);
    for (std::size_t i = 0; i < n; ++i) {
        auto v = ds->bannerViewForItemAtIndex(*this, i);
        items.push_back(v ? v : std::make_shared<View>());
    }
    return items;
}

ViewPtr BannerView::makeCopy(std::size_t index) {
    ViewPtr copy;
    if (useImageItems_) {
        if (index < imageItems_.size()) copy = imageItems_[index]();
    } else if (auto ds = dataSource_.lock()) {
        copy = ds->bannerViewForItemAtIndex(*this, index);
    }
    // A source that hands out the item's own view (or one shown elsewhere)
    // gets a blank page in its place rather than losing the item.
    if (!copy || (index < items_.size() && copy == items_[index]) || copy->superview())
        copy = std::make_shared<View>();
    return copy;
}

void BannerView::addPage(const ViewPtr& item) {
    auto bg = std::make_shared<View>();
    bg->backgroundColor = itemBackgroundColor;
    bg->userInteractionEnabled = item->userInteractionEnabled;
    item->removeFromSuperview();
    bg->addSubview(item);
    backgrounds_.push_back(bg);
    pageItems_.push_back(item);
    scrollView_->addSubview(bg);
}

void BannerView::rebuildPages() {
    for (auto& v : backgrounds_) v->removeFromSuperview();
    backgrounds_.clear();
    pageItems_.clear();
    pagesLoop_ = loop_ && items_.size() >= 2;
    if (pagesLoop_) addPage(makeCopy(items_.size() - 1));
    for (auto& item : items_) addPage(item);
    if (pagesLoop_) addPage(makeCopy(0));
}

void BannerView::reloadData() {
    stopTimer();
    items_ = makeItems();
    rebuildPages();
    current_ = 0;
    pageControl_->setNumberOfPages(static_cast<long>(items_.size()));
    pageControl_->setCurrentPage(0);
    setNeedsLayout();
    layoutSubviews();
    scrollView_->setContentOffset(Point(bounds().width() * static_cast<double>(pageForItem(0)), 0));
    startTimer();
}

void BannerView::setLoops(bool on) {
    if (on == loop_) return;
    loop_ = on;
    if (items_.empty()) return;
    rebuildPages();
    setNeedsLayout();
    layoutSubviews();
    scrollView_->setContentOffset(Point(bounds().width() * static_cast<double>(pageForItem(current_)), 0));
}

void BannerView::layoutSubviews() {
    const Rect b = bounds();
    scrollView_->setFrame(b);
    for (std::size_t i = 0; i < backgrounds_.size(); ++i) {
        backgrounds_[i]->setFrame(Rect(b.width() * static_cast<double>(i), 0, b.width(), b.height()));
        pageItems_[i]->setFrame(Rect(0, 0, b.width(), b.height()));
    }
    scrollView_->setContentSize(Size(b.width() * static_cast<double>(backgrounds_.size()), b.height()));
    Size pc = pageControl_->sizeForNumberOfPages(static_cast<long>(items_.size()));
    pageControl_->setFrame(Rect((b.width() - pc.width) / 2, b.height() - pc.height - 4, pc.width, pc.height));
    // A page on its way (a turn, a swipe) keeps going.
    const bool moving = scrollView_->isDragging() || scrollView_->isDecelerating() || scrollView_->isAnimatingOffset();
    if (!moving && b.width() > 0)
        scrollView_->setContentOffset(Point(b.width() * static_cast<double>(pageForItem(current_)), 0));
}

void BannerView::setAutoScroll(bool on) {
    autoScroll_ = on;
    if (on) {
        startTimer();
    } else {
        stopTimer();
    }
}

void BannerView::setInterval(double seconds) {
    interval_ = seconds > 0 ? seconds : 3.0;
    if (timer_) {
        stopTimer();
        startTimer();
    }
}

void BannerView::didMoveToWindow() {
    if (window()) startTimer();
    else stopTimer();
}

void BannerView::startTimer() {
    stopTimer();
    if (!autoScroll_ || items_.size() < 2 || !window()) return;
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = Timer::scheduled(interval_, true, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<BannerView>(weak.lock())) self->tick();
    });
}

void BannerView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

std::size_t BannerView::itemForPage(std::size_t page) const {
    const std::size_t n = items_.size();
    if (n == 0) return 0;
    if (pagesLoop_) return (page + n - 1) % n;
    return std::min(page, n - 1);
}

std::size_t BannerView::nearestPage() const {
    const double w = bounds().width();
    if (w <= 0 || backgrounds_.empty()) return 0;
    const double page = std::round(scrollView_->contentOffset().x / w);
    return static_cast<std::size_t>(std::clamp(page, 0.0, static_cast<double>(backgrounds_.size() - 1)));
}

void BannerView::tick() {
    if (items_.size() < 2 || scrollView_->isDragging()) return;
    pageSettled();  // from where it rests (a copy stands for its item)
    const std::size_t page = pageForItem(current_) + 1;
    if (page >= backgrounds_.size()) {  // the last item, not looping
        stopTimer();
        return;
    }
    current_ = itemForPage(page);
    pageControl_->setCurrentPage(static_cast<long>(current_));
    scrollView_->setContentOffset(Point(bounds().width() * static_cast<double>(page), 0), true);
}

void BannerView::scrollToIndex(std::size_t index, bool animated) {
    if (index >= items_.size()) return;
    current_ = index;
    pageControl_->setCurrentPage(static_cast<long>(index));
    scrollView_->setContentOffset(Point(bounds().width() * static_cast<double>(pageForItem(index)), 0), animated);
}

// The content rests: on a copy it moves to the item the copy shows.
void BannerView::pageSettled() {
    const double w = bounds().width();
    if (w <= 0 || items_.empty()) return;
    const std::size_t page = nearestPage();
    const std::size_t item = itemForPage(page);
    const std::size_t home = pageForItem(item);
    if (page != home && !scrollView_->isDragging())
        scrollView_->setContentOffset(Point(w * static_cast<double>(home), 0));
    current_ = item;
    pageControl_->setCurrentPage(static_cast<long>(item));
}

void BannerView::tapped() {
    if (items_.empty()) return;
    // The item under the finger: the one that shows most (a turn the finger
    // stopped on its way ends there).
    pageSettled();
    const std::size_t index = current_;
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->bannerDidSelectItemAtIndex(*this, index);
    if (onSelect_) {
        auto handler = onSelect_;
        handler(index);
    }
}

}  // namespace kit
