#include "recharge/GiftDetailView.h"

#include "kit/ui/Font.h"
#include "recharge/PopupParts.h"

namespace {

// An orange tag with white text ("礼包内容", "使用说明").
std::shared_ptr<kit::Label> tagLabel(const kit::Rect& frame, const std::string& text)
{
    auto tag = PopupParts::label(frame, text, 13, 0xffffff);
    tag->backgroundColor = kit::Color::fromHex(PopupParts::kOrange);
    tag->textAlignment = kit::TextAlignment::Center;
    tag->cornerRadius = 3;
    tag->masksToBounds = true;
    return tag;
}

std::shared_ptr<kit::Label> bodyLabel(const kit::Rect& frame, const std::string& text)
{
    auto body = PopupParts::label(frame, text, 13, 0x666666);
    body->numberOfLines = 0;
    return body;
}

}  // namespace

GiftDetailView::GiftDetailView(const kit::Rect& frame, const std::string& s1, const std::string& s2, float h1,
                               float h2, std::shared_ptr<GiftModel> giftModel)
    : kit::View(frame), giftModel_(std::move(giftModel))
{
    backgroundColor = kit::Color::clear();
    initSubview(s1, s2, h1, h2);
}

void GiftDetailView::initSubview(const std::string& s1, const std::string& s2, double h1, double h2)
{
    const double w = bounds().width();
    const double h = bounds().height();

    auto closeBtn = PopupParts::closeButton(w);
    PopupParts::onTap(closeBtn, &GiftDetailView::close);
    addSubview(closeBtn);
    addSubview(PopupParts::hanger(w));

    auto card = PopupParts::card(kit::Rect(0, 30, w, h - 30));
    addSubview(card);
    const double cardW = card->bounds().width();
    const double cardH = card->bounds().height();

    card->addSubview(PopupParts::title(cardW, "礼包详情"));
    card->addSubview(PopupParts::rule(kit::Rect(10, 40, cardW - 20, 0.5)));

    auto contentTag = tagLabel(kit::Rect(10, 50.5, 60, 20), "礼包内容");
    card->addSubview(contentTag);
    auto contents = bodyLabel(kit::Rect(10, contentTag->frame().maxY() + 5, w - 20, h1), s1);
    card->addSubview(contents);
    auto usageTag = tagLabel(kit::Rect(10, contents->frame().maxY() + 10, 60, 20), "使用说明");
    card->addSubview(usageTag);
    card->addSubview(bodyLabel(kit::Rect(10, usageTag->frame().maxY() + 5, w - 20, h2), s2));

    auto closeFoot = PopupParts::footButton(kit::Rect(0, cardH - 40, w, 40), "关闭");
    PopupParts::onTap(closeFoot, &GiftDetailView::close);
    card->addSubview(closeFoot);
}

void GiftDetailView::close()
{
    if (auto d = delegate_.lock())
        d->giftDetailViewClose();
    else if (delegate_.gone())
        removeFromSuperview();
}
