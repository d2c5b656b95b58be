#include "catalogue/AddGameVC.h"

#include "catalogue/GameListAnswer.h"
#include "catalogue/MyGameCell.h"
#include "catalogue/SearchMyGameVC.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

const char* const kCellId = "MyGameCell";
const char* const kNoGames = "未找到项目游戏";
const Color kAddAccent = Color::fromHex(0xFF5151);
const Color kAddGrey = Color::fromHex(0x666666);
const Color kColumn = Color::fromHex(0xEEEEEE);

ServerController::Text currentUsername()
{
    const auto user = TempData::getuserdata();
    return user ? user->username : std::nullopt;
}

ServerController::Text currentToken()
{
    const auto user = TempData::getuserdata();
    return user ? user->token : std::nullopt;
}

}  // namespace

std::shared_ptr<AddGameVC> AddGameVC::self() { return std::static_pointer_cast<AddGameVC>(shared_from_this()); }

void AddGameVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("添加游戏");
    view()->backgroundColor = Color::white();
    gameType = "1";
    clientType = "2";
    page = 1;
    gameAry.clear();
    initSubview();
    std::weak_ptr<AddGameVC> weak = self();
    toggledToken_ = kit::NotificationCenter::defaultCenter().addObserver(
        MyGameCell::ToggledNotification, [weak](const kit::Notification& note) {
            if (auto vc = weak.lock())
                vc->toggled(note);
        });
}

void AddGameVC::initSubview()
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    auto me = self();

    auto search = kit::make<kit::Button>(Rect(0, 0, 20, 20));
    search->setBackgroundImage(kit::Image::named("qv_home_search"));
    search->addTarget(me, &AddGameVC::searchClick, kit::ControlEvent::TouchUpInside);
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withCustomView(search));

    auto column = kit::make<kit::View>(Rect(0, 64, 80, H));
    column->backgroundColor = kColumn;
    view()->addSubview(column);
    auto tab = [&](double y, const std::string& title, void (AddGameVC::*action)()) {
        auto button = kit::make<kit::Button>(Rect(0, y, 80, 40));
        button->setTitle(title);
        button->titleLabel()->font = kit::Font::system(15);
        button->addTarget(me, action, kit::ControlEvent::TouchUpInside);
        column->addSubview(button);
        return button;
    };
    myBtn = tab(0, "我的游戏", &AddGameVC::to_myGame);
    syBtn = tab(40, "手游", &AddGameVC::to_sy);
    h5Btn = tab(80, "H5", &AddGameVC::to_h5);
    paintTabs(myBtn);

    gameTableview = kit::make<kit::TableView>(Rect(80, 64, W - 80, H - 64));
    gameTableview->separatorColor = Color::clear();
    gameTableview->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
    gameTableview->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
    view()->addSubview(gameTableview);
    std::weak_ptr<AddGameVC> weak = me;
    kit::RefreshHeader::install(gameTableview, [weak] {
        if (auto vc = weak.lock())
            vc->pullDown();
    });
    kit::RefreshFooter::install(gameTableview, [weak] {
        if (auto vc = weak.lock())
            vc->pullUp();
    });
}

void AddGameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
    // Back from the search, the rows' toggles may be out of date.
    reloadSelected();
}

void AddGameVC::paintTabs(const std::shared_ptr<kit::Button>& chosen)
{
    for (const auto& button : {myBtn, syBtn, h5Btn}) {
        button->setTitleColor(button == chosen ? kAddAccent : kAddGrey);
        button->backgroundColor = button == chosen ? Color::white() : kColumn;
    }
}

// ---- loading ----------------------------------------------------------------------------

void AddGameVC::reloadSelected()
{
    page = 1;
    if (gameType == "1")
        getMyGame1();
    else
        catalogueLoad(true);
}

void AddGameVC::getMyGame1()
{
    const std::uint64_t generation = ++generation_;
    const std::uint64_t asked = MyGameCell::listAsked();
    std::weak_ptr<AddGameVC> weak = self();
    ServerController::getMyGame(
        currentUsername(), currentToken(),
        [weak, generation, asked](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (vc && generation == vc->generation_)
                vc->myGamesAnswered(answer, asked);
        },
        GameListAnswer::logFailure);
}

