#include "catalogue/HomeVC.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "catalogue/GameVC.h"
#include "catalogue/KFBVC.h"
#include "catalogue/RankVC.h"
#include "catalogue/SearchVC.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebView.h"
#include "recharge/DiscountDescripeVC.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/OrderVC.h"
#include "usercentre/ServiceVC.h"

using kit::Color;
using kit::Rect;

namespace {

constexpr std::uint32_t kRed = 0xff5151;
constexpr std::uint32_t kGrey = 0x666666;
constexpr std::uint32_t kRule = 0xe8e8e8;

double screenW() { return kit::Screen::main().bounds().width(); }
double screenH() { return kit::Screen::main().bounds().height(); }

std::shared_ptr<kit::Label> label(const Rect& frame, const std::string& text, const kit::Font& font,
                                  std::uint32_t rgb, kit::TextAlignment align = kit::TextAlignment::Left)
{
    auto l = kit::make<kit::Label>(frame);
    l->setText(text);
    l->font = font;
    l->textColor = Color::fromHex(rgb);
    l->textAlignment = align;
    return l;
}

kit::ViewPtr filled(const Rect& frame, std::uint32_t rgb)
{
    auto v = kit::make<kit::View>(frame);
    v->backgroundColor = Color::fromHex(rgb);
    return v;
}

std::shared_ptr<kit::ImageView> picture(const Rect& frame, const std::string& name)
{
    auto v = kit::make<kit::ImageView>(frame);
    v->setImageNamed(name);
    return v;
}

// A game icon from the service's address, the placeholder until it loads.
std::shared_ptr<kit::ImageView> gameIcon(const Rect& frame, const GameModel& game, double radius)
{
    auto v = kit::make<kit::ImageView>(frame);
    v->cornerRadius = radius;
    v->masksToBounds = true;
    const auto placeholder = kit::Image::named("qv_place_head");
    const std::string url = game.gameicon.value_or("");
    if (url.empty())
        v->setImage(placeholder);
    else
        v->setImageURL(url, placeholder);
    return v;
}

std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

// "1.10.2" -> {1, 10, 2}; stops at the first character that is neither a
// digit nor a dot; leading blanks are skipped.
std::vector<unsigned long long> versionParts(const std::string& version)
{
    std::vector<unsigned long long> parts;
    std::size_t i = 0;
    while (i < version.size() && std::isspace(static_cast<unsigned char>(version[i])))
        ++i;
    unsigned long long part = 0;
    bool inPart = false;
    for (; i < version.size(); ++i) {
        const char c = version[i];
        if (c >= '0' && c <= '9') {
            // Saturate rather than wrap on absurdly long numbers.
            part = part > (~0ULL - 9) / 10 ? ~0ULL : part * 10 + static_cast<unsigned>(c - '0');
            inPart = true;
        } else if (c == '.') {
            if (!inPart && parts.empty())
                break;  // ".5" has no leading number
            parts.push_back(part);
            part = 0;
            inPart = false;
        } else {
            break;
        }
    }
    if (inPart)
        parts.push_back(part);
    return parts;
}

std::vector<std::string> splitPieces(const std::string& content)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto bar = content.find('|', start);
        if (bar == std::string::npos) {
            pieces.push_back(content.substr(start));
            return pieces;
        }
        pieces.push_back(content.substr(start, bar - start));
        start = bar + 1;
    }
}

// The texts of a list of picture addresses; anything but a text is skipped.
std::vector<std::string> addresses(const nlohmann::json& data, const char* key)
{
    std::vector<std::string> out;
    const auto list = JsonRead::list(data, key);
    if (!list)
        return out;
    for (const auto& item : *list)
        if (item.is_string())
            out.push_back(item.get<std::string>());
    return out;
}

// The install link of a new version opens only as a web page or the
// system's install address.
bool installLink(const std::string& link)
{
    std::string scheme = kit::URL::parse(link).scheme;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "itms-services";
}

}  // namespace

std::shared_ptr<HomeVC> HomeVC::self() { return std::static_pointer_cast<HomeVC>(shared_from_this()); }

// ---- view ---------------------------------------------------------------------

void HomeVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    newGameAry.clear();
    hotGameAry.clear();
    h5Ary.clear();
    initSubView();
    getNewGame();

    auto& defaults = kit::UserDefaults::standard();
    if (defaults.stringForKey("isFirstOperation") != "NO") {
        addFirstOperationView();
        defaults.setString("isFirstOperation", "NO");
        defaults.synchronize();
    }
}

void HomeVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
    const bool signedIn = TempData::getuserdata() != nullptr;
    loginBtn->hidden = signedIn;
    detailBtn->hidden = !signedIn;
    logoImg->setBackgroundImage(kit::Image::named(signedIn ? "qv_head_color" : "qv_head"));
}

void HomeVC::initSubView()
{
    const double W = screenW(), H = screenH();
    auto me = self();

    view()->addSubview(filled(Rect(0, 0, W, 64), 0xffffff));

    logoImg = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(10, 26, 30, 30));
    logoImg->cornerRadius = 15;
    logoImg->masksToBounds = true;
    logoImg->setBackgroundImage(kit::Image::named("qv_head"));
    logoImg->addTarget(me, &HomeVC::to_mine, kit::ControlEvent::TouchUpInside);
    view()->addSubview(logoImg);

    auto searchBox = picture(Rect(50, 26, W - 120, 30), "qv_home_searchbg");
    searchBox->userInteractionEnabled = true;
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(me, &HomeVC::searchClick);
    searchBox->addGestureRecognizer(tap);
    auto searchIcon = picture(Rect((searchBox->frame().width() - 150) / 2, 5, 20, 20), "qv_home_search");
    searchBox->addSubview(searchIcon);
    searchBox->addSubview(label(Rect(searchIcon->frame().maxX() + 10, 0, 120, 30), "输入手游名称搜索",
                                kit::Font::system(14), 0xdadada));
    view()->addSubview(searchBox);

    auto headerButton = [&](const std::string& title, void (HomeVC::*action)()) {
        auto b = kit::make<kit::Button>(Rect(W - 60, 26, 50, 30));
        b->setTitle(title);
        b->setTitleColor(Color::fromHex(kGrey));
        b->titleLabel()->font = kit::Font::system(13);
        b->cornerRadius = 3;
        b->borderWidth = 1;
        b->borderColor = Color::fromHex(0xd0d0d0);
        b->addTarget(me, action, kit::ControlEvent::TouchUpInside);
        view()->addSubview(b);
        return b;
    };
    loginBtn = headerButton("登录", &HomeVC::to_login);
    detailBtn = headerButton("明细", &HomeVC::to_detail);
    const bool signedIn = TempData::getuserdata() != nullptr;
    loginBtn->hidden = signedIn;
    detailBtn->hidden = !signedIn;

    mainScroll = kit::make<kit::ScrollView>(Rect(0, 64, W, H - 104));
    // The pull-down works on the empty page too.
    mainScroll->alwaysBounceVertical = true;
    std::weak_ptr<HomeVC> weak = me;
    kit::RefreshHeader::install(mainScroll, [weak] {
        if (auto vc = weak.lock())
            vc->pullDown();
    });
    view()->addSubview(mainScroll);
}

void HomeVC::pullDown()
{
    // Once built the page stays as it is; while a chain runs, that chain
    // builds it.
    if (!headView && !chainRunning())
        getNewGame();
    if (auto header = kit::RefreshHeader::of(*mainScroll))
        header->endRefreshing();
}

// ---- the load chain ---------------------------------------------------------------

std::shared_ptr<void> HomeVC::chainTicket()
{
    auto ticket = chain_.lock();
    if (!ticket) {
        ticket = std::make_shared<int>(0);
        chain_ = ticket;
    }
    return ticket;
}

void HomeVC::getGameList(const char* clientType, const char* hot, const char* lastest, int limit,
                         std::vector<std::shared_ptr<GameModel>> HomeVC::*list, void (HomeVC::*next)())
{
    std::weak_ptr<HomeVC> weak = self();
    auto ticket = chainTicket();
    ServerController::getGameList(
        clientType, "normal", "", "", hot, lastest, "", limit, 1,
        [weak, ticket, list, next, limit](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            auto& games = (*vc).*list;
            games.clear();
            // The rows are built once and never reused: no more than were
            // asked for.
            const auto data = JsonRead::list(answer, "data");
            for (const auto& item : data.value_or(nlohmann::json::array())) {
                if (games.size() >= static_cast<std::size_t>(limit))
                    break;
                if (item.is_object())
                    games.push_back(GameModel::modelWithDict(item));
            }
            ((*vc).*next)();
        },
        [ticket](const std::string& error) { kit::Log::line("error " + error); });
}

