/*
 * Builds and fills the shelf game row. initWithReuseIdentifier constructs the cell and calls
 * initSubview once to lay out the icon, labels, arrow and bottom rule. setCellData then refills
 * them on every reuse and resizes the name label to its text, so the discount badge always sits
 * right after the name.
 */
#include "catalogue/ZXSJGameCell.h"

#include "catalogue/GameCell.h"
#include "catalogue/GameRowParts.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

// Leaves every subview null; only initWithReuseIdentifier makes a cell ready for setCellData.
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
    const Color grey = Color::fromHex(0x999999);
    auto content = contentView();

    headImg = GameRowParts::icon(content, false);
    nameLab = GameRowParts::label(content, Rect(75, 10, W - 150, 20), 14);
    // Starts 45 points wide, but setCellData resets it to 35 each time.
    discountLab = GameRowParts::label(content, Rect(nameLab->frame().maxX(), 12, 45, 16), 10, Color::white());
    discountLab->textAlignment = kit::TextAlignment::Center;
    discountLab->backgroundColor = Color::fromHex(0xFF5151);
    discountLab->cornerRadius = 3;
    discountLab->masksToBounds = true;
    typeLab = GameRowParts::label(content, Rect(75, 30, W - 150, 20), 12, grey);
    desLab = GameRowParts::label(content, Rect(75, 50, W - 150, 20), 12, grey);

    auto arrow = kit::make<kit::ImageView>(Rect(W - 20, 30, 10, 20));
    arrow->setImageNamed("qv_right");
    content->addSubview(arrow);

    GameRowParts::bottomRule(content, W);
}

void ZXSJGameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    // A null game is shown from a default GameModel, so every field reads as absent.
    const GameModel empty;
    const GameModel& g = game ? *game : empty;
    const std::string name = g.gamename.value_or("");

    GameRowParts::showIcon(*headImg, g);
    nameLab->setText(name);
    // The name width is measured at the label's 14-point font, and the badge is moved to the new
    // right edge on the next line.
    nameLab->setFrame(Rect(75, 10, GameRowParts::nameWidth(name, 14), 20));
    discountLab->setFrame(Rect(nameLab->frame().maxX(), 12, 35, 16));
    discountLab->setText(GameCell::discountText(g.f_pay_discount));

    // A browser game's "手机页游" in blue.
    const std::string kind = GameRowParts::kindText(g);
    // Colours from the fifth character to the end of the text, with the length taken from
    // kit::utf8Length.
    if (g.client_type == "3")
        typeLab->setAttributedText(ToolClass::labelColor(kind, Color::fromHex(0x77A7FF), 4,
                                                         static_cast<std::int32_t>(kit::utf8Length(kind) - 4)));
    else
        typeLab->setText(kind);
    desLab->setAttributedText(GameCell::providerLine(g.plat_name.value_or(""), Color::fromHex(0xFF5151)));
}
