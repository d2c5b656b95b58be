#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"

// The base of every content screen: a light grey background and, in place
// of the system back button, an image button that pops the screen.
class BaseVC : public kit::ViewController {
public:
    std::string className() const override { return "BaseVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // The back button's action: pops the top screen of the navigation stack,
    // animated (nothing at the root of the stack).
    virtual void goBackAction();

    // The back button placed as the left bar item (null before the view loads).
    std::shared_ptr<kit::Button> backButton() const { return backButton_; }

private:
    std::shared_ptr<kit::Button> backButton_;
};
