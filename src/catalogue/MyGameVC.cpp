#include "catalogue/MyGameVC.h"

#include <algorithm>

#include "catalogue/AddGameVC.h"
#include "catalogue/GameListAnswer.h"
#include "catalogue/MyAllGameVC.h"
#include "kit/foundation/Log.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TabBarController.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"

using kit::Color;
using kit::Rect;

namespace {

constexpr std::size_t kShown = 6;
constexpr double kSectionHeight = 220;

const Color kMyGameAccent = Color::fromHex(0xFF5151);
const Color kBlue = Color::fromHex(0x77A7FF);
const Color kMyGameGrey = Color::fromHex(0x666666);
const Color kMyGameRule = Color::fromHex(0xE8E8E8);

double myGameScreenW() { return kit::Screen::main().bounds().width(); }

bool controllerFlagSet()
{
    const auto flag = TempData::getcontrollerdata();
    return flag.is_object() && flag.contains("flag") && flag["flag"] == "1";
}

// The leading slot, and cell j of the grid of three columns and two rows.
const Rect kLeadingSlot(25, 55.5, 60, 60);

Rect gridCell(std::size_t j)
{
    const double gap = (myGameScreenW() - 230) / 4;
    const double c = static_cast<double>(j % 3), r = static_cast<double>(j / 3);
    return Rect(110.5 + gap * (c + 1) + 40 * c, 30.5 + (110.0 / 3) * (r + 1) + 40 * r, 40, 40);
}

kit::ViewPtr rule(const Rect& frame)
{
    auto view = kit::make<kit::View>(frame);
    view->backgroundColor = kMyGameRule;
    return view;
}

std::shared_ptr<kit::Label> centredLabel(const Rect& frame, const Color& color)
{
    auto label = kit::make<kit::Label>(frame);
    label->font = kit::Font::system(13);
    label->textColor = color;
    label->textAlignment = kit::TextAlignment::Center;
    return label;
}

// The icon at `url` as the button's background: at once when it was shown
// before and is still in memory, else when it comes; a failed load leaves
// the button as it is.
void loadIcon(const std::shared_ptr<kit::Button>& button, const std::optional<std::string>& url)
{
    if (!url || url->empty())
        return;
    if (auto shown = kit::ImageView::imageOf(kit::ImageLoader::shared().fromMemory(*url))) {
        button->setBackgroundImage(shown);
        return;
    }
    std::weak_ptr<kit::Button> weak = button;
    kit::ImageLoader::shared().load(*url, [weak](const kit::ImageLoader::Result& result) {
        auto target = weak.lock();
        if (!target)
            return;
        if (auto image = kit::ImageView::imageOf(result))
            target->setBackgroundImage(image);
    });
}

}  // namespace

std::shared_ptr<MyGameVC> MyGameVC::self() { return std::static_pointer_cast<MyGameVC>(shared_from_this()); }

MyGameVC::Section MyGameVC::section(bool h5)
{
    if (h5)
        return {h5View, h5NameLab, h5PlatLab, h5GameAry, h5BtnAry, allH5Ary};
    return {syView, syNameLab, syPlatLab, syGameAry, syBtnAry, allSYAry};
}

void MyGameVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("我的游戏");
    clearLists();
    initSubview();
}

void MyGameVC::initSubview()
{
    const kit::Rect screen = kit::Screen::main().bounds();
    auto me = self();

    auto add = kit::make<kit::Button>(Rect(0, 0, 85, 30));
    auto addIcon = kit::make<kit::ImageView>(Rect(0, 7, 16, 16));
    addIcon->setImageNamed("qv_myGame_add1");
    add->addSubview(addIcon);
    auto addText = kit::make<kit::Label>(Rect(22, 0, 53, 30));
    addText->setText("添加游戏");
    addText->font = kit::Font::system(12);
    addText->textColor = kBlue;
    add->addSubview(addText);
    add->addTarget(me, &MyGameVC::addGame, kit::ControlEvent::TouchUpInside);
    navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(add));

    mainScroll = kit::make<kit::ScrollView>(Rect(0, 0, screen.width(), screen.height()));
    mainScroll->setContentSize(kit::Size(0, 480));
    view()->addSubview(mainScroll);
}

void MyGameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);

    if (controllerFlagSet()) {
        TempData::setcontrollerdata(nullptr);
        if (auto tabs = tabBarController())
            tabs->setSelectedIndex(0);
        return;
    }
    if (TempData::getuserdata()) {
        removeSections();
        getMyGame();
        return;
    }
    UserHelper::presentLogin(self(), {}, "1");
}

// ---- loading ----------------------------------------------------------------------------

void MyGameVC::getMyGame()
{
    const auto user = TempData::getuserdata();
    if (!user)
        return;
    const std::uint64_t generation = ++generation_;
    const std::uint64_t asked = ++marks_;
    const auto username = user->username;
    std::weak_ptr<MyGameVC> weak = self();
    ServerController::getMyGame(
        user->username, user->token,
        [weak, generation, asked, username](const nlohmann::json& answer) {
            auto vc = weak.lock();
            // Only the answer to the last request counts, and only while its
            // user is still the one signed in.
            const auto now = TempData::getuserdata();
            if (!vc || generation != vc->generation_ || !now || now->username != username)
                return;
            vc->gamesAnswered(answer, asked);
        },
        GameListAnswer::logFailure);
}

void MyGameVC::clearLists()
{
    for (bool h5 : {false, true}) {
        Section s = section(h5);
        s.games.clear();
        s.buttons.clear();
        s.all.clear();
    }
}

void MyGameVC::removeSections()
{
    for (bool h5 : {false, true}) {
        Section s = section(h5);
        if (s.view)
            s.view->removeFromSuperview();
        s.view = nullptr;
    }
}

void MyGameVC::gamesAnswered(const nlohmann::json& answer, std::uint64_t asked)
{
    clearLists();
    removeSections();
    if (!GameListAnswer::isOk(answer)) {
        UserHelper::NoLoginOptions options;
        options.flag = "1";
        UserHelper::handleNoLogin(answer, self(), options);
        return;
    }
    if (!GameListAnswer::isNull(answer)) {
        const auto games = GameListAnswer::games(answer);
        if (!games) {
            kit::Log::line("my games: the answer holds no list of games");
            return;
        }
        for (const auto& game : *games) {
            if (game->client_type == "2")
                allSYAry.push_back(game);
            else if (game->client_type == "3")
                allH5Ary.push_back(game);
        }
    }
    // A leading game the service took after this list was asked for leads
    // here too, as it will in the service's next list.
    for (bool h5 : {false, true}) {
        const auto& chosen = leadChosen_[h5 ? 1 : 0];
        auto& all = section(h5).all;
        if (!chosen || chosen->mark <= asked)
            continue;
        const auto at = std::find_if(all.begin(), all.end(), [&](const auto& g) { return g->cid == chosen->cid; });
        if (at != all.end())
            std::rotate(all.begin(), at, at + 1);
    }
    syGameAry.assign(allSYAry.begin(), allSYAry.begin() + std::min(kShown, allSYAry.size()));
    h5GameAry.assign(allH5Ary.begin(), allH5Ary.begin() + std::min(kShown, allH5Ary.size()));
    addSYView();
}

// ---- building ---------------------------------------------------------------------------

void MyGameVC::addSYView()
{
    addSection(false, 0);
    addH5View();
}

void MyGameVC::addH5View() { addSection(true, syView ? syView->frame().maxY() + 10 : kSectionHeight + 10); }

