#pragma once
#include <memory>

#include "kit/ui/RefreshComponent.h"

namespace kit {

// Pull-to-refresh: a strip above the content of a scroll view; dragging the
// content down more than its height and letting go refreshes.
class RefreshHeader : public RefreshComponent {
public:
    static constexpr double kHeight = 54;

    explicit RefreshHeader(Action action) : RefreshComponent(kHeight, std::move(action)) {}
    std::string className() const override { return "RefreshHeader"; }
    // Makes a header with `action` the header of `sv` (replacing any).
    static std::shared_ptr<RefreshHeader> install(const std::shared_ptr<ScrollView>& sv, Action action);
    // The header of `sv`, if it has one.
    static std::shared_ptr<RefreshHeader> of(const ScrollView& sv);

protected:
    bool pulledFarEnough(const ScrollView& sv) const override;
    void place(ScrollView& sv) override;
    std::string textFor(State s) const override;
};

}  // namespace kit
