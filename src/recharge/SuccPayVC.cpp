#include "recharge/SuccPayVC.h"

#include "kit/foundation/Log.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "recharge/ResultScreenParts.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

void SuccPayVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    setTitle("充值状态");
    initSubView();
    getRecordInfo();
}

void SuccPayVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

void SuccPayVC::initSubView()
{
    auto self = std::static_pointer_cast<SuccPayVC>(shared_from_this());
    ResultScreenParts::addBackItem(*this, self, &SuccPayVC::back);

    const double w = kit::Screen::main().bounds().width();
    auto panel = ResultScreenParts::addPanel(*view(), "qv_home_pay_succ", "充值成功", Color::fromHex(0xffb23c));

    pointLab_ = kit::make<kit::Label>(Rect(0, 70, w, 20));
    pointLab_->font = kit::Font::system(14);
    pointLab_->textColor = Color::fromHex(0xffb23c);
    pointLab_->textAlignment = kit::TextAlignment::Center;
    panel->addSubview(pointLab_);

    const double y1 = 100;
    ResultScreenParts::addLines(*panel, y1, code_, "已支付", Color::fromHex(0x666666));

    auto backBtn = ResultScreenParts::button(Rect((w - 100) / 2, 284, 100, 40), "返回", Color::fromHex(0xff5151));
    backBtn->addTarget(self, &SuccPayVC::back, kit::ControlEvent::TouchUpInside);
    view()->addSubview(backBtn);
}

void SuccPayVC::getRecordInfo()
{
    auto user = TempData::getuserdata();
    std::weak_ptr<SuccPayVC> weak = std::static_pointer_cast<SuccPayVC>(shared_from_this());
    ServerController::getOrderInfo(
        user ? user->username : std::nullopt, user ? user->token : std::nullopt, code_,
        [weak](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            if (answer.is_object() && JsonRead::text(answer, "state") == "ok") {
                auto data = answer.find("data");
                auto total = data != answer.end() ? JsonRead::text(*data, "total") : std::nullopt;
                if (total)
                    self->pointLab_->setText("恭喜你，获得了" + *total + "积分");
                else
                    kit::Log::line("order info answer without total; no points shown");
                return;
            }
            if (!answer.is_object())
                return;
            auto data = answer.find("data");
            if (data == answer.end() || data->is_null()) {
                if (auto msg = JsonRead::text(answer, "msg"))
                    ToolClass::showMessage(*msg);
                return;
            }
            UserHelper::handleNoLogin(answer, self);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void SuccPayVC::back() { dismiss(true); }