void HomeVC::getNewGame() { getGameList("2", "0", "1", 8, &HomeVC::newGameAry, &HomeVC::getHotGame); }

void HomeVC::getHotGame() { getGameList("2", "1", "0", 8, &HomeVC::hotGameAry, &HomeVC::getH5Game); }

void HomeVC::getH5Game() { getGameList("3", "0", "0", 12, &HomeVC::h5Ary, &HomeVC::getImage); }

void HomeVC::getImage()
{
    std::weak_ptr<HomeVC> weak = self();
    auto ticket = chainTicket();
    ServerController::getImage(
        [weak, ticket](const nlohmann::json& answer) {
            if (auto vc = weak.lock())
                vc->imageAnswered(answer);
        },
        [ticket](const std::string& error) { kit::Log::line("error " + error); });
}

void HomeVC::imageAnswered(const nlohmann::json& answer)
{
    if (JsonRead::text(answer, "state") != "ok") {
        if (auto msg = JsonRead::text(answer, "msg"))
            ToolClass::showMessage(*msg);
        return;
    }
    const auto data = answer.find("data");
    if (data != answer.end() && data->is_object()) {
        imgAry1 = addresses(*data, "ad1");
        imgAry2 = addresses(*data, "ad2");
        imgAry3 = addresses(*data, "ad3");
    }
    getVersion();
    initSubview1();
}

// ---- the page ------------------------------------------------------------------------

void HomeVC::initSubview1()
{
    if (headView)
        return;
    const double W = screenW();
    const double bannerH = W * 340 / 750;
    auto me = self();

    headView = filled(Rect(0, 0, W, bannerH + 150), 0xffffff);
    mainScroll->addSubview(headView);

    banner1 = makeBanner(Rect(0, 0, W, bannerH), Color::white());
    banner1->reloadData();  // the data source tells the carousels apart by these members
    headView->addSubview(banner1);

    struct Shortcut {
        const char* title;
        const char* image;
        void (HomeVC::*action)();
    };
    const Shortcut shortcuts[] = {{"折扣说明", "qv_home_cz", &HomeVC::to_xy},
                                  {"排行榜", "qv_home_phb", &HomeVC::to_ph},
                                  {"开服表", "qv_home_kfb", &HomeVC::to_kfb},
                                  {"联系客服", "qv_home_kf", &HomeVC::to_kf}};
    const double shortcutW = (W - 75) / 4;
    double x = 15;
    for (const auto& s : shortcuts) {
        auto b = createBtn(s.title, s.image);
        b->setFrame(Rect(x, bannerH + 10, shortcutW, 60));
        b->addTarget(me, s.action, kit::ControlEvent::TouchUpInside);
        headView->addSubview(b);
        x += shortcutW + 15;
    }
    const double ruleY = bannerH + 10 + 60 + 10;
    headView->addSubview(filled(Rect(0, ruleY, W, 1), 0xeeeeee));

    const double wideW = (W - 1) / 2;
    auto hall = createButton("游戏大厅", "5000余款手游任选", "qv_home_friend");
    hall->setFrame(Rect(0, ruleY + 1 + 5, wideW, 60));
    hall->addTarget(me, &HomeVC::to_yxdt, kit::ControlEvent::TouchUpInside);
    headView->addSubview(hall);
    auto invite = createButton("邀请好友", "既省钱，还能赚钱", "qv_home_game");
    invite->setFrame(Rect(wideW + 1, ruleY + 1 + 5, wideW, 60));
    invite->addTarget(me, &HomeVC::to_yqhy, kit::ControlEvent::TouchUpInside);
    headView->addSubview(invite);
    headView->addSubview(filled(Rect(wideW, ruleY + 1, 1, 70), 0xeeeeee));

    // The tab strip.
    btnView = filled(Rect(0, headView->frame().maxY() + 5, W, 40), 0xffffff);
    mainScroll->addSubview(btnView);
    auto tab = [&](double left, const std::string& title, std::uint32_t colour, const std::string& icon,
                   void (HomeVC::*action)(), std::shared_ptr<kit::ImageView>& iconView) {
        auto b = kit::make<kit::Button>(Rect(left, 0, W / 3, 40));
        b->setTitle(title);
        b->setTitleColor(Color::fromHex(colour));
        b->titleLabel()->font = kit::Font::system(13);
        b->titleEdgeInsets.left = 20;
        iconView = picture(Rect(15, 10, 20, 20), icon);
        b->addSubview(iconView);
        b->addTarget(me, action, kit::ControlEvent::TouchUpInside);
        btnView->addSubview(b);
        return b;
    };
    zxsjBtn = tab(0, "最新上架", kRed, "qv_home_new_color", &HomeVC::to_zxsj, zxsjImg);
    rmtjBtn = tab(W / 3, "热门推荐", kGrey, "qv_home_hot", &HomeVC::to_rmtj, rmtjImg);
    allBtn = tab(2 * W / 3, "全部游戏", kGrey, "qv_home_all", &HomeVC::to_yxdt, allImg);
    btnView->addSubview(filled(Rect(0, 39.5, W, 0.5), kRule));
    btnView->addSubview(filled(Rect(W / 3, 5, 0.5, 30), kRule));
    btnView->addSubview(filled(Rect(2 * W / 3, 5, 0.5, 30), kRule));
    redLine = kit::make<kit::Label>(Rect(0, 39, W / 3, 1));
    redLine->backgroundColor = Color::fromHex(kRed);
    btnView->addSubview(redLine);

    addNewView();
    addHotView();
    addH5View();
}

