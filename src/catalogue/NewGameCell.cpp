/*
 * Builds and fills the row of a coming game. initSubview lays out the icon, name, the five fixed
 * stars, the introduction and the reservation button. setCellData fills them from a GameModel and
 * picks the button's look from reserved. appoint sends the tap to the delegate, which decides what
 * is sent; the row itself changes only when setCellData is called again.
 */
#include "catalogue/NewGameCell.h"

#include "catalogue/GameRowParts.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"

using kit::Color;
using kit::Rect;

namespace {

const Color kAccent = Color::fromHex(0xFF5151);

// A game counts as reserved unless its `appointment` is exactly "0": a null game or a missing
// `appointment` also counts, so such a row shows "已预约" and a tap on it asks to cancel.
bool reserved(const GameModel* game) { return !game || game->appointment.value_or("") != "0"; }

}  // namespace

NewGameCell::NewGameCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<NewGameCell> NewGameCell::initWithReuseIdentifier(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<NewGameCell>(reuseIdentifier);
    cell->initSubview();
    return cell;
}

void NewGameCell::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    const Color grey = Color::fromHex(0x999999);
    auto content = contentView();

    headImg = GameRowParts::icon(content, true);
    nameLab = GameRowParts::label(content, Rect(75, 10, W - 150, 20), 14);
    GameRowParts::label(content, Rect(75, 30, 55, 20), 12, grey)->setText("推荐指数");
    for (int k = 0; k < 5; ++k) {
        auto star = kit::make<kit::ImageView>(Rect(130 + 15 * k, 32.5, 15, 15));
        star->setImageNamed("qv_home_star_color");
        content->addSubview(star);
    }
    desLab = GameRowParts::label(content, Rect(75, 50, W - 150, 20), 12, grey);

    appointBtn = kit::make<kit::Button>(Rect(W - 65, 25, 60, 30));
    appointBtn->setTitle("预约");
    appointBtn->setTitleColor(kAccent);
    appointBtn->titleLabel()->font = kit::Font::system(13);
    appointBtn->borderWidth = 1;
    appointBtn->borderColor = kAccent;
    appointBtn->cornerRadius = 3;
    appointBtn->masksToBounds = true;
    // shared_from_this needs the row to be owned by a shared_ptr already, which is why the wiring
    // sits here and not in the constructor, and why initWithReuseIdentifier runs this after
    // make_shared.
    appointBtn->addTarget(std::static_pointer_cast<NewGameCell>(shared_from_this()), &NewGameCell::appoint,
                          kit::ControlEvent::TouchUpInside);
    content->addSubview(appointBtn);

    GameRowParts::bottomRule(content, W);
}

void NewGameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    // A null game is shown through a default GameModel, so every text falls back to "" instead of
    // being read through a null pointer.
    const GameModel empty;
    const GameModel& g = game ? *game : empty;
    const std::string name = g.gamename.value_or("");

    GameRowParts::showIcon(*headImg, g);
    nameLab->setText(name);
    // The name label's frame is narrowed to the width GameRowParts::nameWidth gives for this name
    // at size 14.
    nameLab->setFrame(Rect(75, 10, GameRowParts::nameWidth(name, 14), 20));
    desLab->setText(g.gameintro.value_or(""));

    const bool on = reserved(game.get());
    appointBtn->setTitle(on ? "已预约" : "预约");
    appointBtn->setTitleColor(on ? Color::white() : kAccent);
    appointBtn->backgroundColor = on ? kAccent : Color::white();
}

void NewGameCell::appoint()
{
    auto d = delegate();
    // Without a live delegate or a game, the tap sends nothing.
    if (!d || !gameModel)
        return;
    if (reserved(gameModel.get()))
        d->cancelOrderGame(gameModel);
    else
        d->orderGame(gameModel);
}
