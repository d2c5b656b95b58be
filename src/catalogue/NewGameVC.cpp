/*
 * Runs the new-games tab: two tables under one segmented control, each fed from a list of date
 * groups. getNewGame and getZXSJGame each stamp their request with a generation, and only the
 * answer to the latest request goes through takeGroups into its list and table. The coming-games
 * answer then starts the shelf load. The table callbacks find their list through groupsOf and
 * datesOf by comparing table addresses. Reservation taps arrive through NewGameCellDelegate, go to
 * reserve, and on success patch the shown rows before everything is reloaded.
 */
#include "catalogue/NewGameVC.h"

#include "catalogue/GameCell.h"
#include "catalogue/GameListAnswer.h"
#include "catalogue/NewGameCell.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/SegmentedControl.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

const char* const kNewGameCell = "NewGameCell";
const char* const kZXSJGameCell = "ZXSJGameCell";

}  // namespace

std::shared_ptr<NewGameVC> NewGameVC::self() { return std::static_pointer_cast<NewGameVC>(shared_from_this()); }

void NewGameVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    // The lists are emptied before the tables exist, so the first layout shows no rows until the
    // first answer arrives.
    gameAry.clear();
    gameDateAry.clear();
    zxsjAry.clear();
    zxsjDateAry.clear();
    initSubview();
    getNewGame();
}

void NewGameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // The tab draws its own white top strip, so the navigation bar is hidden on each appearance.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void NewGameVC::initSubview()
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    auto me = self();

    auto strip = kit::make<kit::View>(Rect(0, 0, W, 64));
    strip->backgroundColor = Color::white();
    view()->addSubview(strip);

    segment = std::make_shared<kit::SegmentedControl>(std::vector<std::string>{"新游预告", "最新上架"});
    segment->setFrame(Rect((W - 200) / 2, 27, 200, 30));
    segment->cornerRadius = 5;
    segment->tintColor = Color::fromHex(0xFF5151);
    segment->setSelectedSegmentIndex(0);
    segment->addTarget(me, &NewGameVC::segmentClick, kit::ControlEvent::ValueChanged);
    strip->addSubview(segment);

    auto rule = kit::make<kit::View>(Rect(0, 63.5, W, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    strip->addSubview(rule);

    // The refresh closure holds only weak pointers, so it keeps neither the controller nor its
    // table alive, and it does nothing once either one is gone.
    std::weak_ptr<NewGameVC> weak = me;
    auto table = [&] {
        // The table starts below the 64-point strip; with height H - 113, it leaves 49 points free
        // at the bottom of the screen.
        auto tv = kit::make<kit::TableView>(Rect(0, 64, W, H - 113));
        tv->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
        tv->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
        tv->separatorColor = Color::clear();
        view()->addSubview(tv);
        std::weak_ptr<kit::TableView> weakTable = tv;
        kit::RefreshHeader::install(tv, [weak, weakTable] {
            auto vc = weak.lock();
            auto list = weakTable.lock();
            if (vc && list)
                vc->pullDown(list);
        });
        return tv;
    };
    gameTableview = table();
    zxsjTableview = table();
    // Segment 0 is selected at start, so only the coming-games table is visible.
    zxsjTableview->hidden = true;
}

// ---- loading ----------------------------------------------------------------------------

void NewGameVC::takeGroups(const nlohmann::json& answer, std::vector<Group>& groups, std::vector<std::string>& dates)
{
    // Both vectors are cleared first, so every answer that ends early (null, or "data" that is no
    // list) leaves the list empty; only the null case shows a message.
    groups.clear();
    dates.clear();
    if (GameListAnswer::isNull(answer)) {
        ToolClass::showMessage("未找到相关游戏");
        return;
    }
    const auto data = JsonRead::list(answer, "data");
    if (!data)
        return;
    for (const auto& group : *data) {
        // A group without a list of games is left out.
        const auto list = JsonRead::list(group, "list");
        if (!list)
            continue;
        // A date and a group are pushed together and skipped together, so index k of the dates
        // always heads group k; a group without "dc" gets an empty header.
        dates.push_back(JsonRead::text(group, "dc").value_or(""));
        groups.push_back(GameListAnswer::gamesIn(*list));
    }
}

void NewGameVC::getNewGame()
{
    // A signed-out user sends empty username and token instead of skipping the request.
    const auto user = TempData::getuserdata();
    const std::string username = user ? user->username.value_or("") : std::string();
    const std::string token = user ? user->token.value_or("") : std::string();
    // Each call raises the generation; an answer whose stamp no longer matches is dropped.
    // Example: requests stamped 3 and 4 are sent, and the answer to 3 comes in last; 3 != 4, so it
    // is ignored.
    const std::uint64_t generation = ++newGeneration_;
    std::weak_ptr<NewGameVC> weak = self();
    ServerController::getNewGameAdvance(
        username, token,
        [weak, generation](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || generation != vc->newGeneration_)
                return;
            takeGroups(answer, vc->gameAry, vc->gameDateAry);
            vc->gameTableview->reloadData();
            // The shelf is reloaded only after the coming-games answer has been used. A failed or
            // dropped coming-games answer therefore starts no shelf load.
            vc->getZXSJGame();
        },
        GameListAnswer::logFailure);
}

