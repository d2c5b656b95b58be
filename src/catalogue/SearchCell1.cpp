/*
 * Builds a fixed 40-point suggestion row in its constructor. setCellData only swaps the name text,
 * and a missing name shows as empty.
 */
#include "catalogue/SearchCell1.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"

SearchCell1::SearchCell1(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
    const double W = kit::Screen::main().bounds().width();
    auto content = contentView();

    auto icon = kit::make<kit::ImageView>(kit::Rect(10, 10, 20, 20));
    icon->setImageNamed("qv_home_search");
    content->addSubview(icon);

    // The label runs W wide from x 40, so it reaches past the right edge and under the arrow at W
    // - 20.
    nameLab = kit::make<kit::Label>(kit::Rect(40, 0, W, 40));
    nameLab->font = kit::Font::system(13);
    nameLab->textColor = kit::Color::fromHex(0x77a7ff);
    content->addSubview(nameLab);

    auto arrow = kit::make<kit::ImageView>(kit::Rect(W - 20, 10, 10, 20));
    arrow->setImageNamed("qv_right");
    content->addSubview(arrow);

    // The rule sits on the 40-point bottom edge, starting at x 40 in line with the name.
    auto rule = kit::make<kit::View>(kit::Rect(40, 39.5, W - 40, 0.5));
    rule->backgroundColor = kit::Color::fromHex(0xe8e8e8);
    content->addSubview(rule);
}

void SearchCell1::setCellData(const GameModel& game) { nameLab->setText(game.gamename.value_or("")); }
