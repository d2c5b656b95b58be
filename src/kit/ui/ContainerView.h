#pragma once
#include <functional>

#include "kit/ui/View.h"

namespace kit {

// The view of a container controller: a plain view that hands its layout to
// the controller (which places the child's view and its bars).
class ContainerView : public View {
public:
    using View::View;
    std::string className() const override { return "ContainerView"; }
    std::function<void()> onLayout;
    void layoutSubviews() override {
        if (onLayout) onLayout();
    }
};

}  // namespace kit