void NewGameVC::getZXSJGame()
{
    // The shelf has its own counter, so its requests never overtake the coming-games ones, and the
    // reverse.
    const std::uint64_t generation = ++zxsjGeneration_;
    std::weak_ptr<NewGameVC> weak = self();
    ServerController::getNewGamePutaway(
        [weak, generation](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || generation != vc->zxsjGeneration_)
                return;
            takeGroups(answer, vc->zxsjAry, vc->zxsjDateAry);
            vc->zxsjTableview->reloadData();
        },
        GameListAnswer::logFailure);
}

void NewGameVC::segmentClick(kit::SegmentedControl& sender)
{
    const bool coming = sender.selectedSegmentIndex() == 0;
    gameTableview->hidden = !coming;
    zxsjTableview->hidden = coming;
    // Choosing "新游预告" loads both lists through the chain in getNewGame; choosing "最新上架" loads the
    // shelf alone.
    if (coming)
        getNewGame();
    else
        getZXSJGame();
}

void NewGameVC::pullDown(const std::shared_ptr<kit::TableView>& tv)
{
    // Any table other than the coming-games one loads the shelf.
    if (tv == gameTableview)
        getNewGame();
    else
        getZXSJGame();
    // The spinner is stopped right after the request is sent, not when its answer arrives.
    if (auto header = kit::RefreshHeader::of(*tv))
        header->endRefreshing();
}

// ---- the two lists ---------------------------------------------------------------------

const std::vector<NewGameVC::Group>* NewGameVC::groupsOf(const kit::TableView& tv) const
{
    // Tables are told apart by address. A table that is neither one gets null, so it has no
    // sections, no rows and blank headers.
    if (&tv == gameTableview.get())
        return &gameAry;
    return &tv == zxsjTableview.get() ? &zxsjAry : nullptr;
}

const std::vector<std::string>* NewGameVC::datesOf(const kit::TableView& tv) const
{
    if (&tv == gameTableview.get())
        return &gameDateAry;
    return &tv == zxsjTableview.get() ? &zxsjDateAry : nullptr;
}

std::shared_ptr<GameModel> NewGameVC::gameAt(const kit::TableView& tv, const kit::IndexPath& ip) const
{
    const auto* groups = groupsOf(tv);
    // Both indices are checked against the current list; a path out of range gives a null game,
    // which NewGameCell::setCellData shows as a blank row.
    if (!groups || ip.section < 0 || static_cast<std::size_t>(ip.section) >= groups->size())
        return nullptr;
    const Group& group = (*groups)[static_cast<std::size_t>(ip.section)];
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= group.size())
        return nullptr;
    return group[static_cast<std::size_t>(ip.row)];
}

long NewGameVC::numberOfSectionsInTableView(kit::TableView& tv)
{
    const auto* groups = groupsOf(tv);
    return groups ? static_cast<long>(groups->size()) : 0;
}

