#include "recharge/DiscountDesView.h"

#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "recharge/PopupParts.h"
#include "service/ToolClass.h"

namespace {

constexpr std::uint32_t kRed = 0xff5151;

std::string format(const std::string& pattern, const std::string& value)
{
    std::string out = pattern;
    if (auto at = out.find("%@"); at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

}  // namespace

DiscountDesView::DiscountDesView(const kit::Rect& frame, const std::shared_ptr<GameModel>& model)
    : kit::View(frame)
{
    fontSize_ = kit::Screen::main().isSmallDisplay() ? 12 : 13;
    backgroundColor = kit::Color::clear();
    initSubview(model);
}

void DiscountDesView::initSubview(const std::shared_ptr<GameModel>& model)
{
    const double W = bounds().width();
    // A game without a currency name reads as the general word for it.
    const std::string currency = model && model->plat_currency ? *model->plat_currency : "代金券";

    auto card = std::make_shared<kit::View>(kit::Rect(0, 0, W, 430));
    card->backgroundColor = kit::Color::fromHex(0xeeeeee);
    card->cornerRadius = 10;
    card->masksToBounds = true;
    addSubview(card);

    auto header = std::make_shared<kit::View>(kit::Rect(0, 0, W, 50));
    header->backgroundColor = kit::Color::white();
    auto logo = std::make_shared<kit::ImageView>(kit::Rect((W - 250) / 2, 8, 250, 34));
    logo->setImageNamed("qv_discount");
    header->addSubview(logo);
    card->addSubview(header);

    // One text row, 20 high whatever its text.
    auto row = [&](const kit::Rect& frame, const std::string& text, std::uint32_t rgb, bool bold, bool wraps) {
        auto label = std::make_shared<kit::Label>(frame);
        label->setText(text);
        label->font = bold ? kit::Font::bold(fontSize_) : kit::Font::system(fontSize_);
        label->textColor = kit::Color::fromHex(rgb);
        if (wraps)
            label->numberOfLines = 0;
        card->addSubview(label);
        return label;
    };
    // The same with its first `length` characters in red.
    auto redHead = [&](const kit::Rect& frame, const std::string& text, std::uint32_t rgb, bool bold, bool wraps,
                       unsigned length) {
        auto label = row(frame, text, rgb, bold, wraps);
        label->setAttributedText(ToolClass::labelColor(text, ToolClass::colorWithHex(kRed), length, 0));
        return label;
    };
    auto sectionTag = [&](const kit::Rect& frame, const std::string& text) {
        auto tag = row(frame, text, 0xffffff, false, false);
        tag->backgroundColor = kit::Color::fromHex(kRed);
        tag->textAlignment = kit::TextAlignment::Center;
        tag->cornerRadius = 3;
        return tag;
    };
    auto step = [&](double y, const std::string& badge, const std::string& text) {
        auto lab = createLab(badge);
        lab->setFrame(kit::Rect(10, y, 20, 20));
        card->addSubview(lab);
        row(kit::Rect(lab->frame().maxX() + 5, y, W - 50, 20), text, 0x999999, false, true);
    };

    redHead(kit::Rect(10, 60, W, 20), "※Vexo手游折扣，仅支持本APP下载和注册的游戏！", 0x666666, false, false, 1);
    sectionTag(kit::Rect(10, 90, 100, 20), "自动打折步骤");
    step(115, "1", "下载游戏，在游戏登录界面注册新的游戏账号；");
    step(140, "2", format("以折扣价购买%@；", currency));
    step(165, "3", format("将%@充值进游戏即可。", currency));
    row(kit::Rect(10, 195, W - 50, 20), "充值方法", kRed, true, true);
    row(kit::Rect(10, 215, W - 50, 20), format("在游戏内点“充值”，选择%@支付。", currency), 0x999999, true, true);
    sectionTag(kit::Rect(10, 245, 100, 20), "关于Vexo手游");
    row(kit::Rect(10, 270, W - 20, 20), "手游充值自动打折专家，玩手游必备神器！", 0x666666, true, true);
    redHead(kit::Rect(10, 295, W - 20, 20), "特色①：任意金额，每笔充值，都有折扣", 0x999999, true, true, 3);
    redHead(kit::Rect(10, 320, W - 20, 20), "特色②：自动打折，任意时间充值无障碍", 0x999999, true, true, 3);
    redHead(kit::Rect(10, 345, W - 20, 20), "特色③：4000余款热门手游，规模国内领先", 0x999999, true, true, 3);

    auto button = PopupParts::footButton(kit::Rect((W - 150) / 2, 375, 150, 40), "我知道了", kRed);
    button->cornerRadius = 5;
    PopupParts::onTap(button, &DiscountDesView::close);
    card->addSubview(button);
}

void DiscountDesView::close()
{
    if (auto d = delegate_.lock())
        d->discountDesViewClose();
    else if (delegate_.gone())
        removeFromSuperview();
}

std::shared_ptr<kit::Label> DiscountDesView::createLab(const std::string& text) const
{
    auto badge = std::make_shared<kit::Label>(kit::Rect(0, 0, 20, 20));
    badge->setText(text);
    badge->textAlignment = kit::TextAlignment::Center;
    badge->font = kit::Font::system(fontSize_);
    badge->textColor = kit::Color::fromHex(kRed);
    badge->borderColor = kit::Color::fromHex(kRed);
    badge->borderWidth = 1;
    badge->cornerRadius = 2;
    badge->masksToBounds = true;
    return badge;
}
