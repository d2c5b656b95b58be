#include "catalogue/MyGameCell.h"

#include <set>

#include "catalogue/GameCell.h"
#include "catalogue/GameListAnswer.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/OnRelease.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

// The games whose add or removal is under way (main thread only). Each
// entry is held alive by the request that put it there.
std::set<const GameModel*>& toggling()
{
    static std::set<const GameModel*> games;
    return games;
}

}  // namespace

MyGameCell::MyGameCell(const std::string& reuseIdentifier)
    : kit::TableViewCell(kit::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<MyGameCell> MyGameCell::initWithReuseIdentifier(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<MyGameCell>(reuseIdentifier);
    cell->initSubview();
    return cell;
}

bool MyGameCell::isToggling(const GameModel& game) { return toggling().count(&game) != 0; }

void MyGameCell::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    auto content = contentView();

    headImg = kit::make<kit::ImageView>(Rect(10, 10, 60, 60));
    headImg->setImage(kit::Image::named("qv_place_head"));
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    content->addSubview(headImg);

    nameLab = kit::make<kit::Label>(Rect(75, 10, W - 190, 20));
    nameLab->font = kit::Font::system(14);
    content->addSubview(nameLab);

    discountLab = kit::make<kit::Label>(Rect());
    discountLab->backgroundColor = Color::fromHex(0xFF5151);
    discountLab->font = kit::Font::system(12);
    discountLab->textColor = Color::white();
    discountLab->textAlignment = kit::TextAlignment::Center;
    discountLab->cornerRadius = 3;
    discountLab->masksToBounds = true;
    content->addSubview(discountLab);

    for (auto* label : {&typeLab, &desLab}) {
        *label = kit::make<kit::Label>(Rect(75, label == &typeLab ? 30 : 50, W - 150, 20));
        (*label)->font = kit::Font::system(12);
        (*label)->textColor = Color::fromHex(0x999999);
        content->addSubview(*label);
    }

    chooseBtn = kit::make<kit::Button>(Rect(toggleX(W), 25, 20, 20));
    chooseBtn->setBackgroundImage(kit::Image::named("qv_myGame_choose"));
    chooseBtn->addTarget(std::static_pointer_cast<MyGameCell>(shared_from_this()), &MyGameCell::chooseGame,
                         kit::ControlEvent::TouchUpInside);
    content->addSubview(chooseBtn);

    auto rule = kit::make<kit::View>(Rect(0, 79.5, ruleWidth(W), 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    content->addSubview(rule);
}

void MyGameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    const GameModel empty;
    const GameModel& g = game ? *game : empty;
    const double W = kit::Screen::main().bounds().width();

    headImg->setImageURL(g.gameicon.value_or(""), kit::Image::named("qv_place_head"));
    const std::string name = g.gamename.value_or("");
    nameLab->setFrame(Rect(75, 10, ToolClass::getSpaceLabelHeight(name, kit::Font::system(13), W, 0).width, 20));
    nameLab->setText(name);
    discountLab->setFrame(Rect(nameLab->frame().maxX(), 12, 35, 16));
    discountLab->setText(g.f_pay_discount.value_or(""));

    const std::string genre = g.genre_name.value_or("");
    typeLab->setText(g.client_type == "3" ? genre + " | 手机页游" : genre + " | " + g.fsize.value_or("") + "M");
    desLab->setAttributedText(GameCell::providerLine(g.plat_name.value_or(""), Color::fromHex(0xFF5151)));
    showToggle();
}

void MyGameCell::showToggle()
{
    const bool mine = gameModel && gameModel->selected == "1";
    chooseBtn->setBackgroundImage(kit::Image::named(mine ? "qv_myGame_choosed" : "qv_myGame_choose"));
}

MyGameCell::Refusal MyGameCell::refusal() const
{
    return [](const nlohmann::json& answer) {
        UserHelper::NoLoginOptions quiet;
        quiet.presentLogin = false;
        UserHelper::handleNoLogin(answer, nullptr, quiet);
    };
}

void MyGameCell::chooseGame()
{
    // The game of this tap, whatever the row shows when the answer comes.
    const std::shared_ptr<GameModel> game = gameModel;
    if (!game || isToggling(*game))
        return;
    const auto user = TempData::getuserdata();
    const ServerController::Text username = user ? user->username : std::nullopt;
    const ServerController::Text token = user ? user->token : std::nullopt;
    const bool remove = game->selected == "1";

    toggling().insert(game.get());
    auto end = kit::OnRelease::make([game] { toggling().erase(game.get()); });
    std::weak_ptr<MyGameCell> weak = std::static_pointer_cast<MyGameCell>(shared_from_this());
    auto answered = [weak, game, remove, end, refused = refusal()](const nlohmann::json& answer) {
        if (!remove)
            kit::Log::line(answer.dump());
        if (!GameListAnswer::isOk(answer)) {
            refused(answer);
            return;
        }
        game->selected = remove ? "0" : "1";
        if (auto cell = weak.lock(); cell && cell->gameModel == game)
            cell->showToggle();
    };
    auto failed = [end](const std::string& error) { kit::Log::line("error  " + error); };
    if (remove)
        ServerController::deleteMyGame(username, token, game->cid, answered, failed);
    else
        ServerController::addMyGame(username, token, game->cid, answered, failed);
}
