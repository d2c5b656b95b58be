/*
 * Runs the search for games to add. Two tables share one frame below the search header, and
 * showList keeps only one of them visible. Typing fills serAry with name suggestions through
 * getSearchGame. The return key or a tapped suggestion runs searchGame, whose results fill gameAry
 * with toggle rows. One generation counter, shared by both requests, drops any answer older than
 * the latest request. A ToggledNotification observer keeps gameAry in step with adds and removals.
 */
#include "catalogue/SearchMyGameVC.h"

#include "catalogue/GameListAnswer.h"
#include "catalogue/SearchCell1.h"
#include "catalogue/SearchHeader.h"
#include "catalogue/SearchMyGameCell.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

const char* const kSuggestionCell = "serCell";
const char* const kResultCell = "gameCell";
// The suggestions stand 30 points apart, closer than in the game search:
// each row's 40-point drawing reaches into the next row with its rule.
constexpr double kSuggestionHeight = 30;

}  // namespace

// Needs the controller to be owned by a shared_ptr; every callback and delegate in this controller
// is made from it.
std::shared_ptr<SearchMyGameVC> SearchMyGameVC::self()
{
    return std::static_pointer_cast<SearchMyGameVC>(shared_from_this());
}

void SearchMyGameVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    serAry.clear();
    gameAry.clear();
    initSubview();

    // Both observers hold the controller weakly and live as long as the tokens kept in
    // textChanged_ and toggled_.
    std::weak_ptr<SearchMyGameVC> weak = self();
    textChanged_ = SearchHeader::observeEdits(searchText, [weak](const kit::Notification& n) {
        if (auto vc = weak.lock())
            vc->textFieldTextDidChangeOneCI(n);
    });
    toggled_ = kit::NotificationCenter::defaultCenter().addObserver(
        MyGameCell::ToggledNotification, [weak](const kit::Notification& n) {
            auto vc = weak.lock();
            // The results table reloads only when applyToggled reports that gameAry changed.
            if (vc && MyGameCell::applyToggled(n, vc->gameAry))
                vc->gameTableview->reloadData();
        });
}

void SearchMyGameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // The bar is hidden because SearchHeader draws its own 64-point top.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void SearchMyGameVC::viewWillDisappear(bool animated)
{
    BaseVC::viewWillDisappear(animated);
    // Leaving the screen closes the keyboard.
    view()->endEditing(true);
}

void SearchMyGameVC::initSubview()
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    auto me = self();

    auto top = SearchHeader::make(*view(), std::static_pointer_cast<kit::TextFieldDelegate>(me));
    navView = top.navView;
    searchText = top.searchText;
    top.cancel->addTarget(me, &SearchMyGameVC::back, kit::ControlEvent::TouchUpInside);

    // Both tables get the same frame, data source and delegate; rowsOf tells them apart by
    // identity. The results table stays hidden until the first search answers.
    auto table = [&] {
        auto tv = kit::make<kit::TableView>(Rect(0, 64, W, H - 64));
        tv->separatorColor = Color::clear();
        tv->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
        tv->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
        view()->addSubview(tv);
        return tv;
    };
    serTableView = table();
    gameTableview = table();
    gameTableview->hidden = true;
}

void SearchMyGameVC::back()
{
    view()->endEditing(true);
    if (auto nav = navigationController())
        nav->pop(true);
}

void SearchMyGameVC::showList(const std::shared_ptr<kit::TableView>& list)
{
    // Exactly one of the two tables stays visible, and only that one is reloaded.
    serTableView->hidden = list != serTableView;
    gameTableview->hidden = list != gameTableview;
    list->reloadData();
}

// ---- requests -------------------------------------------------------------------

void SearchMyGameVC::getSearchGame(const std::string& text)
{
    std::weak_ptr<SearchMyGameVC> weak = self();
    // Typing "a" then "ab" sends generations 1 and 2. If the answer for "a" arrives last, it no
    // longer matches and is dropped. Since searchGame bumps the same counter, a late suggestion
    // answer also cannot replace results already shown.
    const std::uint64_t generation = ++listGeneration_;
    ServerController::getGameList(
        "", "normal", text, "", "0", "0", "", 0, 0,
        [weak, generation](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc || generation != vc->listGeneration_)
                return;
            // A null answer shows a message and leaves both lists as they were; an answer that
            // games cannot read changes nothing.
            if (GameListAnswer::isNull(answer)) {
                ToolClass::showMessage("未找到相关游戏");
                return;
            }
            if (auto games = GameListAnswer::games(answer)) {
                vc->serAry = std::move(*games);
                vc->showList(vc->serTableView);
            }
        },
        GameListAnswer::logFailure);
}