void MyGameVC::addSection(bool h5, double top)
{
    const double W = myGameScreenW();
    auto me = self();
    Section s = section(h5);

    s.view = kit::make<kit::View>(Rect(0, top, W, kSectionHeight));
    s.view->backgroundColor = Color::white();
    mainScroll->addSubview(s.view);

    auto title = kit::make<kit::Label>(Rect(10, 0, 100, 30));
    title->setText(h5 ? "我的手机页游" : "我的手游");
    title->font = kit::Font::system(13);
    title->textColor = kMyGameGrey;
    s.view->addSubview(title);

    auto count = kit::make<kit::Button>(Rect(W - 100, 0, 90, 30));
    count->setTitle(std::to_string(s.all.size()) + "个游戏");
    count->setTitleColor(kMyGameAccent);
    count->titleLabel()->font = kit::Font::system(13);
    count->titleEdgeInsets.left = 20;
    auto more = kit::make<kit::ImageView>(Rect(5, 7.5, 15, 15));
    more->setImageNamed("qv_myGame_more");
    count->addSubview(more);
    count->addTarget(me, h5 ? &MyGameVC::to_h5Game : &MyGameVC::to_syGame, kit::ControlEvent::TouchUpInside);
    s.view->addSubview(count);

    s.view->addSubview(rule(Rect(0, 30, W, 0.5)));
    s.view->addSubview(rule(Rect(110, 30, 0.5, 190)));

    const auto leading = s.games.empty() ? nullptr : s.games.front();
    s.nameLab = centredLabel(Rect(5, 120.5, 100, 20), kMyGameGrey);
    s.nameLab->setText(leading ? leading->gamename.value_or("") : std::string());
    s.view->addSubview(s.nameLab);

    auto charge = kit::make<kit::Button>(Rect(10, 145.5, 90, 30));
    charge->setTitle("充值");
    charge->setTitleColor(Color::white());
    charge->titleLabel()->font = kit::Font::system(15);
    charge->backgroundColor = kMyGameAccent;
    charge->cornerRadius = 5;
    charge->addTarget(me, h5 ? &MyGameVC::h5_to_charge : &MyGameVC::sy_to_charge, kit::ControlEvent::TouchUpInside);
    s.view->addSubview(charge);

    s.platLab = centredLabel(Rect(5, 180.5, 100, 20), kBlue);
    s.platLab->setText(leading ? leading->plat_name.value_or("") : std::string());
    s.view->addSubview(s.platLab);

    s.buttons.clear();
    for (std::size_t i = 0; i < s.games.size(); ++i) {
        auto icon = kit::make<kit::Button>(i == 0 ? kLeadingSlot : gridCell(i - 1));
        icon->cornerRadius = 12;
        icon->masksToBounds = true;
        icon->tag = static_cast<long>(i);
        icon->addTarget(me, h5 ? &MyGameVC::h5GameClick : &MyGameVC::syGameClick, kit::ControlEvent::TouchUpInside);
        loadIcon(icon, s.games[i]->gameicon);
        s.view->addSubview(icon);
        s.buttons.push_back(icon);
    }

    auto addTile = kit::make<kit::Button>(s.games.empty() ? kLeadingSlot : gridCell(s.games.size() - 1));
    addTile->setBackgroundImage(kit::Image::named("qv_myGame_add"));
    addTile->addTarget(me, &MyGameVC::addGame, kit::ControlEvent::TouchUpInside);
    s.view->addSubview(addTile);
}

// ---- actions ------------------------------------------------------------------------------

void MyGameVC::pushHidingTabBar(const std::shared_ptr<kit::ViewController>& vc)
{
    vc->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->push(vc, true);
}

void MyGameVC::openDetail(const std::shared_ptr<GameModel>& game)
{
    auto detail = std::make_shared<GameDetailVC>();
    detail->setCid(game->cid.value_or(""));
    pushHidingTabBar(detail);
}

void MyGameVC::addGame() { pushHidingTabBar(std::make_shared<AddGameVC>()); }

void MyGameVC::openAllGames(const std::string& gameType)
{
    auto all = std::make_shared<MyAllGameVC>();
    all->setGameType(gameType);
    pushHidingTabBar(all);
}

