#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Color.h"
#include "kit/ui/Image.h"
#include "kit/ui/TabBarController.h"

class BaseNavVC;

// The tab-bar shell: five tabs, each a screen inside its own BaseNavVC, in
// this order (other screens select a tab by its index):
//   0 首页 (HomeVC), 1 新游 (NewGameVC), 2 我的游戏 (MyGameVC, under the
//   raised centre button), 3 消息 (MessageVC), 4 我的 (MineVC).
// The bar is a KBTabbar; its centre button selects tab 2.
class KBTabbarController : public kit::TabBarController {
public:
    std::string className() const override { return "KBTabbarController"; }

    void viewDidLoad() override;
    // Puts a KBTabbar in place of the plain bar and routes its centre button.
    void setCustomtabbar();
    // The centre button: selects tab 2 and tints the bar #ff5151.
    void centerBtnClick(kit::Button& sender);
    void didReceiveMemoryWarning() override;

    // Titles the screen (and so its tab item), gives the item its image and
    // selected image in their own colours (an empty or unknown name gives
    // none) and the selected title colour #ff5151, and wraps the screen in a
    // new BaseNavVC, which it returns.
    std::shared_ptr<BaseNavVC> addChildController(const std::shared_ptr<kit::ViewController>& vc,
                                                  const std::string& title, const std::string& imageName,
                                                  const std::string& selectedImageName);

    // A 1 × 1 point image of one colour at the screen's scale.
    static kit::ImagePtr imageWithColor(const kit::Color& color);
};
