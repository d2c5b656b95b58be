#include "kit/ui/ImageBrowser.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/Application.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
std::weak_ptr<ImageBrowser>& currentSlot() {
    static std::weak_ptr<ImageBrowser> browser;
    return browser;
}
}  // namespace

ImageBrowser::ImageBrowser() : View(Screen::main().bounds()) {
    backgroundColor = Color::black();
    scrollView_ = std::make_shared<ScrollView>(bounds());
    scrollView_->pagingEnabled = true;
    scrollView_->showsHorizontalScrollIndicator = false;
    addSubview(scrollView_);
    label_ = std::make_shared<Label>();
    label_->textColor = Color::white();
    label_->font = Font::system(16);
    label_->textAlignment = TextAlignment::Center;
    label_->userInteractionEnabled = false;
    addSubview(label_);
    // Owned by this view: the callbacks cannot outlive it.
    observer_ = scrollView_->addScrollObserver([this](ScrollView&, ScrollEvent e) {
        if (e == ScrollEvent::DidScroll || e == ScrollEvent::DidEndDecelerating) updateLabel();
    });
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { dismiss(); }));
}

std::shared_ptr<ImageBrowser> ImageBrowser::show(const std::vector<std::shared_ptr<ImageView>>& sources,
                                                 std::size_t index) {
    std::vector<std::shared_ptr<ImageView>> pages;
    for (const auto& src : sources) {
        auto page = std::make_shared<ImageView>();
        page->contentMode = ContentMode::ScaleAspectFit;
        if (src && !src->imageURL().empty()) {
            page->setImageURL(src->imageURL(), src->image());
        } else if (src) {
            page->setImage(src->image());
        }
        pages.push_back(page);
    }
    auto browser = std::make_shared<ImageBrowser>();
    browser->setPages(std::move(pages), index);
    browser->present();
    return browser;
}

std::shared_ptr<ImageBrowser> ImageBrowser::show(const std::vector<std::shared_ptr<ImageView>>& sources,
                                                 const ViewPtr& selected) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] && sources[i] == selected) index = i;
    }
    return show(sources, index);
}

std::shared_ptr<ImageBrowser> ImageBrowser::showURLs(const std::vector<std::string>& urls, std::size_t index,
                                                     ImagePtr placeholder) {
    std::vector<std::shared_ptr<ImageView>> pages;
    for (const auto& url : urls) {
        auto page = std::make_shared<ImageView>();
        page->contentMode = ContentMode::ScaleAspectFit;
        page->setImageURL(url, placeholder);
        pages.push_back(page);
    }
    auto browser = std::make_shared<ImageBrowser>();
    browser->setPages(std::move(pages), index);
    browser->present();
    return browser;
}

std::shared_ptr<ImageBrowser> ImageBrowser::current() {
    auto b = currentSlot().lock();
    return b && b->isShowing() ? b : nullptr;
}

void ImageBrowser::setPages(std::vector<std::shared_ptr<ImageView>> pages, std::size_t index) {
    for (auto& p : pages_) p->removeFromSuperview();
    pages_ = std::move(pages);
    for (auto& p : pages_) scrollView_->addSubview(p);
    layoutSubviews();
    scrollToIndex(pages_.empty() ? 0 : std::min(index, pages_.size() - 1));
}

void ImageBrowser::present() {
    auto window = Application::shared().keyWindow();
    if (!window) return;
    setFrame(window->bounds());
    window->addSubview(shared_from_this());
    currentSlot() = std::static_pointer_cast<ImageBrowser>(shared_from_this());
    layoutSubviews();
}

void ImageBrowser::dismiss() {
    auto keep = shared_from_this();
    removeFromSuperview();
}

std::size_t ImageBrowser::currentIndex() const {
    const double w = bounds().width();
    if (w <= 0 || pages_.empty()) return 0;
    long page = std::lround(scrollView_->contentOffset().x / w);
    return static_cast<std::size_t>(std::clamp(page, 0L, static_cast<long>(pages_.size()) - 1));
}

void ImageBrowser::scrollToIndex(std::size_t index) {
    if (index >= pages_.size()) return;
    scrollView_->setContentOffset(Point(bounds().width() * static_cast<double>(index), 0));
    updateLabel();
}

std::shared_ptr<ImageView> ImageBrowser::pageView(std::size_t index) const {
    return index < pages_.size() ? pages_[index] : nullptr;
}

void ImageBrowser::updateLabel() {
    if (pages_.empty()) {
        label_->setText("");
        return;
    }
    label_->setText(std::to_string(currentIndex() + 1) + "/" + std::to_string(pages_.size()));
}

void ImageBrowser::layoutSubviews() {
    const Rect b = bounds();
    const std::size_t index = currentIndex();
    scrollView_->setFrame(b);
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setFrame(Rect(b.width() * static_cast<double>(i), 0, b.width(), b.height()));
    scrollView_->setContentSize(Size(b.width() * static_cast<double>(pages_.size()), b.height()));
    if (!scrollView_->isDragging()) scrollView_->setContentOffset(Point(b.width() * static_cast<double>(index), 0));
    label_->setFrame(Rect(0, 30, b.width(), 24));
}

}  // namespace kit