void MyGameVC::to_syGame() { openAllGames("2"); }

void MyGameVC::to_h5Game() { openAllGames("3"); }

void MyGameVC::charge(bool h5)
{
    Section s = section(h5);
    if (s.games.empty())
        addGame();
    else
        openDetail(s.games.front());
}

void MyGameVC::sy_to_charge() { charge(false); }

void MyGameVC::h5_to_charge() { charge(true); }

void MyGameVC::syGameClick(kit::Button& sender) { gameClick(false, sender); }

void MyGameVC::h5GameClick(kit::Button& sender) { gameClick(true, sender); }

void MyGameVC::gameClick(bool h5, kit::Button& sender)
{
    Section s = section(h5);
    const auto at = std::find_if(s.buttons.begin(), s.buttons.end(), [&](const auto& b) { return b.get() == &sender; });
    if (at == s.buttons.end())
        return;
    const std::size_t t = static_cast<std::size_t>(at - s.buttons.begin());
    const auto game = s.games[t];
    if (t == 0) {
        openDetail(game);
        return;
    }
    const auto user = TempData::getuserdata();
    if (!user)
        return;
    std::weak_ptr<MyGameVC> weak = self();
    std::weak_ptr<kit::Button> tapped = *at;
    std::weak_ptr<kit::View> sectionView = s.view;
    ServerController::updateMyGame(
        user->username, user->token, game->cid,
        [weak, h5, game, tapped, sectionView](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            if (!GameListAnswer::isOk(answer)) {
                GameListAnswer::showMsg(answer);
                return;
            }
            if (game->cid)
                vc->leadChosen_[h5 ? 1 : 0] = LeadChoice{game->cid, ++vc->marks_};
            auto button = tapped.lock();
            auto view = sectionView.lock();
            if (button && view && view == vc->section(h5).view) {
                vc->makeLeading(h5, button, view);
                return;
            }
            // The section has been built again meanwhile: the game's icon
            // there, if it shows, takes the lead.
            Section now = vc->section(h5);
            for (std::size_t k = 1; k < now.games.size() && game->cid && now.view; ++k)
                if (now.games[k]->cid == game->cid) {
                    vc->makeLeading(h5, now.buttons[k], now.view);
                    break;
                }
        },
        GameListAnswer::logFailure);
}

void MyGameVC::makeLeading(bool h5, const std::shared_ptr<kit::Button>& tapped,
                           const std::shared_ptr<kit::View>& sectionView)
{
    Section s = section(h5);
    if (s.view != sectionView)
        return;
    const auto at = std::find(s.buttons.begin(), s.buttons.end(), tapped);
    if (at == s.buttons.end() || at == s.buttons.begin())
        return;
    const std::size_t t = static_cast<std::size_t>(at - s.buttons.begin());
    const auto leading = s.buttons.front();
    tapped->tag = 0;
    leading->tag = static_cast<long>(t);
    std::swap(s.buttons[0], s.buttons[t]);
    std::swap(s.games[0], s.games[t]);

    const Rect leadingFrame = leading->frame(), tappedFrame = tapped->frame();
    const auto game = s.games.front();
    // The two icons on their way pass over the ones that stay (the game
    // chosen on top), not under the grid's first icon.
    sectionView->bringSubviewToFront(leading);
    sectionView->bringSubviewToFront(tapped);
    std::weak_ptr<kit::Label> name = s.nameLab, plat = s.platLab;
    kit::View::animate(
        0.5,
        [tapped, leading, leadingFrame, tappedFrame] {
            tapped->setFrame(leadingFrame);
            leading->setFrame(tappedFrame);
        },
        [name, plat, game](bool) {
            if (auto label = name.lock())
                label->setText(game->gamename.value_or(""));
            if (auto label = plat.lock())
                label->setText(game->plat_name.value_or(""));
        });
}
