#include "usercentre/ServiceVC.h"

#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"

namespace {

kit::ViewPtr sectionHead(double y, double W, const std::string& text)
{
    auto head = std::make_shared<kit::View>(kit::Rect(0, y, W, 30));
    head->backgroundColor = kit::Color::fromHex(0xf5f5f5);
    auto label = std::make_shared<kit::Label>(kit::Rect(10, 0, 100, 30));
    label->setText(text);
    label->font = kit::Font::system(13);
    label->textColor = kit::Color::fromHex(0x1b1b1b);
    head->addSubview(label);
    auto rule = std::make_shared<kit::View>(kit::Rect(0, 0, W, 0.5));
    rule->backgroundColor = kit::Color::fromHex(0xe8e8e8);
    head->addSubview(rule);
    return head;
}

}  // namespace

void ServiceVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    initSubview();
    getSevice();
}

void ServiceVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ServiceVC::initSubview()
{
    auto self = std::static_pointer_cast<ServiceVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    mainScroll = std::make_shared<kit::ScrollView>(kit::Rect(0, -20, W, H + 20));
    mainScroll->backgroundColor = kit::Color::white();
    view()->addSubview(mainScroll);

    bgImg = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, W * 675 / 1125));
    bgImg->setImageNamed("qv_home_service_bg");
    mainScroll->addSubview(bgImg);

    auto backBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(15, 26, 30, 30));
    backBtn->setBackgroundImage(kit::Image::named("qv_game_back"));
    backBtn->addTarget(self, &ServiceVC::back, kit::ControlEvent::TouchUpInside);
    mainScroll->addSubview(backBtn);

    qqView = sectionHead(bgImg->frame().maxY(), W, "联系客服");
    mainScroll->addSubview(qqView);
    qunView = sectionHead(qqView->frame().maxY(), W, "玩家QQ群");
    mainScroll->addSubview(qunView);
}

void ServiceVC::getSevice()
{
    std::weak_ptr<ServiceVC> weak = std::static_pointer_cast<ServiceVC>(shared_from_this());
    ServerController::getService(
        [weak](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            if (JsonRead::text(answer, "state") != "ok") {
                if (auto msg = JsonRead::text(answer, "msg"))
                    ToolClass::showMessage(*msg);
                return;
            }
            const auto data = answer.value("data", nlohmann::json());
            if (!data.is_object())
                return;
            if (data.contains("qq") && data["qq"].is_array())
                self->qqAry = data["qq"];
            if (data.contains("zone") && data["zone"].is_array())
                self->qunAry = data["zone"];
            if (data.contains("question_zone") && data["question_zone"].is_object())
                self->questionDic = data["question_zone"];
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void ServiceVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}
