#include "recharge/GetGiftView.h"

#include "kit/foundation/Text.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Screen.h"
#include "recharge/PopupParts.h"
#include "service/ToolClass.h"

namespace {

// Marks a confirmation's claim as under way for as long as it lives.
struct ClaimGuard {
    std::weak_ptr<bool> claiming;
    ~ClaimGuard()
    {
        if (auto c = claiming.lock())
            *c = false;
    }
};

}  // namespace

GetGiftView::GetGiftView(const kit::Rect& frame, std::shared_ptr<GiftModel> giftModel)
    : kit::View(frame), giftModel_(std::move(giftModel))
{
    backgroundColor = kit::Color::clear();
    initSubview();
}

void GetGiftView::initSubview()
{
    const double w = bounds().width();
    const double h = bounds().height();
    const double W = kit::Screen::main().bounds().width();  // the title rule's length; the card clips it

    auto closeBtn = PopupParts::closeButton(w);
    PopupParts::onTap(closeBtn, &GetGiftView::close);
    addSubview(closeBtn);
    addSubview(PopupParts::hanger(w));

    auto card = PopupParts::card(kit::Rect(0, 30, w, h - 30));
    addSubview(card);
    const double cardW = card->bounds().width();
    const double cardH = card->bounds().height();

    card->addSubview(PopupParts::title(cardW, "领取礼包"));
    card->addSubview(PopupParts::rule(kit::Rect(0, 40, W, 0.5)));

    const std::string name = giftModel_ && giftModel_->plat_cardname ? *giftModel_->plat_cardname : "";
    const std::string price = giftModel_ && giftModel_->price ? *giftModel_->price : "";

    auto nameLab = PopupParts::label(kit::Rect(0, 60, cardW, 20), name, 15, 0x666666);
    nameLab->textAlignment = kit::TextAlignment::Center;
    card->addSubview(nameLab);

    // "兑换价格：" and the price with its unit in red.
    const std::string priceUnit = price + "积分";
    const kit::AttributedString priceText = ToolClass::labelColor(
        "兑换价格：" + priceUnit, ToolClass::colorWithHex(PopupParts::kRed), kit::utf8Length(priceUnit), 5);
    auto priceLab = PopupParts::label(kit::Rect(0, 80, cardW, 20), "", 15, 0x666666);
    priceLab->textAlignment = kit::TextAlignment::Center;
    priceLab->setAttributedText(priceText);
    card->addSubview(priceLab);

    auto confirm = PopupParts::footButton(kit::Rect(0, cardH - 40, w, 40), "确定兑换");
    PopupParts::onTap(confirm, &GetGiftView::duihuan);
    card->addSubview(confirm);
}

void GetGiftView::close()
{
    if (auto d = delegate_.lock())
        d->getGiftViewClose();
    else if (delegate_.gone())
        removeFromSuperview();
}

void GetGiftView::duihuan()
{
    if (*claiming_)
        return;
    if (auto d = delegate_.lock())
        d->duihuan(giftModel_);
}

std::shared_ptr<void> GetGiftView::beginClaim()
{
    *claiming_ = true;
    auto guard = std::make_shared<ClaimGuard>();
    guard->claiming = claiming_;
    return guard;
}
