#include "shell/BaseVC.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"

void BaseVC::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    view()->backgroundColor = kit::Color::fromHex(0xeeeeee);
    navigationItem()->setHidesBackButton(true);

    backButton_ = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(15, 12, 10, 20));
    backButton_->setBackgroundImage(kit::Image::named("qv_back.png"));
    backButton_->addTarget(std::static_pointer_cast<BaseVC>(shared_from_this()), &BaseVC::goBackAction,
                           kit::ControlEvent::TouchUpInside);
    navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(backButton_));
}

void BaseVC::didReceiveMemoryWarning()
{
    kit::ViewController::didReceiveMemoryWarning();
}

void BaseVC::goBackAction()
{
    if (auto nav = navigationController())
        nav->pop(true);
}
