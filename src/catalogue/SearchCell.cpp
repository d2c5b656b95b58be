/*
 * Lays out a search-result row once in the constructor; setCellData refills its texts and badge
 * from a GameModel. The row holds the icon, three stacked text lines, and a discount badge with
 * its label drawn on top. A rule runs along the row's bottom edge.
 */
#include "catalogue/SearchCell.h"

#include "kit/foundation/Text.h"
#include "kit/ui/Image.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

namespace {

// Makes a label with only its frame and system font set; callers add colour and alignment.
std::shared_ptr<kit::Label> line(const kit::Rect& frame, double size)
{
    auto l = kit::make<kit::Label>(frame);
    l->font = kit::Font::system(size);
    return l;
}

}  // namespace

SearchCell::SearchCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double W = kit::Screen::main().bounds().width();
    auto content = contentView();

    headImg = kit::make<kit::ImageView>(kit::Rect(10, 10, 60, 60));
    headImg->setImageNamed("qv_place_head");
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    content->addSubview(headImg);

    // Text starts at x 75, five points right of the 60-point icon at x 10. The three lines fall at
    // y 10, 30 and 50.
    const double x = headImg->frame().maxX() + 5;
    nameLab = line(kit::Rect(x, 10, W - 150, 20), 14);
    typeLab = line(kit::Rect(x, nameLab->frame().maxY(), W - 150, 20), 12);
    desLab = line(kit::Rect(x, typeLab->frame().maxY(), W - 150, 20), 12);
    typeLab->textColor = desLab->textColor = kit::Color::fromHex(0x999999);
    content->addSubview(nameLab);
    content->addSubview(typeLab);
    content->addSubview(desLab);

    zkImg = kit::make<kit::ImageView>(kit::Rect(W - 65, 25, 60, 30));
    content->addSubview(zkImg);
    // The label has the same frame as zkImg, so the discount text is drawn centred over the badge.
    zkLab = line(kit::Rect(W - 65, 25, 60, 30), 13);
    zkLab->textColor = kit::Color::white();
    zkLab->textAlignment = kit::TextAlignment::Center;
    content->addSubview(zkLab);

    auto rule = kit::make<kit::View>(kit::Rect(0, 79.5, W, 0.5));
    rule->backgroundColor = kit::Color::fromHex(0xe8e8e8);
    content->addSubview(rule);
}

void SearchCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    // A null game is still stored, but the views keep whatever they showed before.
    if (!game)
        return;
    const auto placeholder = kit::Image::named("qv_place_head");
    const std::string icon = game->gameicon.value_or("");
    if (icon.empty())
        headImg->setImage(placeholder);
    else
        headImg->setImageURL(icon, placeholder);
    nameLab->setText(game->gamename.value_or(""));
    const std::string genre = game->genre_name.value_or("");
    // client_type "3" gives the H5 line and the blue badge. Any other value shows the size: genre
    // "RPG" with fsize "120" gives "RPG | 120M".
    if (game->client_type == "3") {
        typeLab->setText(genre + " | 手机页游");
        zkImg->setImageNamed("qv_home_btn_blue");
    } else {
        typeLab->setText(genre + " | " + game->fsize.value_or("") + "M");
        zkImg->setImageNamed("qv_home_btn");
    }
    // Only the provider's name is red, not the words before it.
    const std::string provider = game->plat_name.value_or("");
    // The prefix "游戏提供：" is five characters, matching the 5 passed. The provider's length comes
    // from kit::utf8Length, not from its byte size.
    desLab->setAttributedText(ToolClass::labelColor("游戏提供：" + provider, kit::Color::fromHex(0xff5151),
                                                    static_cast<unsigned>(kit::utf8Length(provider)), 5));
    zkLab->setText(game->f_pay_discount.value_or("") + "折");
}
