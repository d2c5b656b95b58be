#include "shell/BaseNavVC.h"

#include "kit/ui/AttributedString.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationBar.h"

void BaseNavVC::viewDidLoad()
{
    kit::NavigationController::viewDidLoad();
    auto bar = navigationBar();
    bar->setBarTintColor(kit::Color::white());
    bar->setTintColor(kit::Color::white());
    kit::TextAttributes title = bar->titleTextAttributes();
    title.color = kit::Color::black();
    bar->setTitleTextAttributes(title);
    kit::BarButtonItem::setBackButtonTitlePositionAdjustment(kit::Point(0, -60));
}

void BaseNavVC::didReceiveMemoryWarning()
{
    kit::NavigationController::didReceiveMemoryWarning();
}
