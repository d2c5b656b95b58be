/*
 * Builds the game search screen: a header with the search field and cancel button, and three
 * tables that share one data source and delegate, of which showList keeps one visible. The hot
 * games load once at setup. Each user edit calls getSearchGame for suggestions, and the search key
 * or a tapped hot or suggestion row calls getGame for offers. Both bump listGeneration_, and an
 * answer is dropped unless it still carries the current generation, so only the newest request
 * changes the visible list. rowsOf maps each table to its array for counting, building and
 * selecting rows, and a tapped result pushes GameDetailVC for its cid.
 */
#include "catalogue/SearchVC.h"

#include "catalogue/SearchCell.h"
#include "catalogue/SearchCell1.h"
#include "catalogue/SearchHeader.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

namespace {

// Caps the hot list twice: as the count asked of the service and as the limit when the answer's
// games are appended.
constexpr std::size_t kHotGames = 6;
// Lets a reused hot cell find the label it already holds through viewWithTag instead of adding
// another one.
constexpr long kHotLabelTag = 100;
const char* const kCellId = "tableViewCell";

// The games of an answer's `data` list; none when `data` is no list.
std::optional<std::vector<std::shared_ptr<GameModel>>> gamesOf(const nlohmann::json& answer)
{
    // A missing or non-list `data` gives nullopt, which callers treat differently from an empty
    // list: getGame shows a message only for nullopt.
    const auto data = JsonRead::list(answer, "data");
    if (!data)
        return std::nullopt;
    std::vector<std::shared_ptr<GameModel>> games;
    // Items that are not objects are skipped, so the result can be shorter than `data`.
    for (const auto& item : *data)
        if (item.is_object())
            games.push_back(GameModel::modelWithDict(item));
    return games;
}

// The failure callback of all three requests: it only logs, and the lists stay as they were.
void logError(const std::string& error) { kit::Log::line("error " + error); }

}  // namespace

// shared_from_this needs the screen to be owned by a shared_ptr; otherwise it throws
// std::bad_weak_ptr.
std::shared_ptr<SearchVC> SearchVC::self() { return std::static_pointer_cast<SearchVC>(shared_from_this()); }

void SearchVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    searchAry.clear();
    hotAry.clear();
    gameAry.clear();
    view()->backgroundColor = Color::white();
    initSubview();

    // A weak capture keeps the edit observer from holding the screen alive; the token is kept in
    // textChanged_.
    std::weak_ptr<SearchVC> weak = self();
    textChanged_ = SearchHeader::observeEdits(searchText, [weak](const kit::Notification& n) {
        if (auto vc = weak.lock())
            vc->textFieldTextDidChangeOneCI(n);
    });
}

void SearchVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // Hides the navigation bar because the screen draws its own top bar from SearchHeader.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void SearchVC::viewWillDisappear(bool animated)
{
    BaseVC::viewWillDisappear(animated);
    view()->endEditing(true);
}

void SearchVC::initSubview()
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    auto me = self();

    auto top = SearchHeader::make(*view(), std::static_pointer_cast<kit::TextFieldDelegate>(me));
    navView = top.navView;
    searchText = top.searchText;
    // `flag` is read only here, so it must be set before the view loads.
    if (flag == "1")
        searchText->becomeFirstResponder();
    top.cancel->addTarget(me, &SearchVC::back, kit::ControlEvent::TouchUpInside);

    auto table = [&](const Rect& frame) {
        auto tv = kit::make<kit::TableView>(frame);
        tv->separatorColor = Color::clear();
        tv->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
        tv->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
        view()->addSubview(tv);
        return tv;
    };
    // The hot table is 90 points shorter than the other two, which take the full height below the
    // 64-point header.
    hotTableView = table(Rect(0, 64, W, H - 90));
    auto footer = kit::make<kit::View>();
    footer->backgroundColor = Color::white();
    hotTableView->setTableFooterView(footer);
    auto header = kit::make<kit::Label>(Rect(0, 0, W, 40));
    header->setText("热门搜索");
    header->textAlignment = kit::TextAlignment::Center;
    header->font = kit::Font::system(20);
    hotTableView->setTableHeaderView(header);
    gameTableview = table(Rect(0, 64, W, H - 64));
    // Added last, so it lies above the other tables; it starts hidden until suggestions arrive.
    searchTableview = table(Rect(0, 64, W, H - 64));
    searchTableview->hidden = true;

    // With a preset name, the results table stays visible and the offers are asked for at once;
    // setting the text from code asks for no suggestions.
    if (!gamename.empty()) {
        hotTableView->hidden = true;
        searchText->setText(gamename);
        getGame(gamename, "");
    } else {
        gameTableview->hidden = true;
    }
    // Runs in both cases, so the hot list fills even while it is hidden.
    getHotGame();
}

// ---- requests -------------------------------------------------------------------

void SearchVC::getHotGame()
{
    std::weak_ptr<SearchVC> weak = self();
    ServerController::getGameList(
        "2", "normal", "", "", "1", "0", "", static_cast<int>(kHotGames), 1,
        [weak](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            // Appends rather than replaces; an answer without a list appends nothing but still
            // reloads.
            for (auto& game : gamesOf(answer).value_or(std::vector<std::shared_ptr<GameModel>>{}))
                if (vc->hotAry.size() < kHotGames)
                    vc->hotAry.push_back(std::move(game));
            vc->hotTableView->reloadData();
        },
        logError);
}

