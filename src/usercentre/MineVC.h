#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "shell/BaseVC.h"

// The personal centre (tab 4 of the shell). Its "我的游戏" shortcut switches
// to the my-games tab.
class MineVC : public BaseVC {
public:
    std::string className() const override { return "MineVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // "我的游戏": selects tab 2 of the shell (no sign-in check here).
    void to_myGame();
    // A shortcut of the strip on the header picture: icon over white title.
    std::shared_ptr<kit::Button> createBtn(const std::string& title, const std::string& image);

    std::shared_ptr<kit::ScrollView> mainScroll;
};
