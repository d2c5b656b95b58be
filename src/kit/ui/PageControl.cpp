#include "kit/ui/PageControl.h"

#include <algorithm>

namespace kit {

namespace {
constexpr double kDot = 7;
constexpr double kPitch = 16;  // dot plus gap
}  // namespace

PageControl::PageControl() = default;

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(long n) {
    pages_ = std::max(0L, n);
    current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
}

void PageControl::setCurrentPage(long p) { current_ = std::clamp(p, 0L, std::max(0L, pages_ - 1)); }

Size PageControl::sizeForNumberOfPages(long n) const {
    return {n > 0 ? (n - 1) * kPitch + kDot : 0, 37};
}

Rect PageControl::dotRect(long page) const {
    double total = sizeForNumberOfPages(pages_).width;
    const Rect b = bounds();
    double x0 = b.midX() - total / 2;
    return {x0 + page * kPitch, b.midY() - kDot / 2, kDot, kDot};
}

void PageControl::draw(Canvas& canvas, const Rect& dirty) {
    if (pages_ == 0 || (hidesForSinglePage && pages_ == 1)) return;
    for (long i = 0; i < pages_; ++i) {
        Rect r = dotRect(i);
        canvas.fillRoundedRect(r, kDot / 2, i == current_ ? currentPageIndicatorTintColor : pageIndicatorTintColor);
    }
}

void PageControl::touchUpInside(const Touch& t) {
    if (pages_ == 0) return;
    Point p = t.locationIn(this);
    Rect cur = dotRect(current_);
    long next = current_;
    if (p.x >= cur.midX()) next = std::min(pages_ - 1, current_ + 1);
    else next = std::max(0L, current_ - 1);
    if (next != current_) {
        current_ = next;
        sendActions(ControlEvent::ValueChanged);
    }
}

}  // namespace kit
