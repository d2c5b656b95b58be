#include "usercentre/MessageDetailVC.h"

#include "kit/foundation/Log.h"
#include "kit/ui/HTMLImporter.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/Screen.h"
#include "service/ToolClass.h"
#include "usercentre/MessageWebVC.h"
#include "usercentre/ServiceVC.h"

void MessageDetailVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    auto self = std::static_pointer_cast<MessageDetailVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    setTitle("系统消息");
    view()->backgroundColor = kit::Color::white();

    textView = std::make_shared<kit::TextView>(view()->bounds());
    textView->textColor = ToolClass::colorWithHex(0x666666);
    textView->editable = false;
    view()->addSubview(textView);

    const std::string body = msgModel ? msgModel->msg.value_or("") : std::string();
    if (!msgModel || msgModel->page_type != 0) {
        textView->font = kit::Font::system(13);
        textView->textColor = ToolClass::colorWithHex(0x1b1b1b);
        textView->setText(body);
        return;
    }

    if (auto text = kit::HTMLImporter::attributedString(body, kit::Font::system(16)))
        textView->setAttributedText(*text);
    else
        kit::Log::line("message " + std::to_string(msgModel->mid) + ": the body cannot be read as HTML");
    textView->setFrame(kit::Rect(0, 0, W, H - 50));

    bottomBar = std::make_shared<kit::View>(kit::Rect(0, H - 50, W, 50));
    bottomBar->backgroundColor = ToolClass::colorWithHex(0xe8e8e8);
    view()->addSubview(bottomBar);

    auto steps = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, W * 3 / 4, 50));
    steps->backgroundColor = ToolClass::colorWithHex(0xff5151);
    steps->setTitle("各平台注册步骤");
    steps->setTitleColor(kit::Color::white());
    steps->titleLabel()->font = kit::Font::system(14);
    steps->addTarget(self, &MessageDetailVC::to_wb, kit::ControlEvent::TouchUpInside);
    bottomBar->addSubview(steps);

    auto service = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(W * 3 / 4, 0, W / 4, 50));
    service->addTarget(self, &MessageDetailVC::to_service, kit::ControlEvent::TouchUpInside);
    auto icon = std::make_shared<kit::ImageView>(kit::Rect((W / 4 - 20) / 2, 8, 20, 20));
    icon->setImageNamed("qv_game_link");
    icon->userInteractionEnabled = false;
    service->addSubview(icon);
    auto label = std::make_shared<kit::Label>(kit::Rect(0, 28, W / 4, 20));
    label->setText("联系客服");
    label->textAlignment = kit::TextAlignment::Center;
    label->textColor = ToolClass::colorWithHex(0x666666);
    label->font = kit::Font::system(12);
    label->userInteractionEnabled = false;
    service->addSubview(label);
    bottomBar->addSubview(service);
}

void MessageDetailVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // A page message's bar leads to the registration steps' page.
    if (bottomBar)
        kit::PageNear::tell();
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void MessageDetailVC::to_wb()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<MessageWebVC>(), true);
}

void MessageDetailVC::to_service()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<ServiceVC>(), true);
}
