/*
 * Runs the game hall screen: a header with back and search, two kind buttons that switch
 * client_type, a sort bar, and the paged game list. The sort bar's buttons either reload at once
 * or open one of three lazily built panels over a dimming mask. Every filter change goes through
 * setFilters and then getGame1, which starts a new generation and asks for the first page; pull-up
 * appends later pages through load. pageAnswered is where rows are replaced or appended. It drops
 * answers from an older generation, a duplicate first page, or an appended page other than page +
 * 1.
 */
#include "catalogue/GameVC.h"

#include "catalogue/GameCell.h"
#include "catalogue/GenreView.h"
#include "catalogue/SearchVC.h"
#include "catalogue/WordView.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/GenreModel.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

namespace {

// The accent marks the chosen sort button. Orange draws the kind buttons, filled when chosen.
const Color kGameAccent = Color::fromHex(0xFF5151);
const Color kOrange = Color::fromHex(0xFFB23C);
const Color kGameGrey = Color::fromHex(0x666666);
const Color kGameRule = Color::fromHex(0xE8E8E8);

// Where the panels, the mask and the list begin: under the sort bar.
constexpr double kPanelTop = 155;

// The size is read on each call, so the layout uses the screen size at the moment it is built.
double gameScreenW() { return kit::Screen::main().bounds().width(); }
double gameScreenH() { return kit::Screen::main().bounds().height(); }

kit::ViewPtr makeRule(const Rect& frame)
{
    auto rule = kit::make<kit::View>(frame);
    rule->backgroundColor = kGameRule;
    return rule;
}

void logError(const std::string& error) { kit::Log::line("error " + error); }

}  // namespace

GameVC::GameVC() = default;

GameVC::~GameVC() = default;

// This works only while a shared_ptr owns the controller; every target, callback and delegate
// setting here goes through it.
std::shared_ptr<GameVC> GameVC::self() { return std::static_pointer_cast<GameVC>(shared_from_this()); }

void GameVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    gameAry.clear();
    genreAry.clear();
    // setFilters starts on the newest filter with page 1. It leaves sort alone, which is why sort
    // is cleared separately.
    setFilters("0", "1", "", "");
    gamename.clear();
    sort.clear();
    // flag "1" opens the screen on client_type "3"; anything else opens it on "2".
    client_type = flag == "1" ? "3" : "2";
    setTitle("游戏大厅");
    view()->backgroundColor = Color::white();
    // initSubview must run before the first load, because pageAnswered reloads gameTableview.
    initSubview();
    // The first page of the view's mode, awaited like the first page of any
    // later mode.
    getGame1();
}

void GameVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

void GameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // The screen draws its own 64-point header with a back button, so the navigation bar is
    // hidden.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

// ---- loading ----------------------------------------------------------------------------

void GameVC::getGame() { load(page, false); }

void GameVC::getGame1()
{
    // Browser games shown: each is a page two taps away (its game page's 开始玩).
    if (client_type == "3")
        kit::PageNear::tell();
    // Every caller of getGame1 sets page to 1 first, so a mode always opens on its first page.
    load(page, true);
}

void GameVC::load(std::int32_t pageToLoad, bool replace)
{
    // Only a replacing load starts a new generation. Appending loads keep the current one, so
    // their answers are still taken.
    if (replace) {
        ++generation_;
        awaitingFirstPage_ = true;
    }
    send(pageToLoad, replace);
}

