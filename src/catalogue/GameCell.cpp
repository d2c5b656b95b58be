/*
 * Builds and fills the table row for one game offer. initWithReuseIdentifier makes the row and
 * only then lays out its subviews, because the tap wiring needs the row already held by a shared
 * pointer. setCellData is called each time the row is shown and keeps the game, so that
 * chooseGame, reached from the icon tap and the button, can hand it to the weak delegate.
 */
#include "catalogue/GameCell.h"

#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

GameCell::GameCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<GameCell> GameCell::initWithReuseIdentifier(const std::string& reuseIdentifier)
{
    // shared_from_this inside initSubview works only once a shared_ptr owns the row, so the layout
    // runs here after make_shared and not in the constructor.
    auto cell = std::make_shared<GameCell>(reuseIdentifier);
    cell->initSubview();
    return cell;
}

void GameCell::initSubview()
{
    // The text column starts at x 75 and is W - 150 wide, which leaves room for the 60-wide button
    // at W - 65. The three 20-point lines at y 10, 30 and 50 span the icon's 10 to 70.
    const double W = kit::Screen::main().bounds().width();
    auto self = std::static_pointer_cast<GameCell>(shared_from_this());
    auto content = contentView();

    headImg = kit::make<kit::ImageView>(Rect(10, 10, 60, 60));
    headImg->setImage(kit::Image::named("qv_place_head"));
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    headImg->userInteractionEnabled = true;
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(self, &GameCell::chooseGame);
    headImg->addGestureRecognizer(tap);
    content->addSubview(headImg);

    nameLab = kit::make<kit::Label>(Rect(75, 10, W - 150, 20));
    nameLab->font = kit::Font::system(14);
    content->addSubview(nameLab);

    typeLab = kit::make<kit::Label>(Rect(75, 30, W - 150, 20));
    typeLab->font = kit::Font::system(12);
    typeLab->textColor = Color::fromHex(0x999999);
    content->addSubview(typeLab);

    desLab = kit::make<kit::Label>(Rect(75, 50, W - 150, 20));
    desLab->font = kit::Font::system(12);
    desLab->textColor = Color::fromHex(0x999999);
    content->addSubview(desLab);

    zkBtn = kit::make<kit::Button>(Rect(W - 65, 25, 60, 30));
    zkBtn->setTitleColor(Color::white());
    zkBtn->titleLabel()->font = kit::Font::system(13);
    zkBtn->setBackgroundImage(kit::Image::named("qv_home_btn"));
    zkBtn->addTarget(self, &GameCell::chooseGame, kit::ControlEvent::TouchUpInside);
    content->addSubview(zkBtn);

    auto rule = kit::make<kit::View>(Rect(0, 79.5, W, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    content->addSubview(rule);
}

void GameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    // A null game is shown through a default GameModel, so every field reads as empty. gameModel
    // itself stays null, and chooseGame passes null on.
    const GameModel empty;
    const GameModel& g = game ? *game : empty;

    headImg->setImageURL(g.gameicon.value_or(""), kit::Image::named("qv_place_head"));
    nameLab->setText(g.gamename.value_or(""));

    const std::string genre = g.genre_name.value_or("");
    // utf8Length(genre) + 3 skips the genre and " | ". For genre "RPG", the 4-character coloured
    // span starts at 6.
    if (g.client_type == "3") {
        // "手机页游" follows the genre and " | ".
        typeLab->setAttributedText(ToolClass::labelColor(genre + " | 手机页游", Color::fromHex(0x77A7FF), 4,
                                                         static_cast<std::int32_t>(kit::utf8Length(genre) + 3)));
        zkBtn->setBackgroundImage(kit::Image::named("qv_home_btn_blue"));
    } else {
        typeLab->setText(genre + " | " + g.fsize.value_or("") + "M");
        // Both branches set the button image because rows are reused. Without this, a row that
        // last showed a client_type "3" game would keep the blue image.
        zkBtn->setBackgroundImage(kit::Image::named("qv_home_btn"));
    }
    desLab->setAttributedText(providerLine(g.plat_name.value_or(""), Color::fromHex(0xFF5151)));
    zkBtn->setTitle(discountText(g.f_pay_discount));
}

void GameCell::chooseGame()
{
    // The delegate is held weakly, so once the host is gone a tap does nothing.
    if (auto d = delegate())
        d->to_gameDetail(gameModel);
}

kit::AttributedString GameCell::providerLine(const std::string& platName, const kit::Color& color)
{
    // "游戏提供：" is 5 characters, so the coloured platform name starts at 5 and runs
    // utf8Length(platName).
    return ToolClass::labelColor("游戏提供：" + platName, color, static_cast<unsigned>(kit::utf8Length(platName)), 5);
}

std::string GameCell::discountText(const std::optional<std::string>& discount)
{
    // A missing discount yields just "折".
    return discount.value_or("") + "折";
}
