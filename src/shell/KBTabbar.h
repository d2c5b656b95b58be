#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TabBar.h"

// The shell's tab bar: a white background with a round bump in the middle
// of its top edge, and a raised round button standing over the centre tab
// (its top rises above the bar). Touches on the button are the button's,
// also above the bar's top edge.
class KBTabbar : public kit::TabBar {
public:
    KBTabbar();
    std::string className() const override { return "KBTabbar"; }

    void layoutSubviews() override;
    kit::ViewPtr hitTest(kit::Point p) override;

    // The curved background: an image view from 12 points above the bar to
    // its bottom edge, with the outline drawn by a shape and a soft shadow.
    std::shared_ptr<kit::ImageView> drawTabbarBgImageView();

    std::shared_ptr<kit::Button> centerBtn;
};
