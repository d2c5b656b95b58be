#include "recharge/FailPayVC.h"

#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Screen.h"
#include "recharge/ResultScreenParts.h"
#include "service/TempData.h"

using kit::Color;
using kit::Rect;

void FailPayVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    setTitle("充值状态");
    initSubView();
}

void FailPayVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

void FailPayVC::initSubView()
{
    auto self = std::static_pointer_cast<FailPayVC>(shared_from_this());
    ResultScreenParts::addBackItem(*this, self, &FailPayVC::back);

    const double w = kit::Screen::main().bounds().width();
    auto panel = ResultScreenParts::addPanel(*view(), "qv_home_pay_fail", "充值失败", Color::fromHex(0x999999));

    auto order = ResultScreenParts::addLines(*panel, 90, code_, "未支付", Color::fromHex(0xff5151));
    // Only the number itself stands out: the caption and colon stay grey.
    kit::AttributedString text(order->text());
    text.addColor(ResultScreenParts::kOrderCaptionLength, kit::utf8Length(code_), Color::fromHex(0x666666));
    order->textColor = Color::fromHex(0x999999);
    order->setAttributedText(text);

    const double bw = (w - 80) / 2;
    auto again = ResultScreenParts::button(Rect(30, 284, bw, 40), "继续充值", Color::fromHex(0x77a7ff));
    again->addTarget(self, &FailPayVC::back, kit::ControlEvent::TouchUpInside);
    view()->addSubview(again);

    auto home = ResultScreenParts::button(Rect(bw + 50, 284, bw, 40), "返回首页", Color::fromHex(0xff5151));
    home->addTarget(self, &FailPayVC::to_dt, kit::ControlEvent::TouchUpInside);
    view()->addSubview(home);
}

void FailPayVC::back() { dismiss(true); }

void FailPayVC::to_dt()
{
    TempData::setcontrollerdata({{"flag", "1"}});
    dismiss(true);
}