std::shared_ptr<kit::Button> HomeVC::createBtn(const std::string& title, const std::string& image)
{
    const double w = (screenW() - 75) / 4;
    auto b = kit::make<kit::Button>(Rect(0, 0, w, 60));
    b->addSubview(picture(Rect((w - 45) / 2, 0, 45, 45), image));
    b->addSubview(label(Rect(0, 45, w, 15), title, kit::Font::system(10), kGrey, kit::TextAlignment::Center));
    return b;
}

std::shared_ptr<kit::Button> HomeVC::createButton(const std::string& name, const std::string& name2,
                                                  const std::string& image)
{
    const double W = screenW();
    const double w = (W - 1) / 2;
    const double s = W <= 320 ? 35 : 45;
    auto b = kit::make<kit::Button>(Rect(0, 0, w, 60));
    b->backgroundColor = Color::white();
    b->cornerRadius = 2;
    auto icon = picture(Rect((w - 110 - s) / 2, (60 - s) / 2, s, s), image);
    b->addSubview(icon);
    auto title = label(Rect(icon->frame().maxX() + 3, icon->frame().y(), 70, s / 2), name, kit::Font::bold(15),
                       0x1b1b1b);
    b->addSubview(title);
    b->addSubview(label(Rect(icon->frame().maxX() + 3, title->frame().maxY() + 2, 110, s / 2), name2,
                        kit::Font::system(11), 0x999999));
    b->addSubview(picture(Rect(title->frame().maxX(), icon->frame().y() + 2, 16, 16), "qv_home_right"));
    return b;
}

std::shared_ptr<kit::Button> HomeVC::moreButton(const Rect& frame, void (HomeVC::*action)())
{
    auto b = kit::make<kit::Button>(frame);
    b->setTitle("更多游戏");
    b->setTitleColor(Color::fromHex(0x999999));
    b->titleLabel()->font = kit::Font::system(13);
    b->titleEdgeInsets.left = 40;
    b->addSubview(picture(Rect(frame.width() / 2 - 40, 5, 30, 30), "qv_home_more"));
    b->addTarget(self(), action, kit::ControlEvent::TouchUpInside);
    return b;
}