void GameVC::send(std::int32_t pageToLoad, bool replace)
{
    // A mode's first page counts as under way for as long as its callbacks
    // live: until it is answered or the transport gives it up.
    std::shared_ptr<void> underWay;
    if (replace) {
        // Both callbacks capture this token, and firstPageUnderWay_ keeps it only weakly. It
        // therefore expires once the transport has dropped both callbacks, and pullUp reads that
        // to tell a lost first page from one still on its way.
        underWay = std::make_shared<char>(0);
        firstPageUnderWay_ = underWay;
    }
    // The generation is captured now so the answer can be matched against the mode it was asked
    // for.
    const std::uint64_t generation = generation_;
    std::weak_ptr<GameVC> weak = self();
    ServerController::getPlatGame(
        std::string(), gamename, client_type, is_hot, genre_id, word, pageToLoad, lastest, 0, sort,
        [weak, generation, pageToLoad, replace, underWay](const nlohmann::json& answer) {
            // Weak capture: a controller that is gone takes no answer.
            if (auto vc = weak.lock())
                vc->pageAnswered(answer, generation, pageToLoad, replace);
        },
        [underWay](const std::string& error) { logError(error); });
}

void GameVC::pageAnswered(const nlohmann::json& answer, std::uint64_t generation, std::int32_t pageAsked,
                          bool replace)
{
    // Rows of a mode the user has left, or a page that is no longer the
    // next one (asked twice, or overtaken by its twin), add nothing.
    if (generation != generation_)
        return;
    // The mode's first page is taken once (a second ask for it may still be
    // answered); an appending load takes only the page after `page`, and
    // nothing is appended to rows that the mode's first page is about to
    // replace.
    if (replace ? !awaitingFirstPage_ : (awaitingFirstPage_ || pageAsked != page + 1))
        return;
    // The list is emptied only when the new first page has arrived, so the old rows stay visible
    // while it loads.
    if (replace) {
        awaitingFirstPage_ = false;
        gameAry.clear();
        page = pageAsked;
    }
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    // Missing or null data means no games, and the toast is shown for either kind of load. After a
    // replacing load the list is left empty; an appending one keeps its rows.
    if (data == answer.end() || data->is_null()) {
        ToolClass::showMessage("未找到相关游戏");
    } else if (data->is_array()) {
        for (const auto& item : *data)
            gameAry.push_back(GameModel::modelWithDict(item));
        // page advances only on a non-empty appended page. Example: two quick pull-ups from page 1
        // both ask for 2; the first answer sets page to 2, and the second, with 2 ≠ page + 1 = 3,
        // is dropped. After an empty page 3, the next pull-up asks for 3 again.
        if (!replace && !data->empty())
            page = pageAsked;
    }
    // Anything else (a text, an object) is no page: an appending load keeps
    // the rows, a replacing one leaves the new mode's list empty.
    gameTableview->reloadData();
}

void GameVC::getGenre()
{
    std::weak_ptr<GameVC> weak = self();
    ServerController::getGameGenre(
        [weak](const nlohmann::json& answer) {
            if (auto vc = weak.lock())
                vc->genresAnswered(answer);
        },
        logError);
}

void GameVC::genresAnswered(const nlohmann::json& answer)
{
    // The panel is built once; the answer of a repeated request finds it built.
    if (genreView)
        return;
    // The list opens with an extra entry whose genre_id is "0", ahead of the service's genres.
    genreAry.clear();
    auto all = std::make_shared<GenreModel>();
    all->genre_id = "0";
    all->genre_name = "全部类型";
    genreAry.push_back(all);
    const auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (data != answer.end() && data->is_array())
        for (const auto& item : *data)
            genreAry.push_back(GenreModel::modelWithDict(item));

    // The panel's height follows the genre count, including the extra first entry. It starts
    // hidden, just under the sort bar.
    genreView = GenreView::initWithFrame(Rect(0, kPanelTop, gameScreenW(), GenreView::heightFor(genreAry.size())),
                                         genreAry);
    genreView->setDelegate(std::static_pointer_cast<GenreViewDelegate>(self()));
    genreView->hidden = true;
    view()->addSubview(genreView);
    // genreWanted_ is cleared by closePanels and by the 折扣 and 字母 buttons. So the panel opens only
    // if none of those came in while the genres loaded.
    if (genreWanted_)
        openPanel(genreView);
}

