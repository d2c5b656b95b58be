#include "recharge/WhatIsMoneyView.h"

#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "recharge/PopupParts.h"

namespace {

const char* const kAnswerA =
    "        代金券，是平台货币的统称，不同平台叫法不同，例如：果盘叫果币卡，Kivra和乐谷鱼的叫平台币，快用叫红包，"
    "当乐和TT的叫代金券。";
const char* const kAnswerB = "        游戏账号里面代金券有余额时，游戏内才会有该支付选项。";

std::shared_ptr<kit::Label> questionTag(const kit::Rect& frame, const std::string& text)
{
    auto tag = PopupParts::label(frame, text, 13, 0xffffff);
    tag->backgroundColor = kit::Color::fromHex(PopupParts::kRed);
    tag->textAlignment = kit::TextAlignment::Center;
    tag->cornerRadius = 3;
    return tag;
}

std::shared_ptr<kit::Label> answer(const kit::Rect& frame, const std::string& text)
{
    auto label = PopupParts::label(frame, text, 13, 0x666666);
    label->numberOfLines = 0;
    return label;
}

}  // namespace

WhatIsMoneyView::WhatIsMoneyView(const kit::Rect& frame) : kit::View(frame)
{
    backgroundColor = kit::Color::clear();
    initSubview();
}

void WhatIsMoneyView::initSubview()
{
    const double W = bounds().width();

    auto closeBtn = PopupParts::closeButton(W);
    PopupParts::onTap(closeBtn, &WhatIsMoneyView::close);
    addSubview(closeBtn);
    addSubview(PopupParts::hanger(W));

    auto card = PopupParts::card(kit::Rect(0, 30, W, 270));
    addSubview(card);

    auto title = PopupParts::label(kit::Rect(0, 0, W, 40), "关于代金券？", 18, 0x1b1b1b);
    title->textAlignment = kit::TextAlignment::Center;
    card->addSubview(title);
    card->addSubview(PopupParts::rule(kit::Rect(10, 40, W - 20, 0.5)));

    card->addSubview(questionTag(kit::Rect(10, 50.5, 100, 25), "什么是代金券"));
    auto answer1 = answer(kit::Rect(10, 85.5, W - 20, 50), kAnswerA);
    card->addSubview(answer1);
    card->addSubview(questionTag(kit::Rect(10, 145.5, 200, 25), "为什么游戏内没有代金券选项？"));
    auto answer2 = answer(kit::Rect(10, 180.5, W - 20, 35), kAnswerB);
    card->addSubview(answer2);
    if (kit::Screen::main().isSmallDisplay()) {
        answer1->font = kit::Font::system(12);
        answer2->font = kit::Font::system(12);
    }

    auto button = PopupParts::footButton(kit::Rect(0, 230, W, 40), "我知道了");
    PopupParts::onTap(button, &WhatIsMoneyView::close);
    card->addSubview(button);
}

void WhatIsMoneyView::close()
{
    if (auto d = delegate_.lock())
        d->WhatIsMoneyViewClose();
    else if (delegate_.gone())
        removeFromSuperview();
}