kit::ViewPtr HomeVC::addSection(const std::vector<std::shared_ptr<GameModel>>& games, bool hot)
{
    const double W = screenW();
    const double height = 80.0 * static_cast<double>(games.size()) + 40;
    auto section = filled(Rect(0, btnView->frame().maxY(), W, height), 0xffffff);
    section->addSubview(moreButton(Rect(0, height - 40, W, 40), hot ? &HomeVC::to_hotMore : &HomeVC::to_newMore));
    for (std::size_t i = 0; i < games.size(); ++i) {
        const long tag = 1000 + static_cast<long>(i);
        auto row = hot ? createGameCell2(*games[i], tag) : createGameCell1(*games[i], tag);
        row->setFrame(Rect(0, 80.0 * static_cast<double>(i), W, 80));
        section->addSubview(row);
    }
    mainScroll->addSubview(section);
    return section;
}

void HomeVC::addNewView() { newView = addSection(newGameAry, false); }

void HomeVC::addHotView()
{
    hotView = addSection(hotGameAry, true);
    hotView->hidden = true;
}

std::shared_ptr<kit::Button> HomeVC::createGameCell1(const GameModel& game, long tag)
{
    return createGameCell(game, tag, false);
}

std::shared_ptr<kit::Button> HomeVC::createGameCell2(const GameModel& game, long tag)
{
    return createGameCell(game, tag, true);
}

std::shared_ptr<kit::Button> HomeVC::createGameCell(const GameModel& game, long tag, bool hot)
{
    const double W = screenW();
    auto me = self();
    // The row itself does nothing: only its icon and discount button open
    // the search.
    auto row = kit::make<kit::Button>(Rect(0, 0, W, 80));
    row->backgroundColor = Color::white();

    auto icon = gameIcon(Rect(10, 10, 60, 60), game, 12);
    icon->userInteractionEnabled = true;
    icon->tag = tag;
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(me, hot ? &HomeVC::img_to_gameDetail2 : &HomeVC::img_to_gameDetail1);
    icon->addGestureRecognizer(tap);
    row->addSubview(icon);

    // The name is as wide as it is drawn, so the badge stands right after it.
    const kit::Font nameFont = kit::Font::bold(14);
    const std::string name = text(game.gamename);
    const double nameW = ToolClass::getSpaceLabelHeight(name, nameFont, W - 140, 0).width;
    auto nameLab = label(Rect(75, 10, nameW, 20), name, nameFont, 0x1b1b1b);
    row->addSubview(nameLab);
    if (game.is_first == "1") {
        auto badge = label(Rect(nameLab->frame().maxX(), 12, 30, 16), "首发", kit::Font::system(12), 0xffffff,
                           kit::TextAlignment::Center);
        badge->backgroundColor = Color::fromHex(0xffb23c);
        badge->cornerRadius = 2;
        badge->masksToBounds = true;
        row->addSubview(badge);
    }
    auto kind = label(Rect(75, nameLab->frame().maxY(), W - 170, 20),
                      text(game.genre_name) + " | " + text(game.i_size) + "M", kit::Font::system(12), 0x999999);
    row->addSubview(kind);
    row->addSubview(label(Rect(75, kind->frame().maxY(), W - 170, 20), text(game.gameintro), kit::Font::system(12),
                          0x999999));

    auto discount = kit::make<kit::Button>(Rect(W - 65, 25, 60, 30));
    discount->setBackgroundImage(kit::Image::named("qv_home_btn"));
    discount->setTitle(text(game.i_min_discount) + "折");
    discount->setTitleColor(Color::white());
    discount->titleLabel()->font = kit::Font::system(13);
    discount->tag = tag;
    discount->addTarget(me, hot ? &HomeVC::to_gameDetail2 : &HomeVC::to_gameDetail1, kit::ControlEvent::TouchUpInside);
    row->addSubview(discount);

    row->addSubview(filled(Rect(10, 79.5, W - 10, 0.5), kRule));
    return row;
}

