#include "catalogue/H5PlayVC.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/WebView.h"
#include "service/GameModel.h"
#include "service/ServerController.h"

void H5PlayVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    auto self = std::static_pointer_cast<H5PlayVC>(shared_from_this());

    setTitle(gameModel_ && gameModel_->gamename ? *gameModel_->gamename : std::string());

    auto backBtn = kit::make<kit::Button>(kit::Rect(0, 0, 50, 44));
    auto backImage = kit::make<kit::ImageView>(kit::Rect(15, 12, 10, 20));
    backImage->setImageNamed("qv_back");
    backBtn->addSubview(backImage);
    backBtn->addTarget(self, &H5PlayVC::back, kit::ControlEvent::TouchUpInside);
    navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(backBtn));

    web_ = kit::make<kit::WebView>(view()->bounds());
    web_->loadRequest(gameURL());
    view()->addSubview(web_);

    auto freshBtn = kit::make<kit::Button>(kit::Rect(0, 0, 40, 30));
    freshBtn->setTitle("刷新");
    freshBtn->setTitleColor(kit::Color::fromHex(0x666666));
    freshBtn->titleLabel()->font = kit::Font::system(13);
    freshBtn->addTarget(self, &H5PlayVC::fresh, kit::ControlEvent::TouchUpInside);
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withCustomView(freshBtn));
}

void H5PlayVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

std::string H5PlayVC::gettgid() const { return ServerController::gettgid(); }

std::string H5PlayVC::gameURL() const
{
    const std::string base = gameModel_ && gameModel_->download_url ? *gameModel_->download_url : std::string();
    return base + "&tgid=" + gettgid();
}

void H5PlayVC::fresh()
{
    if (web_)
        web_->loadRequest(gameURL());
}

void H5PlayVC::back() { dismiss(true); }
