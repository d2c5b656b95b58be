#include "recharge/DiscountDescripeVC.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"

namespace {

constexpr std::uint32_t kPurple = 0x721aa6;
// Width to height of the explanation picture.
constexpr double kPictureRatio = 2147.0 / 720.0;

void styleBar(const std::shared_ptr<kit::NavigationController>& nav, kit::Color bar, kit::Color tint,
              kit::Color title)
{
    auto navBar = nav->navigationBar();
    navBar->setBarTintColor(bar);
    navBar->setTintColor(tint);
    kit::TextAttributes attrs = navBar->titleTextAttributes();
    attrs.color = title;
    navBar->setTitleTextAttributes(attrs);
}

}  // namespace

void DiscountDescripeVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    setTitle("折扣说明");
    view()->backgroundColor = kit::Color::white();

    const kit::Rect screen = kit::Screen::main().bounds();
    const double SW = screen.width();
    const double pictureH = SW * kPictureRatio;

    auto scroll = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, SW, screen.height()));
    view()->addSubview(scroll);

    auto picture = std::make_shared<kit::ImageView>(kit::Rect(0, 0, SW, pictureH));
    picture->setImageNamed("qv_gl.png");
    scroll->addSubview(picture);
    scroll->setContentSize(kit::Size(0, pictureH));

    auto self = std::static_pointer_cast<DiscountDescripeVC>(shared_from_this());

    auto backHolder = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, 50, 44));
    auto arrow = std::make_shared<kit::ImageView>(kit::Rect(5, 12, 10, 20));
    arrow->setImageNamed("qv_back_white");
    backHolder->addSubview(arrow);
    backHolder->addTarget(self, &DiscountDescripeVC::back, kit::ControlEvent::TouchUpInside);
    navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(backHolder));

    auto backZone = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, pictureH - 100, SW, 100));
    backZone->addTarget(self, &DiscountDescripeVC::back, kit::ControlEvent::TouchUpInside);
    scroll->addSubview(backZone);
}

void DiscountDescripeVC::didReceiveMemoryWarning()
{
    BaseVC::didReceiveMemoryWarning();
}

void DiscountDescripeVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(false, animated);
        styleBar(nav, kit::Color::fromHex(kPurple), kit::Color::fromHex(kPurple), kit::Color::white());
    }
}

void DiscountDescripeVC::viewWillDisappear(bool animated)
{
    BaseVC::viewWillDisappear(animated);
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(true, animated);
        styleBar(nav, kit::Color::white(), kit::Color::white(), kit::Color::black());
    }
}

void DiscountDescripeVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}