void HomeVC::addH5View()
{
    const double W = screenW();
    auto me = self();
    downView = kit::make<kit::View>();
    mainScroll->addSubview(downView);

    banner2 = makeBanner(Rect(0, 0, W, W > 320 ? 140 : 130), Color::fromHex(0xeeeeee));
    banner2->cornerRadius = 5;
    banner2->masksToBounds = true;
    banner2->reloadData();
    downView->addSubview(banner2);

    h5View = filled(Rect(0, banner2->frame().maxY(), W, 230), 0xffffff);
    h5View->addSubview(picture(Rect(10, 10, 20, 20), "qv_home_h5"));
    h5View->addSubview(label(Rect(40, 10, 100, 20), "手机页游", kit::Font::system(15), 0x1b1b1b));
    downView->addSubview(h5View);

    const double tileW = W / 4;
    h5Scroll = kit::make<kit::ScrollView>(Rect(0, 40, W, 150));
    h5Scroll->setContentSize(kit::Size(static_cast<double>(h5Ary.size()) * tileW, 0));
    for (std::size_t i = 0; i < h5Ary.size(); ++i) {
        auto tile = createH5Cell(*h5Ary[i]);
        tile->setFrame(Rect(static_cast<double>(i) * tileW, 0, tileW, 150));
        tile->tag = 1000 + static_cast<long>(i);
        tile->addTarget(me, &HomeVC::to_h5Detail, kit::ControlEvent::TouchUpInside);
        h5Scroll->addSubview(tile);
    }
    h5View->addSubview(h5Scroll);

    auto more = moreButton(Rect(0, 190, W, 40), &HomeVC::to_h5More);
    more->addSubview(filled(Rect(0, 0, W, 0.5), kRule));
    h5View->addSubview(more);

    desView = kit::make<kit::View>(Rect(0, h5View->frame().maxY(), W, 100));
    desView->addSubview(label(Rect(0, 40, W, 20), "手游充值自动打折专家", kit::Font::system(15), 0xbdbdbd,
                              kit::TextAlignment::Center));
    desView->addSubview(label(Rect(0, 60, W, 20), "The Expert Of Automatic Discount By Mobile Games",
                              kit::Font::system(10), 0xbdbdbd, kit::TextAlignment::Center));
    downView->addSubview(desView);

    downView->setFrame(Rect(0, newView->frame().maxY(), W,
                            banner2->frame().height() + h5View->frame().height() + desView->frame().height()));
    mainScroll->setContentSize(kit::Size(0, newView->frame().height() + h5View->frame().height() + 630));
}

std::shared_ptr<kit::Button> HomeVC::createH5Cell(const GameModel& game)
{
    const double w = screenW() / 4;
    auto tile = kit::make<kit::Button>(Rect(0, 0, w, 150));
    tile->backgroundColor = Color::white();
    auto icon = gameIcon(Rect(15, 10, w - 30, w - 30), game, 5);
    tile->addSubview(icon);
    auto name = label(Rect(0, icon->frame().maxY() + 5, w, 20), text(game.gamename), kit::Font::system(13), kGrey,
                      kit::TextAlignment::Center);
    tile->addSubview(name);
    auto discount = label(Rect(10, name->frame().maxY() + 5, w - 20, 30), text(game.i_min_discount) + "折",
                          kit::Font::system(13), kRed, kit::TextAlignment::Center);
    discount->borderWidth = 1;
    discount->borderColor = Color::fromHex(kRed);
    discount->cornerRadius = 3;
    tile->addSubview(discount);
    return tile;
}

// ---- the tab strip ------------------------------------------------------------------------

void HomeVC::to_zxsj() { showSection(false); }

void HomeVC::to_rmtj() { showSection(true); }

void HomeVC::showSection(bool hot)
{
    if (!headView)
        return;
    const double W = screenW();
    auto line = redLine;
    kit::View::animate(0.25, [line, hot, W] { line->setFrame(Rect(hot ? W / 3 : 0, 39, W / 3, 1)); });
    zxsjBtn->setTitleColor(Color::fromHex(hot ? kGrey : kRed));
    rmtjBtn->setTitleColor(Color::fromHex(hot ? kRed : kGrey));
    zxsjImg->setImageNamed(hot ? "qv_home_new" : "qv_home_new_color");
    rmtjImg->setImageNamed(hot ? "qv_home_hot_color" : "qv_home_hot");
    newView->hidden = hot;
    hotView->hidden = !hot;
    const auto& chosen = hot ? hotView : newView;
    Rect below = downView->frame();
    below.origin.y = chosen->frame().maxY();
    downView->setFrame(below);
    mainScroll->setContentSize(kit::Size(0, chosen->frame().height() + h5View->frame().height() + 630));
}

// ---- screens opened -----------------------------------------------------------------------

