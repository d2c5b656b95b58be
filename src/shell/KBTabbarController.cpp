#include "shell/KBTabbarController.h"

#include <vector>

#include "catalogue/HomeVC.h"
#include "catalogue/MyGameVC.h"
#include "catalogue/NewGameVC.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarItem.h"
#include "shell/BaseNavVC.h"
#include "shell/KBTabbar.h"
#include "usercentre/MessageVC.h"
#include "usercentre/MineVC.h"

namespace {

kit::ImagePtr namedImage(const std::string& name)
{
    return name.empty() ? nullptr : kit::Image::named(name);
}

}  // namespace

void KBTabbarController::viewDidLoad()
{
    kit::TabBarController::viewDidLoad();

    std::vector<std::shared_ptr<kit::ViewController>> navs;
    navs.push_back(addChildController(std::make_shared<HomeVC>(), "首页", "qv_home", "qv_home_color"));
    navs.push_back(addChildController(std::make_shared<NewGameVC>(), "新游", "qv_new", "qv_new_color"));
    navs.push_back(addChildController(std::make_shared<MyGameVC>(), "我的游戏", "", ""));
    navs.push_back(addChildController(std::make_shared<MessageVC>(), "消息", "qv_msg", "qv_msg_color"));
    navs.push_back(addChildController(std::make_shared<MineVC>(), "我的", "qv_mine", "qv_mine_color"));

    // A plain white bar without the hairline along its top edge: the drawn
    // outline with the bump is the bar's only upper edge.
    kit::TabBar::appearance().backgroundImage = imageWithColor(kit::Color::white());
    kit::TabBar::appearance().shadowImage = std::make_shared<const kit::Image>(kit::Image::Source::Pixels, 1.0);

    setCustomtabbar();
    setViewControllers(std::move(navs));
}

void KBTabbarController::setCustomtabbar()
{
    auto bar = std::make_shared<KBTabbar>();
    setTabBar(bar);
    bar->centerBtn->addTarget(std::static_pointer_cast<KBTabbarController>(shared_from_this()),
                              &KBTabbarController::centerBtnClick, kit::ControlEvent::TouchUpInside);
}

void KBTabbarController::centerBtnClick(kit::Button&)
{
    setSelectedIndex(2);
    tabBar()->setTintColor(kit::Color::fromHex(0xff5151));
}

void KBTabbarController::didReceiveMemoryWarning()
{
    kit::TabBarController::didReceiveMemoryWarning();
}

std::shared_ptr<BaseNavVC> KBTabbarController::addChildController(const std::shared_ptr<kit::ViewController>& vc,
                                                                   const std::string& title,
                                                                   const std::string& imageName,
                                                                   const std::string& selectedImageName)
{
    vc->setTitle(title);
    auto item = vc->tabBarItem();
    item->drawsImagesInOriginalColors = true;
    item->setImage(namedImage(imageName));
    item->setSelectedImage(namedImage(selectedImageName));
    kit::TextAttributes selected;
    selected.color = kit::Color::fromHex(0xff5151);
    item->setTitleTextAttributes(selected, kit::ControlState::Selected);
    return std::make_shared<BaseNavVC>(vc);
}

kit::ImagePtr KBTabbarController::imageWithColor(const kit::Color& color)
{
    return kit::Image::filled(color, kit::Size(1, 1), kit::Screen::main().scale());
}
