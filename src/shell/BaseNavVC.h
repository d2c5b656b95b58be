#pragma once
#include <memory>
#include <string>

#include "kit/ui/Image.h"
#include "kit/ui/NavigationController.h"

// The navigation controller of every tab and of every screen presented over
// another: a white bar with black titles, and back-button titles moved out
// of sight.
class BaseNavVC : public kit::NavigationController {
public:
    BaseNavVC() = default;
    explicit BaseNavVC(std::shared_ptr<kit::ViewController> root)
        : kit::NavigationController(std::move(root)) {}
    std::string className() const override { return "BaseNavVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    kit::ImagePtr backImage;
};