void HomeVC::pushScreen(const std::shared_ptr<kit::ViewController>& vc)
{
    vc->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->push(vc, true);
}

void HomeVC::to_mine()
{
    if (auto tabs = tabBarController())
        tabs->setSelectedIndex(4);
}

void HomeVC::to_login() { present(std::make_shared<BaseNavVC>(std::make_shared<LoginVC>()), true); }

void HomeVC::to_detail() { pushScreen(std::make_shared<OrderVC>()); }

void HomeVC::searchClick()
{
    auto search = std::make_shared<SearchVC>();
    search->flag = "1";
    pushScreen(search);
}

void HomeVC::to_xy() { pushScreen(std::make_shared<DiscountDescripeVC>()); }

void HomeVC::to_ph() { pushScreen(std::make_shared<RankVC>()); }

void HomeVC::to_kfb() { pushScreen(std::make_shared<KFBVC>()); }

void HomeVC::to_kf() { pushScreen(std::make_shared<ServiceVC>()); }

void HomeVC::to_yxdt() { pushScreen(std::make_shared<GameVC>()); }

void HomeVC::to_yqhy() { pushScreen(std::make_shared<InviteFriendVC>()); }

void HomeVC::to_newMore() { pushScreen(std::make_shared<GameVC>()); }

void HomeVC::to_hotMore() { pushScreen(std::make_shared<GameVC>()); }

void HomeVC::to_h5More()
{
    auto hall = std::make_shared<GameVC>();
    hall->flag = "1";
    pushScreen(hall);
}

void HomeVC::openSearch(const std::vector<std::shared_ptr<GameModel>>& list, long tag)
{
    const long index = tag - 1000;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return;
    auto search = std::make_shared<SearchVC>();
    search->gamename = text(list[static_cast<std::size_t>(index)]->gamename);
    pushScreen(search);
}

void HomeVC::to_h5Detail(kit::Button& sender) { openSearch(h5Ary, sender.tag); }

void HomeVC::to_gameDetail1(kit::Button& sender) { openSearch(newGameAry, sender.tag); }

void HomeVC::img_to_gameDetail1(kit::GestureRecognizer& recognizer)
{
    if (auto v = recognizer.view())
        openSearch(newGameAry, v->tag);
}

void HomeVC::to_gameDetail2(kit::Button& sender) { openSearch(hotGameAry, sender.tag); }

void HomeVC::img_to_gameDetail2(kit::GestureRecognizer& recognizer)
{
    if (auto v = recognizer.view())
        openSearch(hotGameAry, v->tag);
}

// ---- carousels ------------------------------------------------------------------------------

std::shared_ptr<kit::BannerView> HomeVC::makeBanner(const Rect& frame, const Color& itemBackground)
{
    auto me = self();
    auto banner = kit::make<kit::BannerView>(frame);
    banner->itemBackgroundColor = itemBackground;
    banner->setDataSource(std::static_pointer_cast<kit::BannerViewDataSource>(me));
    banner->setDelegate(std::static_pointer_cast<kit::BannerViewDelegate>(me));
    banner->setAutoScroll(true);
    banner->setLoops(true);
    banner->setInterval(3);
    return banner;
}

// The second carousel shows the pictures of ad3, and as many as ad3 holds.
std::size_t HomeVC::numberOfItemsInBanner(kit::BannerView& banner)
{
    return (&banner == banner1.get() ? imgAry1 : imgAry3).size();
}

kit::ViewPtr HomeVC::bannerViewForItemAtIndex(kit::BannerView& banner, std::size_t index)
{
    const bool top = &banner == banner1.get();
    const auto& urls = top ? imgAry1 : imgAry3;
    if (index >= urls.size())
        return nullptr;
    auto item = kit::make<kit::ImageView>();
    item->contentMode = top ? kit::ContentMode::ScaleAspectFill : kit::ContentMode::ScaleAspectFit;
    item->masksToBounds = true;
    item->setImageURL(urls[index], kit::Image::named("qv_place_horizon"));
    return item;
}

void HomeVC::bannerDidSelectItemAtIndex(kit::BannerView& banner, std::size_t index)
{
    if (&banner == banner1.get() && index == 0)
        pushScreen(std::make_shared<DiscountDescripeVC>());
}

// ---- first-run guide ----------------------------------------------------------------------------

