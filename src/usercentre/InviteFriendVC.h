#pragma once
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "shell/BaseVC.h"

// The invitation page: the header picture with its own back button and the
// signed-in user's invitation totals (gold earned, friends invited), loaded
// each time the page is about to appear while a user is signed in. The
// navigation bar is hidden while it shows.
class InviteFriendVC : public BaseVC {
public:
    std::string className() const override { return "InviteFriendVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Loads the totals (invite_data, page 0).
    void addData();
    void initSubview();
    // The page's back button: pops the page.
    void back();

    std::shared_ptr<kit::ScrollView> mainScroll;
    std::shared_ptr<kit::Label> hdnumLabel;  // gold earned, "0.00" until loaded
    std::shared_ptr<kit::Label> rsnumLabel;  // friends invited, "0" until loaded
};