// ---- building ---------------------------------------------------------------------------

void GameVC::initSubview()
{
    const double W = gameScreenW();
    const double H = gameScreenH();
    auto me = self();

    // Header.
    auto header = kit::make<kit::View>(Rect(0, 0, W, 64));
    header->backgroundColor = Color::white();
    header->addSubview(makeRule(Rect(0, 63.5, W, 0.5)));
    view()->addSubview(header);

    auto backBtn = kit::make<kit::Button>(Rect(0, 20, 50, 44));
    auto backImg = kit::make<kit::ImageView>(Rect(15, 12, 10, 20));
    backImg->setImageNamed("qv_back");
    backBtn->addSubview(backImg);
    backBtn->addTarget(me, &GameVC::back, kit::ControlEvent::TouchUpInside);
    header->addSubview(backBtn);

    auto searchBar = kit::make<kit::ImageView>(Rect(60, 26, W - 120, 30));
    searchBar->setImageNamed("qv_home_searchbg");
    searchBar->userInteractionEnabled = true;
    auto searchTap = std::make_shared<kit::TapGestureRecognizer>();
    searchTap->addTarget(me, &GameVC::searchClick);
    searchBar->addGestureRecognizer(searchTap);
    header->addSubview(searchBar);
    const double barW = W - 120;
    // The 20-point icon, a 10-point gap and the 120-wide text make 150 points, centred in the bar
    // by starting at (barW - 150) / 2.
    auto searchIcon = kit::make<kit::ImageView>(Rect((barW - 150) / 2, 5, 20, 20));
    searchIcon->setImageNamed("qv_home_search");
    searchBar->addSubview(searchIcon);
    auto searchText = kit::make<kit::Label>(Rect(searchIcon->frame().maxX() + 10, 0, 120, 30));
    searchText->setText("输入手游名称搜索");
    searchText->font = kit::Font::system(14);
    searchText->textColor = Color::fromHex(0xDADADA);
    searchBar->addSubview(searchText);

    // Kind buttons.
    const double kindW = (W - 60) / 2;
    // Two buttons of width (W - 60) / 2, with 20-point margins and a 20-point gap, fill the width.
    // On a 375-wide screen each is 157.5 wide, at x 20 and 197.5.
    auto kindButton = [&](double x, const std::string& title, void (GameVC::*action)()) {
        auto button = kit::make<kit::Button>(Rect(x, 72, kindW, 30));
        button->setTitle(title);
        button->titleLabel()->font = kit::Font::system(15);
        button->cornerRadius = 5;
        button->borderWidth = 1;
        button->borderColor = kOrange;
        button->addTarget(me, action, kit::ControlEvent::TouchUpInside);
        view()->addSubview(button);
        return button;
    };
    syBtn = kindButton(20, "手游", &GameVC::to_sy);
    sjyyBtn = kindButton(20 + kindW + 20, "手机页游", &GameVC::to_sjyy);
    paintKinds();

    // Sort bar.
    btnView = kit::make<kit::View>(Rect(0, 110, W, 45));
    btnView->backgroundColor = Color::fromHex(0xF5F5F5);
    btnView->addSubview(makeRule(Rect(0, 0, W, 0.5)));
    view()->addSubview(btnView);
    // Five 50-wide buttons and six equal gaps fill the bar. On a 375-wide screen the gap is about
    // 20.8, and button i sits at gap·(i+1) + 50·i.
    const double gap = (W - 250) / 6;
    auto sortButton = [&](int i, const std::string& title, void (GameVC::*action)(), double arrowY) {
        auto button = kit::make<kit::Button>(Rect(gap * (i + 1) + 50 * i, 10, 50, 25));
        button->setTitle(title);
        button->titleLabel()->font = kit::Font::system(13);
        button->setTitleColor(kGameGrey);
        button->addTarget(me, action, kit::ControlEvent::TouchUpInside);
        // arrowY 0 means no arrow. With an arrow, the title is inset 10 on the right so the arrow
        // at x 40 does not overlap it.
        if (arrowY > 0) {
            button->titleEdgeInsets.right = 10;
            auto arrow = kit::make<kit::ImageView>(Rect(40, arrowY, 8, 3));
            arrow->setImageNamed("qv_home_arrow_down");
            button->addSubview(arrow);
        }
        btnView->addSubview(button);
        return button;
    };
    zxBtn = sortButton(0, "最新", &GameVC::to_zx, 0);
    zkBtn = sortButton(1, "折扣", &GameVC::to_zk, 10);
    lxBtn = sortButton(2, "类型", &GameVC::to_lx, 11);
    zmBtn = sortButton(3, "字母", &GameVC::to_zm, 11);
    rmBtn = sortButton(4, "热门", &GameVC::to_rm, 0);
    // The newest button is lit first, matching the filters set in viewDidLoad.
    zxBtn->setTitleColor(kGameAccent);

    // The list.
    gameTableview = kit::make<kit::TableView>(Rect(0, kPanelTop, W, H - kPanelTop));
    gameTableview->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
    gameTableview->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
    gameTableview->separatorColor = Color::clear();
    gameTableview->rowHeight = 80;
    view()->addSubview(gameTableview);
    std::weak_ptr<GameVC> weak = me;
    // Both refresh closures hold the controller weakly, so they do not keep it alive.
    kit::RefreshHeader::install(gameTableview, [weak] {
        if (auto vc = weak.lock())
            vc->pullDown();
    });
    kit::RefreshFooter::install(gameTableview, [weak] {
        if (auto vc = weak.lock())
            vc->pullUp();
    });

    // The mask under an open panel; the header and both bars stay usable.
    mask = kit::make<kit::View>(Rect(0, kPanelTop, W, H));
    mask->backgroundColor = Color::black().withAlpha(0.4);
    mask->hidden = true;
    mask->userInteractionEnabled = true;
    auto maskTap = std::make_shared<kit::TapGestureRecognizer>();
    maskTap->addTarget(me, &GameVC::maskClick);
    mask->addGestureRecognizer(maskTap);
    // The mask is added after the list so it covers it. Panels are added later still, and
    // openPanel brings each one to the front.
    view()->addSubview(mask);
}