void AddGameVC::myGamesAnswered(const nlohmann::json& answer, std::uint64_t asked)
{
    if (!GameListAnswer::isOk(answer)) {
        UserHelper::handleNoLogin(answer, self());
        return;
    }
    const auto games = GameListAnswer::games(answer);
    if (!games && !GameListAnswer::isNull(answer))
        return;  // no list: the rows stay
    gameAry.clear();
    if (!games) {
        ToolClass::showMessage(kNoGames);
    } else {
        for (const auto& game : *games) {
            game->selected = "1";
            if (game->client_type != "1")
                gameAry.push_back(game);
        }
    }
    MyGameCell::settle(asked, gameAry);
    gameTableview->reloadData();
}

void AddGameVC::getSYGame() { catalogueLoad(false); }

void AddGameVC::getSYGame1() { catalogueLoad(true); }

void AddGameVC::getH5Game() { catalogueLoad(false); }

void AddGameVC::getH5Game1() { catalogueLoad(true); }

void AddGameVC::catalogueLoad(bool replace)
{
    if (replace) {
        ++generation_;
        awaitingFirstPage_ = true;
    }
    catalogueSend(replace ? page : page + 1, replace);
}

void AddGameVC::catalogueSend(std::int32_t pageToLoad, bool replace)
{
    // Under way for as long as the callbacks live: until the page is
    // answered or the transport gives it up.
    auto underWay = std::make_shared<char>(0);
    pageUnderWay_ = underWay;
    const std::uint64_t generation = generation_;
    const std::uint64_t asked = MyGameCell::listAsked();
    std::weak_ptr<AddGameVC> weak = self();
    ServerController::getPlatGame1(
        "", "", clientType, "", "", "", pageToLoad, "", currentUsername(), currentToken(),
        [weak, generation, replace, pageToLoad, asked, underWay](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (vc && generation == vc->generation_)
                vc->catalogueAnswered(answer, replace, pageToLoad, asked);
        },
        [underWay](const std::string& error) { GameListAnswer::logFailure(error); });
}

void AddGameVC::catalogueAnswered(const nlohmann::json& answer, bool replace, std::int32_t pageAsked,
                                  std::uint64_t asked)
{
    // The tab's first page is taken once; a later page only when it is the
    // one after the rows, and never onto rows the first page is to replace.
    if (replace ? !awaitingFirstPage_ : (awaitingFirstPage_ || pageAsked != page + 1))
        return;
    if (replace) {
        awaitingFirstPage_ = false;
        gameAry.clear();
        page = pageAsked;
    }
    if (const auto games = GameListAnswer::games(answer)) {
        MyGameCell::settle(asked, *games);
        gameAry.insert(gameAry.end(), games->begin(), games->end());
        if (!games->empty())
            page = pageAsked;
    } else if (GameListAnswer::isNull(answer)) {
        ToolClass::showMessage(kNoGames);
    } else {
        // An expired sign-in: renewed silently, or the sign-in screen.
        UserHelper::handleNoLogin(answer, self());
    }
    gameTableview->reloadData();
}

void AddGameVC::pullDown()
{
    reloadSelected();
    if (auto header = kit::RefreshHeader::of(*gameTableview))
        header->endRefreshing();
}

void AddGameVC::pullUp()
{
    if (gameType == "1") {
        getMyGame1();
    } else if (pageUnderWay_.expired()) {
        // One page at a time, in order; the tab's first page before any
        // other (asked again when it was lost).
        if (awaitingFirstPage_)
            catalogueSend(page, true);
        else
            catalogueLoad(false);
    }
    if (auto footer = kit::RefreshFooter::of(*gameTableview))
        footer->endRefreshing();
}

void AddGameVC::toggled(const kit::Notification& note)
{
    // The outcome reaches the row that shows the game now, whichever load
    // made it.
    if (MyGameCell::applyToggled(note, gameAry))
        gameTableview->reloadData();
}

// ---- tabs and rows ------------------------------------------------------------------------

void AddGameVC::to_myGame()
{
    paintTabs(myBtn);
    gameType = "1";
    getMyGame1();
}

void AddGameVC::to_sy()
{
    paintTabs(syBtn);
    gameType = clientType = "2";
    page = 1;
    getSYGame1();
}

void AddGameVC::to_h5()
{
    paintTabs(h5Btn);
    gameType = clientType = "3";
    page = 1;
    getH5Game1();
}

void AddGameVC::searchClick()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<SearchMyGameVC>(), true);
}

long AddGameVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(gameAry.size()); }

std::shared_ptr<kit::TableViewCell> AddGameVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<MyGameCell>(tv.dequeueReusableCell(kCellId));
    if (!cell) {
        cell = MyGameCell::initWithReuseIdentifier(kCellId);
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < gameAry.size())
        cell->setCellData(gameAry[static_cast<std::size_t>(ip.row)]);
    return cell;
}

void AddGameVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
}
