#pragma once
#include "kit/ui/Control.h"

namespace kit {

// A row of dots, one per page. A tap right of the current dot moves one
// page on, left of it one page back, and sends ValueChanged.
class PageControl : public Control {
public:
    PageControl();
    explicit PageControl(const Rect& frame);
    std::string className() const override { return "PageControl"; }

    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long n);
    long currentPage() const { return current_; }
    void setCurrentPage(long p);  // clamped to the pages
    bool hidesForSinglePage = false;
    Color pageIndicatorTintColor = Color::white().withAlpha(0.2);
    Color currentPageIndicatorTintColor = Color::white();

    Size sizeForNumberOfPages(long n) const;
    Rect dotRect(long page) const;
    void draw(Canvas& canvas, const Rect& dirty) override;

protected:
    void touchUpInside(const Touch& t) override;

private:
    long pages_ = 0, current_ = 0;
};

}  // namespace kit