void SearchVC::getSearchGame(const std::string& text)
{
    std::weak_ptr<SearchVC> weak = self();
    // Taking a new generation makes any answer still on its way for either list stale, even when
    // this request later fails.
    const std::uint64_t generation = ++listGeneration_;
    ServerController::getGameList(
        "", "normal", text, "", "0", "0", "", 0, 0,
        [weak, generation](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || generation != vc->listGeneration_)
                return;
            auto games = gamesOf(answer);
            // An answer without a list keeps the current view; an empty list shows an empty
            // suggestion table.
            if (!games)
                return;
            vc->searchAry = std::move(*games);
            vc->showList(vc->searchTableview);
        },
        logError);
}

void SearchVC::getGame(const std::string& name, const std::string& gameid)
{
    std::weak_ptr<SearchVC> weak = self();
    const std::uint64_t generation = ++listGeneration_;
    ServerController::getPlatGame(
        gameid, name, "", "0", "", "", 0, "0", 0, "1",
        [weak, generation](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || generation != vc->listGeneration_)
                return;
            auto games = gamesOf(answer);
            // No list: the message is shown and the suggestion table comes back with whatever
            // searchAry still holds. An empty list instead shows an empty results table without a
            // message.
            if (!games) {
                ToolClass::showMessage("未找到相关游戏");
                vc->showList(vc->searchTableview);
                return;
            }
            vc->gameAry = std::move(*games);
            vc->showList(vc->gameTableview);
        },
        logError);
}

void SearchVC::showList(const std::shared_ptr<kit::TableView>& list)
{
    // Compares pointers, so `list` must be one of the three tables; otherwise all three are
    // hidden.
    for (const auto& tv : {hotTableView, gameTableview, searchTableview})
        tv->hidden = tv != list;
    list->reloadData();
}

// ---- typing -------------------------------------------------------------------------

void SearchVC::back()
{
    view()->endEditing(true);
    if (auto nav = navigationController())
        nav->pop(true);
}

bool SearchVC::textFieldShouldReturn(kit::TextField& field)
{
    // Dismisses the keyboard, then searches whatever the field holds, even when it is empty.
    field.resignFirstResponder();
    getGame(field.text(), "");
    return true;
}

// Reads the field itself rather than the notification's payload.
void SearchVC::textFieldTextDidChangeOneCI(const kit::Notification&) { getSearchGame(searchText->text()); }

// ---- the three lists -----------------------------------------------------------------------

const std::vector<std::shared_ptr<GameModel>>* SearchVC::rowsOf(const kit::TableView& tv) const
{
    // Matches tables by identity; an unknown table gets nullptr and so zero rows.
    if (&tv == hotTableView.get())
        return &hotAry;
    if (&tv == searchTableview.get())
        return &searchAry;
    if (&tv == gameTableview.get())
        return &gameAry;
    return nullptr;
}

long SearchVC::numberOfRowsInSection(kit::TableView& tv, long)
{
    const auto* rows = rowsOf(tv);
    return rows ? static_cast<long>(rows->size()) : 0;
}

double SearchVC::heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath&)
{
    // Hot rows are 30 points and suggestions 40; results and any other table get 80.
    if (&tv == hotTableView.get())
        return 30;
    return &tv == searchTableview.get() ? 40 : 80;
}

std::shared_ptr<kit::TableViewCell> SearchVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    const auto* rows = rowsOf(tv);
    // Guards against a row index beyond an array that was replaced before the table reloaded.
    if (!rows || ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows->size())
        return nullptr;
    const auto& game = (*rows)[static_cast<std::size_t>(ip.row)];

    if (&tv == hotTableView.get()) {
        // The label is built only when a cell is first made; a reused cell only has its text
        // reset.
        auto cell = tv.dequeueReusableCell("hotCell");
        if (!cell) {
            cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "hotCell");
            auto name = kit::make<kit::Label>(Rect(0, 0, kit::Screen::main().bounds().width(), 30));
            name->textAlignment = kit::TextAlignment::Center;
            name->font = kit::Font::system(15);
            name->textColor = Color::fromHex(0x999999);
            name->tag = kHotLabelTag;
            cell->contentView()->addSubview(name);
        }
        if (auto name = std::dynamic_pointer_cast<kit::Label>(cell->contentView()->viewWithTag(kHotLabelTag)))
            name->setText(game->gamename.value_or(""));
        return cell;
    }
    if (&tv == searchTableview.get()) {
        // SearchCell1 is filled from the model by reference, while SearchCell below takes the
        // shared pointer.
        auto cell = std::dynamic_pointer_cast<SearchCell1>(tv.dequeueReusableCell(kCellId));
        if (!cell)
            cell = std::make_shared<SearchCell1>(kCellId);
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
        cell->setCellData(*game);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SearchCell>(tv.dequeueReusableCell(kCellId));
    if (!cell)
        cell = std::make_shared<SearchCell>(kCellId);
    cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    cell->setCellData(game);
    return cell;
}

void SearchVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // Deselects and dismisses the keyboard before any row lookup, so this happens even for an
    // out-of-range row.
    tv.deselectRowAtIndexPath(ip, true);
    searchText->resignFirstResponder();
    const auto* rows = rowsOf(tv);
    if (!rows || ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows->size())
        return;
    const auto game = (*rows)[static_cast<std::size_t>(ip.row)];
    const std::string name = game->gamename.value_or("");
    if (&tv == hotTableView.get()) {
        getGame(name, "");
        searchText->setText(name);
    } else if (&tv == searchTableview.get()) {
        searchText->setText(name);
        getGame(name, "");
    } else {
        // A result row opens the detail page for its cid, or for "" when the model has none.
        auto detail = std::make_shared<GameDetailVC>();
        detail->setCid(game->cid.value_or(""));
        if (auto nav = navigationController())
            nav->push(detail, true);
    }
}
