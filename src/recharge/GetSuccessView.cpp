#include "recharge/GetSuccessView.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "recharge/PopupParts.h"

GetSuccessView::GetSuccessView(const kit::Rect& frame, const std::string& name, const std::string& num)
    : kit::View(frame)
{
    backgroundColor = kit::Color::clear();
    initSubview(name, num);
}

void GetSuccessView::initSubview(const std::string& name, const std::string& num)
{
    code_ = num;
    const double w = bounds().width();
    const double h = bounds().height();

    auto light = std::make_shared<kit::ImageView>(kit::Rect((w - 200) / 2, 10, 200, 20));
    light->setImageNamed("qv_light");
    addSubview(light);

    auto closeBtn = PopupParts::closeButton(w, 2);
    PopupParts::onTap(closeBtn, &GetSuccessView::close);
    addSubview(closeBtn);
    addSubview(PopupParts::hanger(w));

    auto card = PopupParts::card(kit::Rect(0, 30, w, h - 30));
    addSubview(card);
    const double cardW = card->bounds().width();
    const double cardH = card->bounds().height();

    card->addSubview(PopupParts::title(cardW, name + "礼包"));
    // As long as the screen is wide; the card clips it.
    card->addSubview(PopupParts::rule(kit::Rect(0, 40, kit::Screen::main().bounds().width(), 0.5)));

    auto tick = std::make_shared<kit::ImageView>(kit::Rect((cardW - 170) / 2, 50, 30, 30));
    tick->setImageNamed("qv_success");
    card->addSubview(tick);
    card->addSubview(PopupParts::label(kit::Rect(tick->frame().maxX() + 5, 55, 140, 20), "恭喜您，兑换成功", 15,
                                       PopupParts::kOrange));

    auto codeLab = PopupParts::label(kit::Rect(0, 90, cardW, 20), "兑换码：" + num, 15, 0x666666);
    codeLab->textAlignment = kit::TextAlignment::Center;
    card->addSubview(codeLab);

    auto copy = PopupParts::footButton(kit::Rect(0, cardH - 40, w, 40), "复制兑换码");
    PopupParts::onTap(copy, &GetSuccessView::copyDHM);
    card->addSubview(copy);
}

void GetSuccessView::copyDHM()
{
    if (auto d = delegate_.lock())
        d->getSuccessViewCopy(code_);
    else if (delegate_.gone())
        removeFromSuperview();
}

void GetSuccessView::close()
{
    if (auto d = delegate_.lock())
        d->getSuccessViewClose();
    else if (delegate_.gone())
        removeFromSuperview();
}
