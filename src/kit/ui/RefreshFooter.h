#pragma once
#include <memory>

#include "kit/ui/RefreshComponent.h"

namespace kit {

// Pull-up: a strip under the end of a scroll view's content; dragging the
// content up past its end by more than the strip's height and letting go
// refreshes (loads more). After endRefreshingWithNoMoreData it only shows
// that there is no more until resetNoMoreData.
class RefreshFooter : public RefreshComponent {
public:
    static constexpr double kHeight = 44;

    explicit RefreshFooter(Action action) : RefreshComponent(kHeight, std::move(action)) {}
    std::string className() const override { return "RefreshFooter"; }
    static std::shared_ptr<RefreshFooter> install(const std::shared_ptr<ScrollView>& sv, Action action);
    static std::shared_ptr<RefreshFooter> of(const ScrollView& sv);

    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

protected:
    bool pulledFarEnough(const ScrollView& sv) const override;
    void place(ScrollView& sv) override;
    std::string textFor(State s) const override;
};

}  // namespace kit
