#include "catalogue/ZXSJGameCell.h"

#include "catalogue/GameCell.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

ZXSJGameCell::ZXSJGameCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<ZXSJGameCell> ZXSJGameCell::initWithReuseIdentifier(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<ZXSJGameCell>(reuseIdentifier);
    cell->initSubview();
    return cell;
}

void ZXSJGameCell::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    auto content = contentView();

    headImg = kit::make<kit::ImageView>(Rect(10, 10, 60, 60));
    headImg->setImage(kit::Image::named("qv_place_head"));
    content->addSubview(headImg);

    nameLab = kit::make<kit::Label>(Rect(75, 10, W - 150, 20));
    nameLab->font = kit::Font::system(14);
    content->addSubview(nameLab);

    discountLab = kit::make<kit::Label>(Rect(nameLab->frame().maxX(), 12, 45, 16));
    discountLab->font = kit::Font::system(10);
    discountLab->textColor = Color::white();
    discountLab->textAlignment = kit::TextAlignment::Center;
    discountLab->backgroundColor = Color::fromHex(0xFF5151);
    discountLab->cornerRadius = 3;
    discountLab->masksToBounds = true;
    content->addSubview(discountLab);

    typeLab = kit::make<kit::Label>(Rect(75, 30, W - 150, 20));
    typeLab->font = kit::Font::system(12);
    typeLab->textColor = Color::fromHex(0x999999);
    content->addSubview(typeLab);

    desLab = kit::make<kit::Label>(Rect(75, 50, W - 150, 20));
    desLab->font = kit::Font::system(12);
    desLab->textColor = Color::fromHex(0x999999);
    content->addSubview(desLab);

    auto arrow = kit::make<kit::ImageView>(Rect(W - 20, 30, 10, 20));
    arrow->setImageNamed("qv_right");
    content->addSubview(arrow);

    auto rule = kit::make<kit::View>(Rect(0, 79.5, W, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    content->addSubview(rule);
}

void ZXSJGameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    const GameModel empty;
    const GameModel& g = game ? *game : empty;
    const double W = kit::Screen::main().bounds().width();

    headImg->setImageURL(g.gameicon.value_or(""), kit::Image::named("qv_place_head"));
    const std::string name = g.gamename.value_or("");
    nameLab->setText(name);
    nameLab->setFrame(Rect(75, 10, ToolClass::getSpaceLabelHeight(name, kit::Font::system(14), W, 0).width, 20));
    discountLab->setFrame(Rect(nameLab->frame().maxX(), 12, 35, 16));
    discountLab->setText(GameCell::discountText(g.f_pay_discount));

    const std::string genre = g.genre_name.value_or("");
    if (g.client_type == "3")
        typeLab->setAttributedText(ToolClass::labelColor(genre + " | 手机页游", Color::fromHex(0x77A7FF), 4,
                                                         static_cast<std::int32_t>(kit::utf8Length(genre) + 3)));
    else
        typeLab->setText(genre + " | " + g.fsize.value_or("") + "M");
    desLab->setAttributedText(GameCell::providerLine(g.plat_name.value_or(""), Color::fromHex(0xFF5151)));
}
