/*
 * Builds the row of a ranked game. The constructor lays out the rank number, the rounded icon, the
 * title, the genre and size line, the introduction, and a badge with the discount text, plus a
 * 10-point grey band starting at y 80. setCellData refills these texts and the icon each time the
 * row is shown. Everything is made in the constructor, since nothing here needs the row to be
 * shared.
 */
#include "catalogue/RankCell.h"

#include "catalogue/GameCell.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"

using kit::Color;
using kit::Rect;

namespace {

// The width a new row has before its table sizes it; the genre and
// introduction lines take their width from it.
constexpr double kNewRowWidth = 320;

// Builds a label with the given font and hex text colour, without adding it to any view.
std::shared_ptr<kit::Label> makeLabel(const Rect& frame, const kit::Font& font, std::uint32_t color)
{
    auto label = kit::make<kit::Label>(frame);
    label->font = font;
    label->textColor = Color::fromHex(color);
    return label;
}

}  // namespace

RankCell::RankCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double W = kit::Screen::main().bounds().width();
    // The genre and introduction lines take their width from the fixed 320 points, so each is 150
    // wide on any screen; the title's width comes from the screen instead.
    const double w = kNewRowWidth;
    auto content = contentView();

    numLab = makeLabel(Rect(10, 35, 20, 20), kit::Font::system(13), 0x999999);
    numLab->textAlignment = kit::TextAlignment::Center;
    numLab->backgroundColor = Color::white();
    content->addSubview(numLab);

    imgView = kit::make<kit::ImageView>(Rect(40, 10, 60, 60));
    imgView->setImage(kit::Image::named("qv_place_head"));
    imgView->cornerRadius = 12;
    imgView->masksToBounds = true;
    content->addSubview(imgView);

    titleLabel = makeLabel(Rect(105, 10, W - 105, 20), kit::Font::bold(14), 0x666666);
    content->addSubview(titleLabel);
    typeLab = makeLabel(Rect(105, 30, w - 170, 20), kit::Font::system(12), 0x999999);
    content->addSubview(typeLab);
    desLab = makeLabel(Rect(105, 50, w - 170, 20), kit::Font::system(12), 0x999999);
    content->addSubview(desLab);

    auto badge = kit::make<kit::ImageView>(Rect(W - 65, 25, 60, 30));
    badge->setImageNamed("qv_home_btn");
    content->addSubview(badge);
    // Despite its name, lookBtn is a plain label laid over the badge image, so the badge itself
    // takes no taps.
    lookBtn = makeLabel(Rect(0, 0, 60, 30), kit::Font::system(13), 0xFFFFFF);
    lookBtn->textAlignment = kit::TextAlignment::Center;
    badge->addSubview(lookBtn);

    auto band = kit::make<kit::View>(Rect(0, 80, W, 10));
    band->backgroundColor = Color::fromHex(0xE8E8E8);
    content->addSubview(band);
}

void RankCell::setCellData(const std::shared_ptr<GameModel>& game, const std::string& num)
{
    const GameModel empty;
    // A null game is shown through a default GameModel, so the texts read as empty and the icon
    // stays on the "qv_place_head" placeholder.
    const GameModel& g = game ? *game : empty;
    numLab->setText(num);
    imgView->setImageURL(g.gameicon.value_or(""), kit::Image::named("qv_place_head"));
    titleLabel->setText(g.gamename.value_or(""));
    // Example: genre "RPG" and size "12" give "RPG | 12M"; if both are missing, the line reads " |
    // M".
    typeLab->setText(g.genre_name.value_or("") + " | " + g.i_size.value_or("") + "M");
    desLab->setText(g.gameintro.value_or(""));
    lookBtn->setText(GameCell::discountText(g.i_min_discount));
}