void SearchMyGameVC::searchGame(const std::string& text)
{
    const auto user = TempData::getuserdata();
    std::weak_ptr<SearchMyGameVC> weak = self();
    const std::uint64_t generation = ++listGeneration_;
    // asked is read before the request is sent and travels with it to resultsAnswered.
    const std::uint64_t asked = MyGameCell::listAsked();
    ServerController::getPlatGame1(
        "", text, "", "", "", "", 0, "", user ? user->username : std::nullopt, user ? user->token : std::nullopt,
        [weak, generation, asked](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (vc && generation == vc->listGeneration_)
                vc->resultsAnswered(answer, asked);
        },
        GameListAnswer::logFailure);
}

void SearchMyGameVC::resultsAnswered(const nlohmann::json& answer, std::uint64_t asked)
{
    // On a refused answer, both lists are left as they were.
    if (!GameListAnswer::isOk(answer)) {
        UserHelper::NoLoginOptions atOnce;
        atOnce.tryReLogin = false;
        // An expired sign-in: the sign-in screen at once, and its message.
        if (UserHelper::handleNoLogin(answer, self(), atOnce) == UserHelper::NoLoginOutcome::NotExpired)
            GameListAnswer::showMsg(answer);
        return;
    }
    if (GameListAnswer::isNull(answer)) {
        ToolClass::showMessage("未找到项目游戏");
        return;
    }
    if (auto games = GameListAnswer::games(answer)) {
        // Adds and removals taken since the search was sent show in its rows.
        MyGameCell::settle(asked, *games);
        gameAry = std::move(*games);
        showList(gameTableview);
    }
}

// ---- typing -------------------------------------------------------------------------

bool SearchMyGameVC::textFieldShouldReturn(kit::TextField& field)
{
    // The keyboard closes before the search is sent with the field's current text.
    field.resignFirstResponder();
    searchGame(field.text());
    return true;
}

// The notification itself is not read; the field's text at that moment is what gets searched.
void SearchMyGameVC::textFieldTextDidChangeOneCI(const kit::Notification&) { getSearchGame(searchText->text()); }

// ---- the two tables -----------------------------------------------------------------

const std::vector<std::shared_ptr<GameModel>>* SearchMyGameVC::rowsOf(const kit::TableView& tv) const
{
    // Any other table gets nullptr, so it reports no rows and gives no cells.
    if (&tv == serTableView.get())
        return &serAry;
    return &tv == gameTableview.get() ? &gameAry : nullptr;
}

long SearchMyGameVC::numberOfRowsInSection(kit::TableView& tv, long)
{
    const auto* rows = rowsOf(tv);
    return rows ? static_cast<long>(rows->size()) : 0;
}

double SearchMyGameVC::heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath&)
{
    // Every result row is 80 points high.
    return &tv == serTableView.get() ? kSuggestionHeight : 80;
}

std::shared_ptr<kit::TableViewCell> SearchMyGameVC::cellForRowAtIndexPath(kit::TableView& tv,
                                                                         const kit::IndexPath& ip)
{
    const auto* rows = rowsOf(tv);
    // A row outside its list gets no cell.
    if (!rows || ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows->size())
        return nullptr;
    const auto& game = (*rows)[static_cast<std::size_t>(ip.row)];
    if (&tv == serTableView.get()) {
        auto cell = std::dynamic_pointer_cast<SearchCell1>(tv.dequeueReusableCell(kSuggestionCell));
        if (!cell)
            cell = std::make_shared<SearchCell1>(kSuggestionCell);
        // Suggestion cells get this style on every use; result cells get it only when they are
        // made.
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
        cell->setCellData(*game);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SearchMyGameCell>(tv.dequeueReusableCell(kResultCell));
    if (!cell) {
        cell = SearchMyGameCell::initWithReuseIdentifier(kResultCell);
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    cell->setCellData(game);
    return cell;
}

void SearchMyGameVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
    searchText->resignFirstResponder();
    // Only a tap on a suggestion runs a search, using the suggested name; tapping a result row
    // only deselects it and closes the keyboard.
    if (&tv != serTableView.get() || ip.row < 0 || static_cast<std::size_t>(ip.row) >= serAry.size())
        return;
    searchGame(serAry[static_cast<std::size_t>(ip.row)]->gamename.value_or(""));
}
