#include "catalogue/MyGameCell.h"

#include <map>
#include <set>

#include "catalogue/GameCell.h"
#include "catalogue/GameListAnswer.h"
#include "catalogue/GameRowParts.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/OnRelease.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

// What identifies a game across the lists that show it: its cid (a game
// without one is only itself).
std::string gameKey(const GameModel& game)
{
    return game.cid ? "cid:" + *game.cid : "at:" + std::to_string(reinterpret_cast<std::uintptr_t>(&game));
}

// The games whose add or removal is under way (main thread only). Each
// entry is removed by the request that put it there when that ends.
std::set<std::string>& toggling()
{
    static std::set<std::string> games;
    return games;
}

// The last outcome the service confirmed for each game (by cid), with the
// mark of when it came. Marks of outcomes and of list requests share one
// count, so an outcome is newer than a list exactly when its mark is higher.
struct Outcome {
    std::string selected;
    std::uint64_t mark = 0;
};
std::uint64_t& lastMark()
{
    static std::uint64_t mark = 0;
    return mark;
}
std::map<std::string, Outcome>& outcomes()
{
    static std::map<std::string, Outcome> byCid;
    return byCid;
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

bool MyGameCell::isToggling(const GameModel& game) { return toggling().count(gameKey(game)) != 0; }

std::uint64_t MyGameCell::listAsked() { return ++lastMark(); }

void MyGameCell::settle(std::uint64_t asked, const std::vector<std::shared_ptr<GameModel>>& games)
{
    for (const auto& game : games) {
        if (!game || !game->cid)
            continue;
        const auto outcome = outcomes().find(*game->cid);
        if (outcome != outcomes().end() && outcome->second.mark > asked)
            game->selected = outcome->second.selected;
    }
}

bool MyGameCell::applyToggled(const kit::Notification& toggled, const std::vector<std::shared_ptr<GameModel>>& games)
{
    const auto& info = toggled.userInfo;
    if (!info.is_object() || !info.contains("cid") || !info["cid"].is_string() || !info.contains("selected") ||
        !info["selected"].is_string())
        return false;
    const std::string cid = info["cid"].get<std::string>();
    bool shown = false;
    for (const auto& game : games)
        if (game && game->cid == cid) {
            game->selected = info["selected"].get<std::string>();
            shown = true;
        }
    return shown;
}

void MyGameCell::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    const Color grey = Color::fromHex(0x999999);
    auto content = contentView();

    headImg = GameRowParts::icon(content, true);
    nameLab = GameRowParts::label(content, Rect(75, 10, W - 190, 20), 14);
    discountLab = GameRowParts::label(content, Rect(), 12, Color::white());
    discountLab->backgroundColor = Color::fromHex(0xFF5151);
    discountLab->textAlignment = kit::TextAlignment::Center;
    discountLab->cornerRadius = 3;
    discountLab->masksToBounds = true;
    typeLab = GameRowParts::label(content, Rect(75, 30, W - 150, 20), 12, grey);
    desLab = GameRowParts::label(content, Rect(75, 50, W - 150, 20), 12, grey);

    chooseBtn = kit::make<kit::Button>(Rect(toggleX(W), 25, 20, 20));
    chooseBtn->setBackgroundImage(kit::Image::named("qv_myGame_choose"));
    chooseBtn->addTarget(std::static_pointer_cast<MyGameCell>(shared_from_this()), &MyGameCell::chooseGame,
                         kit::ControlEvent::TouchUpInside);
    content->addSubview(chooseBtn);

    GameRowParts::bottomRule(content, ruleWidth(W));
}

void MyGameCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    gameModel = game;
    const GameModel empty;
    const GameModel& g = game ? *game : empty;
    const std::string name = g.gamename.value_or("");

    GameRowParts::showIcon(*headImg, g);
    nameLab->setFrame(Rect(75, 10, GameRowParts::nameWidth(name, 13), 20));
    nameLab->setText(name);
    discountLab->setFrame(Rect(nameLab->frame().maxX(), 12, 35, 16));
    discountLab->setText(g.f_pay_discount.value_or(""));
    typeLab->setText(GameRowParts::kindText(g));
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

    const std::string key = gameKey(*game);
    toggling().insert(key);
    auto end = kit::OnRelease::make([key] { toggling().erase(key); });
    std::weak_ptr<MyGameCell> weak = std::static_pointer_cast<MyGameCell>(shared_from_this());
    auto answered = [weak, game, remove, end, refused = refusal()](const nlohmann::json& answer) {
        if (!remove)
            kit::Log::line(kit::jsonText(answer));
        if (!GameListAnswer::isOk(answer)) {
            refused(answer);
            return;
        }
        game->selected = remove ? "0" : "1";
        if (auto cell = weak.lock(); cell && cell->gameModel == game)
            cell->showToggle();
        if (game->cid) {
            outcomes()[*game->cid] = Outcome{*game->selected, ++lastMark()};
            kit::NotificationCenter::defaultCenter().post(ToggledNotification,
                                                          {{"cid", *game->cid}, {"selected", *game->selected}});
        }
    };
    auto failed = [end](const std::string& error) { kit::Log::line("error  " + error); };
    if (remove)
        ServerController::deleteMyGame(username, token, game->cid, answered, failed);
    else
        ServerController::addMyGame(username, token, game->cid, answered, failed);
}