void GameVC::addDiscountView()
{
    const double W = gameScreenW();
    auto me = self();
    discountView = kit::make<kit::View>(Rect(0, kPanelTop, W, 80));
    discountView->backgroundColor = Color::white();
    const char* titles[] = {"从低到高", "从高到低"};
    for (int i = 0; i < 2; ++i) {
        // Rows are 40 tall with a rule at 39.5 between them. Each row's tag, 0 or 1, tells
        // discountTap which row was tapped.
        auto row = kit::make<kit::Label>(Rect(10, 40.0 * i, W - 10, 40));
        row->setText(titles[i]);
        row->font = kit::Font::system(14);
        row->textColor = kGameGrey;
        row->tag = i;
        row->userInteractionEnabled = true;
        auto tap = std::make_shared<kit::TapGestureRecognizer>();
        tap->addTarget(me, &GameVC::discountTap);
        row->addGestureRecognizer(tap);
        discountView->addSubview(row);
    }
    discountView->addSubview(makeRule(Rect(0, 39.5, W, 0.5)));
    // Both marks start unchosen; discountTap swaps their images.
    pointImg1 = kit::make<kit::ImageView>(Rect(W - 40, 10, 20, 20));
    pointImg1->setImageNamed("qv_myGame_choose");
    discountView->addSubview(pointImg1);
    pointImg2 = kit::make<kit::ImageView>(Rect(W - 40, 50, 20, 20));
    pointImg2->setImageNamed("qv_myGame_choose");
    discountView->addSubview(pointImg2);
    view()->addSubview(discountView);
}