kit::ViewPtr HomeVC::overlayHost()
{
    auto tabs = tabBarController();
    return tabs ? tabs->view() : view();
}

void HomeVC::addFirstOperationView()
{
    auto host = overlayHost();
    const Rect frame(0, 0, view()->bounds().width(), view()->bounds().height());
    auto me = self();
    auto lay = [&](const char* image, void (HomeVC::*action)()) {
        auto v = picture(frame, image);
        v->userInteractionEnabled = true;
        auto tap = std::make_shared<kit::TapGestureRecognizer>();
        tap->addTarget(me, action);
        v->addGestureRecognizer(tap);
        host->addSubview(v);
        return v;
    };
    // The first picture lies on top. The pictures dim the page and mark
    // parts of it, so the ones below wait hidden until their turn (through
    // one another they would all show at once).
    imgView4 = lay("qv_home_yd4.jpg", &HomeVC::imgTap4);
    imgView3 = lay("qv_home_yd3.jpg", &HomeVC::imgTap3);
    imgView2 = lay("qv_home_yd2.jpg", &HomeVC::imgTap2);
    imgView1 = lay("qv_home_yd1.jpg", &HomeVC::imgTap1);
    imgView2->hidden = imgView3->hidden = imgView4->hidden = true;
}

void HomeVC::removeGuidePicture(std::shared_ptr<kit::ImageView>& picture, const std::shared_ptr<kit::ImageView>& next)
{
    if (picture)
        picture->removeFromSuperview();
    picture.reset();
    if (next)
        next->hidden = false;
}

void HomeVC::imgTap1() { removeGuidePicture(imgView1, imgView2); }

void HomeVC::imgTap2() { removeGuidePicture(imgView2, imgView3); }

void HomeVC::imgTap3() { removeGuidePicture(imgView3, imgView4); }

void HomeVC::imgTap4()
{
    removeGuidePicture(imgView4, nullptr);
    pushScreen(std::make_shared<DiscountDescripeVC>());
}

// ---- version check ----------------------------------------------------------------------------------

void HomeVC::getVersion()
{
    std::weak_ptr<HomeVC> weak = self();
    ServerController::getVersion(
        [weak](const nlohmann::json& answer) {
            if (auto vc = weak.lock())
                vc->versionAnswered(answer);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void HomeVC::versionAnswered(const nlohmann::json& answer)
{
    if (updateView || JsonRead::text(answer, "state") != "ok")
        return;
    const auto data = answer.value("data", nlohmann::json());
    const auto offered = JsonRead::text(data, "vercode");
    if (!offered || !isNewerVersion(*offered, appVersion()))
        return;

    versionDic = data;
    const double W = screenW(), H = screenH();
    auto host = overlayHost();

    mask = kit::make<kit::View>(Rect(0, 0, W, H));
    mask->backgroundColor = Color::black().withAlpha(0.4);
    host->addSubview(mask);

    const auto pieces = splitPieces(JsonRead::text(data, "updateContent").value_or(""));
    const auto n = static_cast<double>(pieces.size());
    updateView = std::make_shared<UpdateView>(Rect(10, (H - (n * 20 + 150)) / 2, W - 20, n * 25 + 160), pieces);
    updateView->cornerRadius = 10;
    updateView->masksToBounds = true;
    updateView->setDelegate(std::static_pointer_cast<UpdateViewDelegate>(self()));
    host->addSubview(updateView);
}

void HomeVC::updateRightNow()
{
    const std::string link = JsonRead::text(versionDic, "appdir").value_or("");
    if (!installLink(link)) {
        kit::Log::line("update link refused: " + link);
        ToolClass::showMessage("更新链接无法打开");
        return;
    }
    auto web = kit::make<kit::WebView>(Rect(0, 0, 0, 0));
    view()->addSubview(web);
    web->loadRequest(link);
}

std::string HomeVC::appVersion() { return kit::Settings::get("app_version", "1.0"); }

bool HomeVC::isNewerVersion(const std::string& offered, const std::string& running)
{
    auto a = versionParts(offered);
    auto b = versionParts(running);
    const std::size_t n = std::max(a.size(), b.size());
    a.resize(n, 0);
    b.resize(n, 0);
    return a > b;
}
