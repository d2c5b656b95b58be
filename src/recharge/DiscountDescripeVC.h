#pragma once
#include <string>

#include "shell/BaseVC.h"

// The discount explanation page: one tall picture that scrolls, under a
// purple navigation bar titled "折扣说明". The back arrow and the bottom
// 100 points of the picture go back.
class DiscountDescripeVC : public BaseVC {
public:
    std::string className() const override { return "DiscountDescripeVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    // Shows the navigation bar in purple with white title and items.
    void viewWillAppear(bool animated) override;
    // Hides the navigation bar again and puts back the white bar with black
    // titles of the shared navigation controller.
    void viewWillDisappear(bool animated) override;
    // Pops the page, animated.
    void back();
};