void GameVC::paintKinds()
{
    // Any client_type other than "3" lights 手游.
    const bool mobile = client_type != "3";
    auto paint = [](kit::Button& button, bool chosen) {
        button.backgroundColor = chosen ? kOrange : Color::white();
        button.setTitleColor(chosen ? Color::white() : kOrange);
    };
    paint(*syBtn, mobile);
    paint(*sjyyBtn, !mobile);
}

void GameVC::paintSortBar(const std::shared_ptr<kit::Button>& chosen)
{
    for (const auto& button : {zxBtn, zkBtn, lxBtn, zmBtn, rmBtn})
        button->setTitleColor(button == chosen ? kGameAccent : kGameGrey);
}

void GameVC::closePanels()
{
    // Closing also cancels a pending genre request's wish to open its panel.
    genreWanted_ = false;
    mask->hidden = true;
    // Panels are built lazily, so those not yet made are null and skipped.
    for (const kit::ViewPtr& panel : {kit::ViewPtr(discountView), kit::ViewPtr(genreView), kit::ViewPtr(wordView)})
        if (panel)
            panel->hidden = true;
}

void GameVC::openPanel(const std::shared_ptr<kit::View>& panel)
{
    for (const kit::ViewPtr& other : {kit::ViewPtr(discountView), kit::ViewPtr(genreView), kit::ViewPtr(wordView)})
        if (other && other != panel)
            other->hidden = true;
    mask->hidden = false;
    panel->hidden = false;
    // The panel is brought to the front so it shows above the mask, whatever order the views were
    // added in.
    view()->bringSubviewToFront(panel);
}

// ---- kind buttons -----------------------------------------------------------------------

void GameVC::setFilters(const std::string& hot, const std::string& newest, const std::string& genre,
                        const std::string& letter)
{
    // Every filter change restarts at page 1; sort and client_type are not touched here.
    page = 1;
    is_hot = hot;
    lastest = newest;
    genre_id = genre;
    word = letter;
}

void GameVC::segmentClick(kit::SegmentedControl& sender)
{
    setFilters("0", "0", "", "");
    // Segment 0 selects client_type "2" and any other segment selects "3". Unlike to_sy and
    // to_sjyy, this does not repaint the kind buttons.
    client_type = sender.selectedSegmentIndex() == 0 ? "2" : "3";
    getGame1();
}

void GameVC::to_sy()
{
    setFilters("0", "0", "", "");
    client_type = "2";
    paintKinds();
    getGame1();
}

void GameVC::to_sjyy()
{
    setFilters("0", "0", "", "");
    client_type = "3";
    paintKinds();
    getGame1();
}

// ---- sort bar ---------------------------------------------------------------------------

void GameVC::to_zx()
{
    paintSortBar(zxBtn);
    closePanels();
    setFilters("0", "1", "", "");
    getGame1();
}

void GameVC::to_rm()
{
    paintSortBar(rmBtn);
    closePanels();
    setFilters("1", "0", "", "");
    getGame1();
}

void GameVC::to_zk()
{
    paintSortBar(zkBtn);
    // 折扣 only opens its panel; the list reloads when a row in it is tapped.
    genreWanted_ = false;
    if (!discountView)
        addDiscountView();
    openPanel(discountView);
}

void GameVC::to_lx()
{
    paintSortBar(lxBtn);
    if (genreView) {
        openPanel(genreView);
        return;
    }
    // The panel opens when the genres arrive, unless the user has turned
    // elsewhere meanwhile; a panel already open stays until then.
    genreWanted_ = true;
    getGenre();
}

void GameVC::to_zm()
{
    paintSortBar(zmBtn);
    genreWanted_ = false;
    if (!wordView) {
        wordView = WordView::initWithFrame(Rect(0, kPanelTop, gameScreenW(), 130));
        wordView->setDelegate(std::static_pointer_cast<WordViewDelegate>(self()));
        view()->addSubview(wordView);
    }
    openPanel(wordView);
}

