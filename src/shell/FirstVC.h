#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ScrollViewDelegate.h"
#include "kit/ui/ViewController.h"

// The first-run guide: four full-screen pictures side by side, paged
// horizontally. The lower half of the fourth picture is a button that
// presents the tab-bar shell over the guide.
class FirstVC : public kit::ViewController, public kit::ScrollViewDelegate {
public:
    std::string className() const override { return "FirstVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // Keeps the (hidden) page control on the page that is mostly in view.
    void scrollViewDidScroll(kit::ScrollView& sv) override;
    // Scrolls to the page control's page.
    void pageControlClick();
    // Presents a new tab-bar shell over the guide.
    void startBtnClick();

    std::shared_ptr<kit::ScrollView> scrollView;
    std::shared_ptr<kit::PageControl> pageControl;
    std::shared_ptr<kit::Button> startBtn;
};
