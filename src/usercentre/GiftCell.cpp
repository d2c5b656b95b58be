/*
 * Lays out and fills one row of a claimed-gift list: icon, card name, claim time and activation
 * code, with a button that copies the code. The constructor builds the fixed views once.
 * setCellData keeps the model that copyClick later reads, so the button copies the code of the
 * model given last.
 */
#include "usercentre/GiftCell.h"

#include <nlohmann/json.hpp>

#include "kit/ui/Image.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

GiftCell::GiftCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double W = kit::Screen::main().bounds().width();
    // Small displays get 12-point grey lines, other displays 13-point.
    fontSize = kit::Screen::main().isSmallDisplay() ? 12 : 13;
    const auto content = contentView();

    headImg = kit::make<kit::ImageView>(Rect(10, 10, 60, 60));
    headImg->setImageNamed("qv_place_head");
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    content->addSubview(headImg);

    // The text column starts at x 75, 5 points past the icon, with three 20-point lines from y 10
    // to 70.
    const double x = headImg->frame().maxX() + 5;
    nameLab = kit::make<kit::Label>(Rect(x, 10, W - 150, 20));
    nameLab->font = kit::Font::system(14);
    content->addSubview(nameLab);
    timeLab = kit::make<kit::Label>(Rect(x, nameLab->frame().maxY(), W - 150, 20));
    desLab = kit::make<kit::Label>(Rect(x, timeLab->frame().maxY(), W - 150, 20));
    for (const auto& grey : {timeLab, desLab}) {
        grey->font = kit::Font::system(fontSize);
        grey->textColor = Color::fromHex(0x999999);
        content->addSubview(grey);
    }

    // The button's right edge is 5 points from the screen's. Its 25–55 span centres it on the
    // icon's middle, y 40.
    copyBtn = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(W - 65, 25, 60, 30));
    copyBtn->setTitle("复制");
    copyBtn->setTitleColor(Color::white());
    copyBtn->titleLabel()->font = kit::Font::system(13);
    copyBtn->backgroundColor = Color::fromHex(0xff5151);
    copyBtn->cornerRadius = 3;
    copyBtn->masksToBounds = true;
    copyBtn->addTarget(
        [this](kit::Control&) { copyClick(); }, kit::ControlEvent::TouchUpInside);
    content->addSubview(copyBtn);

    // A 10-point grey band from y 80 separates this row from the next.
    auto gap = kit::make<kit::View>(Rect(0, 80, W, 10));
    gap->backgroundColor = Color::fromHex(0xe8e8e8);
    content->addSubview(gap);
}

void GiftCell::setCellData(const std::shared_ptr<GiftModel>& model)
{
    // The model is stored before the null check, so a null model leaves the labels as they were
    // but makes copyClick do nothing.
    giftModel = model;
    if (!model)
        return;
    headImg->setImageURL(model->gameicon.value_or(""), kit::Image::named("qv_place_head"));
    nameLab->setText(model->cardname.value_or(""));
    // logtime is text holding seconds. A missing or unreadable value becomes 0 and shows the date
    // of timestamp 0.
    const int32_t seconds = JsonRead::integerValue(model->logtime.value_or("")).value_or(0);
    timeLab->setText("领取时间：" + ToolClass::getDateFromTimestamp(seconds, "yyyy-MM-dd HH:mm"));
    desLab->setText("激活码：" + model->card.value_or(""));
}

void GiftCell::copyClick()
{
    if (!giftModel)
        return;
    // A missing card copies an empty string.
    kit::Pasteboard::general().setString(giftModel->card.value_or(""));
    ToolClass::showMessage("激活码已复制到剪切板");
}
