/*
 * Runs the hot-games ranking screen: on load it builds one full-screen table and sends a single
 * game-list request. The answer is split once. The first three games go to headAry for the
 * RankView podium, which becomes the table header. The rest go to gameAry, with their place
 * numbers in numAry. Tapping a row or a podium button leads to openSearch, which pushes a SearchVC
 * for that game's name.
 */
#include "catalogue/RankVC.h"

#include "catalogue/RankCell.h"
#include "catalogue/RankView.h"
#include "catalogue/SearchVC.h"
#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ServerController.h"

using kit::Rect;

RankVC::RankVC() = default;

RankVC::~RankVC() = default;

void RankVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    gameAry.clear();
    headAry.clear();
    numAry.clear();
    setTitle("热门游戏排行榜");
    view()->backgroundColor = kit::Color::white();
    initSubview();
    getHotGame();
}

void RankVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

void RankVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
}

void RankVC::initSubview()
{
    // shared_from_this needs the controller to be owned by a shared_ptr already; the table takes
    // it as both delegate and data source.
    auto self = std::static_pointer_cast<RankVC>(shared_from_this());
    gameTableview = kit::make<kit::TableView>(kit::Screen::main().bounds());
    gameTableview->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
    gameTableview->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
    gameTableview->separatorColor = kit::Color::clear();
    view()->addSubview(gameTableview);
}

void RankVC::getHotGame()
{
    // The controller is held weakly, so an answer that arrives after it is gone does nothing.
    std::weak_ptr<RankVC> weak = std::static_pointer_cast<RankVC>(shared_from_this());
    ServerController::getGameList(
        std::string("2"), std::string("normal"), std::string(), std::string(), std::string("1"), std::string("0"),
        std::string(), 12, 0,
        [weak](const nlohmann::json& answer) {
            if (auto vc = weak.lock())
                vc->hotGamesAnswered(answer);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void RankVC::hotGamesAnswered(const nlohmann::json& answer)
{
    // find is only called on an object; any other answer takes end() and counts as missing data. A
    // podium that is already built also stops a second answer from filling the lists again.
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    // Null, or anything that is no list of games: the page stays blank.
    if (data == answer.end() || !data->is_array() || data->empty() || rankView)
        return;
    // Index i is place i+1. For twelve games, indexes 0 to 2 fill the podium and 3 to 11 become
    // rows labelled "4" to "12", so gameAry and numAry keep the same length.
    for (std::size_t i = 0; i < data->size(); ++i) {
        auto game = GameModel::modelWithDict((*data)[i]);
        if (i < 3) {
            headAry.push_back(game);
        } else {
            gameAry.push_back(game);
            numAry.push_back(std::to_string(i + 1));
        }
    }
    // The podium spans the screen width and is 200 points high. The controller is its delegate, so
    // its button taps arrive in to_detail.
    rankView = RankView::initWithFrame(Rect(0, 0, kit::Screen::main().bounds().width(), 200));
    rankView->setDelegate(std::static_pointer_cast<RankViewDelegate>(std::static_pointer_cast<RankVC>(shared_from_this())));
    rankView->setViewData(headAry);
    gameTableview->setTableHeaderView(rankView);
    gameTableview->reloadData();
}

long RankVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(gameAry.size()); }

std::shared_ptr<kit::TableViewCell> RankVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // A reused cell keeps the selection style it got when it was made. A row outside gameAry
    // returns the cell without new data.
    auto cell = std::dynamic_pointer_cast<RankCell>(tv.dequeueReusableCell("RankCell"));
    if (!cell) {
        cell = std::make_shared<RankCell>("RankCell");
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    const auto r = static_cast<std::size_t>(ip.row);
    if (ip.row >= 0 && r < gameAry.size())
        cell->setCellData(gameAry[r], numAry[r]);
    return cell;
}

void RankVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < gameAry.size())
        openSearch(gameAry[static_cast<std::size_t>(ip.row)]);
}

void RankVC::to_detail(long place)
{
    // place runs from 0 to 2 as sent by RankView; a place with no game in headAry is ignored.
    if (place >= 0 && static_cast<std::size_t>(place) < headAry.size())
        openSearch(headAry[static_cast<std::size_t>(place)]);
}

void RankVC::openSearch(const std::shared_ptr<GameModel>& game)
{
    auto search = std::make_shared<SearchVC>();
    // A game without a name searches for the empty string. Without a navigation controller, the
    // search screen is made but never shown.
    search->gamename = game->gamename.value_or("");
    search->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->push(search, true);
}