long NewGameVC::numberOfRowsInSection(kit::TableView& tv, long section)
{
    const auto* groups = groupsOf(tv);
    if (!groups || section < 0 || static_cast<std::size_t>(section) >= groups->size())
        return 0;
    return static_cast<long>((*groups)[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<kit::TableViewCell> NewGameVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    const auto game = gameAt(tv, ip);
    if (&tv == gameTableview.get()) {
        // Each table dequeues its own cell kind under its own identifier. The delegate is set only
        // when a cell is made, and a reused cell keeps the one it was given then.
        auto cell = std::dynamic_pointer_cast<NewGameCell>(tv.dequeueReusableCell(kNewGameCell));
        if (!cell) {
            cell = NewGameCell::initWithReuseIdentifier(kNewGameCell);
            cell->setDelegate(std::static_pointer_cast<NewGameCellDelegate>(self()));
            cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
        }
        cell->setCellData(game);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<GameCell>(tv.dequeueReusableCell(kZXSJGameCell));
    if (!cell) {
        cell = GameCell::initWithReuseIdentifier(kZXSJGameCell);
        cell->setDelegate(std::static_pointer_cast<GameCellDelegate>(self()));
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    cell->setCellData(game);
    return cell;
}

std::shared_ptr<kit::View> NewGameVC::viewForHeaderInSection(kit::TableView& tv, long section)
{
    const double W = kit::Screen::main().bounds().width();
    // A new header view is built on every call; none is reused.
    auto header = kit::make<kit::View>(Rect(0, 0, W, 30));
    header->backgroundColor = Color::fromHex(0xEEEEEE);
    auto point = kit::make<kit::ImageView>(Rect(10, 7, 16, 16));
    point->setImageNamed("qv_game_point");
    header->addSubview(point);
    auto date = kit::make<kit::Label>(Rect(35, 0, 200, 30));
    date->font = kit::Font::system(14);
    date->textColor = Color::fromHex(0x666666);
    const auto* dates = datesOf(tv);
    if (dates && section >= 0 && static_cast<std::size_t>(section) < dates->size())
        date->setText((*dates)[static_cast<std::size_t>(section)]);
    header->addSubview(date);
    return header;
}

void NewGameVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // A tap on a row only clears the highlight; the work is done by each cell's buttons.
    tv.deselectRowAtIndexPath(ip, true);
}

// ---- actions ------------------------------------------------------------------------------

void NewGameVC::to_gameDetail(const std::shared_ptr<GameModel>& game)
{
    auto detail = std::make_shared<GameDetailVC>();
    // A null game opens the detail page with an empty cid.
    detail->setCid(game ? game->cid.value_or("") : std::string());
    detail->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->push(detail, true);
}

void NewGameVC::showReservation(const std::optional<std::string>& gameid, bool reserved)
{
    if (!gameid)
        return;
    bool shown = false;
    for (auto& group : gameAry)
        for (auto& game : group)
            if (game && game->gameid == gameid) {
                game->appointment = reserved ? "1" : "0";
                shown = true;
            }
    if (shown)
        gameTableview->reloadData();
}

void NewGameVC::orderGame(const std::shared_ptr<GameModel>& game) { reserve(game, false); }

void NewGameVC::cancelOrderGame(const std::shared_ptr<GameModel>& game) { reserve(game, true); }

void NewGameVC::reserve(const std::shared_ptr<GameModel>& game, bool cancel)
{
    const auto user = TempData::getuserdata();
    // Without a stored user, the sign-in screen is shown and nothing is sent.
    if (!user) {
        UserHelper::presentLogin(self());
        return;
    }
    std::weak_ptr<NewGameVC> weak = self();
    // The id is copied out now, so the answer handler does not read the model later; a null game
    // sends a missing id.
    const ServerController::Text gameid = game ? game->gameid : std::nullopt;
    auto answered = [weak, cancel, gameid](const nlohmann::json& answer) {
        auto vc = weak.lock();
        if (!vc)
            return;
        if (GameListAnswer::isOk(answer)) {
            // The row that shows the game now, whichever load made it, shows
            // the outcome at once; the reload brings the service's own word.
            vc->showReservation(gameid, !cancel);
            // getNewGame also reloads the shelf through its chain, so an "ok" reloads both lists.
            vc->getNewGame();
            if (cancel)
                ToolClass::showMessage("取消预约成功");
            else
                ToolClass::showMessage1("预约成功！游戏上线后，会发送消息给您噢。");
            return;
        }
        // Every answer that is not "ok" goes to handleNoLogin, and no message is shown here.
        UserHelper::handleNoLogin(answer, vc);
    };
    if (cancel)
        ServerController::cancelOrderNewGame(user->username, user->token, gameid, answered,
                                             GameListAnswer::logFailure);
    else
        ServerController::orderNewGame(user->username, user->token, gameid, answered, GameListAnswer::logFailure);
}
