#include "catalogue/NewGameCell.h"

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

namespace {

const Color kAccent = Color::fromHex(0xFF5151);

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
    auto content = contentView();

    headImg = kit::make<kit::ImageView>(Rect(10, 10, 60, 60));
    headImg->setImage(kit::Image::named("qv_place_head"));
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    content->addSubview(headImg);

    nameLab = kit::make<kit::Label>(Rect(75, 10, W - 150, 20));
    nameLab->font = kit::Font::system(14);
    content->addSubview(nameLab);

    auto score = kit::make<kit::Label>(Rect(75, 30, 55, 20));
    score->setText("推荐指数");
    score->font = kit::Font::system(12);
    score->textColor = Color::fromHex(0x999999);
    content->addSubview(score);
    for (int k = 0; k < 5; ++k) {
        auto star = kit::make<kit::ImageView>(Rect(130 + 15 * k, 32.5, 15, 15));
        star->setImageNamed("qv_home_star_color");
        content->addSubview(star);
    }

    desLab = kit::make<kit::Label>(Rect(75, 50, W - 150, 20));
    desLab->font = kit::Font::system(12);
    desLab->textColor = Color::fromHex(0x999999);
    content->addSubview(desLab);

    appointBtn = kit::make<kit::Button>(Rect(W - 65, 25, 60, 30));
    appointBtn->setTitle("预约");
    appointBtn->setTitleColor(kAccent);
    appointBtn->titleLabel()->font = kit::Font::system(13);
    appointBtn->borderWidth = 1;
    appointBtn->borderColor = kAccent;
    appointBtn->cornerRadius = 3;
    appointBtn->masksToBounds = true;
    appointBtn->addTarget(std::static_pointer_cast<NewGameCell>(shared_from_this()), &NewGameCell::appoint,
                          kit::ControlEvent::TouchUpInside);
    content->addSubview(appointBtn);

    auto rule = kit::make<kit::View>(Rect(0, 79.5, W, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    content->addSubview(rule);
}

void NewGameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    const double W = kit::Screen::main().bounds().width();
    const std::string name = game ? game->gamename.value_or("") : std::string();

    headImg->setImageURL(game ? game->gameicon.value_or("") : std::string(), kit::Image::named("qv_place_head"));
    nameLab->setText(name);
    nameLab->setFrame(Rect(75, 10, ToolClass::getSpaceLabelHeight(name, kit::Font::system(14), W, 0).width, 20));
    desLab->setText(game ? game->gameintro.value_or("") : std::string());

    const bool on = reserved(game.get());
    appointBtn->setTitle(on ? "已预约" : "预约");
    appointBtn->setTitleColor(on ? Color::white() : kAccent);
    appointBtn->backgroundColor = on ? kAccent : Color::white();
}

void NewGameCell::appoint()
{
    auto d = delegate();
    if (!d || !gameModel)
        return;
    if (reserved(gameModel.get()))
        d->cancelOrderGame(gameModel);
    else
        d->orderGame(gameModel);
}