void GameVC::maskClick(kit::GestureRecognizer&) { closePanels(); }

void GameVC::discountTap(kit::GestureRecognizer& recognizer)
{
    auto row = recognizer.view();
    if (!row)
        return;
    const bool lowFirst = row->tag == 0;
    // Only sort changes here and the other filters stay. Because setFilters leaves sort alone,
    // this value also lasts through later filter changes.
    sort = lowFirst ? "2" : "1";
    pointImg1->setImageNamed(lowFirst ? "qv_myGame_choosed" : "qv_myGame_choose");
    pointImg2->setImageNamed(lowFirst ? "qv_myGame_choose" : "qv_myGame_choosed");
    closePanels();
    page = 1;
    getGame1();
}

void GameVC::chooseGenre(const std::shared_ptr<GenreModel>& genre)
{
    closePanels();
    // A null genre clears genre_id, while the panel's extra first entry sends "0".
    setFilters("0", "0", genre ? genre->genre_id.value_or("") : std::string(), "");
    getGame1();
}

void GameVC::chooseWord(const std::string& letter)
{
    closePanels();
    setFilters("0", "0", "", letter);
    getGame1();
}

void GameVC::pullDown()
{
    page = 1;
    getGame1();
    // The refresh indicator ends at once, not when the answer arrives.
    if (auto header = kit::RefreshHeader::of(*gameTableview))
        header->endRefreshing();
}

void GameVC::pullUp()
{
    // Without the mode's first page there is nothing to add to: wait for it
    // while it is on its way, ask for it again once it has been lost.
    if (awaitingFirstPage_) {
        // An expired token means both callbacks of the last first-page request are gone without
        // the page being taken, so it is asked again within the same generation. Whichever answer
        // of that generation arrives first is kept.
        if (firstPageUnderWay_.expired())
            send(page, true);
    } else {
        // With the first page in, this asks for the next one. pageAnswered takes it only if page
        // has not moved in the meantime.
        load(page + 1, false);
    }
    if (auto footer = kit::RefreshFooter::of(*gameTableview))
        footer->endRefreshing();
}

// ---- header and rows --------------------------------------------------------------------

void GameVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}

void GameVC::pushSearch(bool animated)
{
    auto search = std::make_shared<SearchVC>();
    // The search screen is opened with flag "1".
    search->flag = "1";
    if (auto nav = navigationController())
        nav->push(search, animated);
}

void GameVC::searchClick(kit::GestureRecognizer&) { pushSearch(true); }

bool GameVC::textFieldShouldBeginEditing(kit::TextField&)
{
    // Returning false keeps the field from editing; the search screen opens instead, without
    // animation.
    pushSearch(false);
    return false;
}

long GameVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(gameAry.size()); }

std::shared_ptr<kit::TableViewCell> GameVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // A reused cell keeps the delegate and selection style set when it was made.
    auto cell = std::dynamic_pointer_cast<GameCell>(tv.dequeueReusableCell("tableViewCell"));
    if (!cell) {
        cell = GameCell::initWithReuseIdentifier("tableViewCell");
        cell->setDelegate(std::static_pointer_cast<GameCellDelegate>(self()));
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < gameAry.size())
        cell->setCellData(gameAry[static_cast<std::size_t>(ip.row)]);
    return cell;
}

void GameVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // Row taps only flash the selection. The detail opens from the cell's icon or button through
    // to_gameDetail.
    tv.deselectRowAtIndexPath(ip, true);
}

void GameVC::to_gameDetail(const std::shared_ptr<GameModel>& game)
{
    auto detail = std::make_shared<GameDetailVC>();
    // A null game opens the detail with an empty cid.
    detail->setCid(game ? game->cid.value_or("") : std::string());
    if (auto nav = navigationController())
        nav->push(detail, true);
}
