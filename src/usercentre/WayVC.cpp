/*
 * Certificate-trust help screen. A web view shows the help page over all but the bottom 50 points,
 * and a grey bar there holds the "点我去信任" button. to_xr opens either the device-management settings
 * page or the provisioning-profile download, depending on the system version. The address builders
 * are static and need no instance.
 */
#include "usercentre/WayVC.h"

#include "kit/foundation/Settings.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/WebView.h"
#include "usercentre/ServiceClauseVC.h"

using kit::Color;
using kit::Rect;

// Shares ServiceClauseVC's site setting and its slash trimming.
std::string WayVC::helpURL() { return ServiceClauseVC::siteURL("/index.php/Index/yanzhen"); }

std::string WayVC::settingsURL() { return "prefs:root=General&path=ManagedConfigurationList"; }

std::string WayVC::profileURL()
{
    std::string host = kit::Settings::get("file_download_url", "http://down.vexo.example");
    // The same trimming as ServiceClauseVC::siteURL, so a host setting with a trailing slash still
    // yields one slash before the fixed path.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + "/2017/01/03/vexopro.mobileprovision";
}

void WayVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("iOS9应用“未信任的...”解决方法");
    view()->backgroundColor = Color::white();
    const Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    auto web = kit::make<kit::WebView>(Rect(0, 0, W, H - 50));
    view()->addSubview(web);
    web->loadRequest(helpURL());

    auto bar = kit::make<kit::View>(Rect(0, H - 50, W, 50));
    bar->backgroundColor = Color::fromHex(0xe8e8e8);
    view()->addSubview(bar);
    // Centred in the bar. For W = 375, x is 137.5. A radius of 15 on a 30-point-high button rounds
    // both ends fully.
    auto trust = kit::make<kit::Button>(kit::Button::Type::Custom, Rect((W - 100) / 2, 10, 100, 30));
    trust->backgroundColor = Color::fromHex(0xff5151);
    trust->cornerRadius = 15;
    trust->setTitle("点我去信任");
    trust->setTitleColor(Color::white());
    trust->titleLabel()->font = kit::Font::system(14);
    trust->addTarget(std::static_pointer_cast<WayVC>(shared_from_this()), &WayVC::to_xr,
                     kit::ControlEvent::TouchUpInside);
    bar->addSubview(trust);
}

void WayVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void WayVC::to_xr()
{
    // The comparison is against the numeric system version. Version 9.3 opens the settings page,
    // and 10.0 or later opens the profile.
    const bool before10 = kit::Device::current().systemVersionNumber() < 10.0;
    kit::Application::shared().openURL(before10 ? settingsURL() : profileURL());
}
