#include "kit/ui/BannerView.h"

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
    observer_ = scrollView_->addScrollObserver([this](ScrollView&, ScrollEvent e) {
        switch (e) {
        case ScrollEvent::WillBeginDragging: stopTimer(); break;
        case ScrollEvent::DidEndDecelerating:
            pageSettled();
            startTimer();
            break;
        case ScrollEvent::DidEndScrollingAnimation: pageSettled(); break;
        default: break;
        }
    });
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { tapped(); }));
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

void BannerView::reloadData() {
    stopTimer();
    for (auto& v : backgrounds_) v->removeFromSuperview();
    backgrounds_.clear();
    items_ = makeItems();
    for (auto& item : items_) {
        auto bg = std::make_shared<View>();
        bg->backgroundColor = itemBackgroundColor;
        bg->userInteractionEnabled = item->userInteractionEnabled;
        item->removeFromSuperview();
        bg->addSubview(item);
        backgrounds_.push_back(bg);
        scrollView_->addSubview(bg);
    }
    current_ = 0;
    pageControl_->setNumberOfPages(static_cast<long>(items_.size()));
    pageControl_->setCurrentPage(0);
    setNeedsLayout();
    layoutSubviews();
    scrollView_->setContentOffset(Point(0, 0));
    startTimer();
}

void BannerView::layoutSubviews() {
    const Rect b = bounds();
    scrollView_->setFrame(b);
    for (std::size_t i = 0; i < backgrounds_.size(); ++i) {
        backgrounds_[i]->setFrame(Rect(b.width() * static_cast<double>(i), 0, b.width(), b.height()));
        items_[i]->setFrame(Rect(0, 0, b.width(), b.height()));
    }
    scrollView_->setContentSize(Size(b.width() * static_cast<double>(items_.size()), b.height()));
    Size pc = pageControl_->sizeForNumberOfPages(static_cast<long>(items_.size()));
    pageControl_->setFrame(Rect((b.width() - pc.width) / 2, b.height() - pc.height - 4, pc.width, pc.height));
    if (!scrollView_->isDragging() && b.width() > 0)
        scrollView_->setContentOffset(Point(b.width() * static_cast<double>(current_), 0));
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

void BannerView::tick() {
    if (items_.size() < 2) return;
    std::size_t next = current_ + 1;
    if (next >= items_.size()) {
        if (!loop_) {
            stopTimer();
            return;
        }
        // Back to the first item without running through the others.
        scrollToIndex(0, false);
        return;
    }
    scrollToIndex(next, true);
}

void BannerView::scrollToIndex(std::size_t index, bool animated) {
    if (index >= items_.size()) return;
    current_ = index;
    pageControl_->setCurrentPage(static_cast<long>(index));
    scrollView_->setContentOffset(Point(bounds().width() * static_cast<double>(index), 0), animated);
}

void BannerView::pageSettled() {
    const double w = bounds().width();
    if (w <= 0 || items_.empty()) return;
    long page = std::lround(scrollView_->contentOffset().x / w);
    page = std::max(0L, std::min(page, static_cast<long>(items_.size()) - 1));
    current_ = static_cast<std::size_t>(page);
    pageControl_->setCurrentPage(page);
}

void BannerView::tapped() {
    if (items_.empty()) return;
    const std::size_t index = current_;
    auto keep = weak_from_this().lock();
    if (auto d = delegate_.lock()) d->bannerDidSelectItemAtIndex(*this, index);
    if (onSelect_) {
        auto handler = onSelect_;
        handler(index);
    }
}

}  // namespace kit
