#include "recharge/GameDetailVC.h"

#include <cstdio>

#include "catalogue/H5PlayVC.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TextField.h"
#include "kit/ui/WebView.h"
#include "recharge/ChooseAccountView.h"
#include "recharge/PayView.h"
#include "recharge/TipView.h"
#include "service/DBHelper.h"
#include "service/GameModel.h"
#include "service/GiftModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"
#include "shell/UserHelper.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/ServiceVC.h"

using kit::Color;
using kit::Rect;

namespace {

std::shared_ptr<kit::Label> detailLabel(const Rect& frame, const std::string& text, double size, std::uint32_t color)
{
    auto label = kit::make<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = Color::fromHex(color);
    return label;
}

kit::ViewPtr detailRule(const Rect& frame)
{
    auto rule = kit::make<kit::View>(frame);
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    return rule;
}

std::shared_ptr<kit::ImageView> makeImage(const Rect& frame, const std::string& name)
{
    auto image = kit::make<kit::ImageView>(frame);
    image->setImageNamed(name);
    return image;
}

// A text field of the game record, "" when the service sent none.
std::string field(const std::optional<std::string>& value) { return value.value_or(""); }

// The small display modes (640 × 960 and 640 × 1136 pixels).
bool smallDisplayMode()
{
    const kit::Size px = kit::Screen::main().currentModeSize();
    return px.width == 640 && (px.height == 960 || px.height == 1136);
}

double detailScreenW() { return kit::Screen::main().bounds().size.width; }
double detailScreenH() { return kit::Screen::main().bounds().size.height; }

}  // namespace

GameDetailVC::GameDetailVC() = default;


std::shared_ptr<GameDetailVC> GameDetailVC::self()
{
    return std::static_pointer_cast<GameDetailVC>(shared_from_this());
}

void GameDetailVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    const double W = detailScreenW();
    const double H = detailScreenH();
    imgAry.clear();
    giftAry.clear();

    backView = kit::make<kit::View>(Rect(0, 0, W, H));
    backView->backgroundColor = Color::white();
    view()->addSubview(backView);
    mainScroll = kit::make<kit::ScrollView>(Rect(0, 70, W, H - 70));
    mainScroll->backgroundColor = Color::white();
    view()->addSubview(mainScroll);

    initSubview();
    getGameDetail();

    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(self(), &GameDetailVC::fingerTapped);
    view()->addGestureRecognizer(tap);

    std::weak_ptr<GameDetailVC> weak = self();
    auto& center = kit::NotificationCenter::defaultCenter();
    payResultToken_ = center.addObserver("PayResult", [weak](const kit::Notification& n) {
        if (auto vc = weak.lock())
            vc->PayResult(n);
    });
    getMessageToken_ = center.addObserver("getMessage", [weak](const kit::Notification& n) {
        if (auto vc = weak.lock())
            vc->getMessage(n);
    });
}

void GameDetailVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

void GameDetailVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setEnabled(false);
    keyboard.setEnableAutoToolbar(false);
    auto nav = navigationController();
    if (nav)
        nav->setNavigationBarHidden(true, animated);
    const nlohmann::json flag = TempData::getcontrollerdata();
    if (JsonRead::text(flag, "flag") == "1") {
        TempData::setcontrollerdata(nullptr);
        if (nav)
            nav->popToRoot(true);
    }
    countUnread();
}

void GameDetailVC::viewDidAppear(bool animated)
{
    BaseVC::viewDidAppear(animated);
    if (unshownResult_) {
        const Result result = *unshownResult_;
        unshownResult_.reset();
        presentResult(result.paid, result.code, result.animated);
    }
}

void GameDetailVC::viewWillDisappear(bool animated)
{
    BaseVC::viewWillDisappear(animated);
    auto& keyboard = kit::KeyboardManager::shared();
    keyboard.setEnabled(true);
    keyboard.setEnableAutoToolbar(true);
}

void GameDetailVC::getGameDetail()
{
    std::weak_ptr<GameDetailVC> weak = self();
    ServerController::getGameDetail(
        cid_,
        [weak](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            if (JsonRead::text(answer, "state") == "ok") {
                const auto data = answer.find("data");
                // Built once: a second answer (there is none) would not
                // stack a second header on the first.
                if (data != answer.end() && data->is_object() && !vc->gameModel) {
                    vc->gameModel = GameModel::modelWithDict(*data);
                    vc->initSubview1();
                }
                return;
            }
            if (auto msg = JsonRead::text(answer, "msg"))
                ToolClass::showMessage(*msg);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void GameDetailVC::initSubview()
{
    const double W = detailScreenW();
    auto me = self();

    auto nav = makeImage(Rect(0, 0, W, 70), "qv_game_nav");
    nav->userInteractionEnabled = true;
    backView->addSubview(nav);

    auto title = detailLabel(Rect((W - 100) / 2, 26, 100, 30), "游戏详情", 15, 0xFFFFFF);
    title->textAlignment = kit::TextAlignment::Center;
    nav->addSubview(title);

    auto backBtn = kit::make<kit::Button>(Rect(15, 26, 30, 30));
    backBtn->setBackgroundImage(kit::Image::named("qv_game_back"));
    backBtn->addTarget(me, &GameDetailVC::back, kit::ControlEvent::TouchUpInside);
    nav->addSubview(backBtn);

    auto shareBtn = kit::make<kit::Button>(Rect(W - 45, 26, 30, 30));
    shareBtn->setBackgroundImage(kit::Image::named("qv_game_share"));
    shareBtn->addTarget(me, &GameDetailVC::to_share, kit::ControlEvent::TouchUpInside);
    nav->addSubview(shareBtn);
}

void GameDetailVC::initSubview1()
{
    const double W = detailScreenW();
    const double H = detailScreenH();
    auto me = self();
    const GameModel& game = *gameModel;

    // ---- header ---------------------------------------------------------
    auto icon = kit::make<kit::ImageView>(Rect(10, 10, 60, 60));
    icon->setImageURL(field(game.gameicon), kit::Image::named("qv_place_head"));
    icon->cornerRadius = 12;
    icon->masksToBounds = true;
    mainScroll->addSubview(icon);

    mainScroll->addSubview(detailLabel(Rect(75, 10, W - 170, 20), field(game.gamename), 15, 0x666666));

    auto kind = detailLabel(Rect(75, 30, W - 150, 20), "", 12, 0x999999);
    if (game.client_type == "3") {
        const std::string text = field(game.genre_name) + " | 手机页游";
        kit::AttributedString styled(text);
        styled.addColor(kit::utf8Length(text) - 4, 4, Color::fromHex(0x77A7FF));
        kind->setAttributedText(styled);
    } else {
        kind->setText(field(game.genre_name) + " | " + field(game.fsize) + "M");
    }
    mainScroll->addSubview(kind);

    auto provider = detailLabel(Rect(75, 50, W - 150, 20), "", 12, 0x999999);
    {
        const std::string plat = field(game.plat_name);
        kit::AttributedString styled("游戏提供：" + plat);
        styled.addColor(5, kit::utf8Length(plat), Color::fromHex(0xFF5151));
        provider->setAttributedText(styled);
    }
    mainScroll->addSubview(provider);

    auto action = kit::make<kit::Button>(Rect(W - 85, 25, 80, 30));
    action->backgroundColor = Color::fromHex(0xFF5151);
    action->cornerRadius = 5;
    action->titleLabel()->font = kit::Font::system(15);
    action->setTitleColor(Color::white());
    if (game.client_type == "2") {
        action->setTitle("下载");
        action->titleEdgeInsets.left = 20;
        auto downIcon = makeImage(Rect(10, 7.5, 15, 15), "qv_game_down_game");
        downIcon->userInteractionEnabled = false;
        action->addSubview(downIcon);
        action->addTarget(me, &GameDetailVC::downGame, kit::ControlEvent::TouchUpInside);
    } else {
        action->setTitle("开始玩");
        kit::PageNear::tell();  // the game is a page
        action->addTarget(me, &GameDetailVC::play, kit::ControlEvent::TouchUpInside);
    }
    mainScroll->addSubview(action);

    // ---- discount strip ---------------------------------------------------
    const double h = (W - 20) * 130 / 710;
    const double f = smallDisplayMode() ? 11 : 12;
    auto strip = makeImage(Rect(10, 80, W - 20, h), "qv_game_desbg");
    strip->userInteractionEnabled = true;
    mainScroll->addSubview(strip);

    auto zone = kit::make<kit::Button>(Rect(3 * (W - 20) / 5, 0, 2 * (W - 20) / 5, h));
    zone->addTarget(me, &GameDetailVC::to_zksm, kit::ControlEvent::TouchUpInside);
    strip->addSubview(zone);

    {
        const std::string discount = field(game.f_pay_discount);
        auto first = detailLabel(Rect(20, 10, 3 * (W - 20) / 5 - 20, h / 2 - 10), "", f, 0x666666);
        kit::AttributedString styled("首充：任意金额" + discount + "折");
        styled.addColor(7, kit::utf8Length(discount), Color::fromHex(0xFF5151));
        first->setAttributedText(styled);
        strip->addSubview(first);
    }
    {
        const std::string n = field(game.n_pay_discount);
        auto repeat = detailLabel(Rect(20, h / 2, 3 * (W - 20) / 5, h / 2 - 10), "", f, 0x666666);
        kit::AttributedString styled("续充：" + n + "折;购买数量<30,则" + field(game.de_discount) + "折");
        styled.addColor(3, kit::utf8Length(n), Color::fromHex(0xFF5151));
        repeat->setAttributedText(styled);
        strip->addSubview(repeat);
    }
    strip->addSubview(makeImage(Rect(10, (h / 2 - 19) / 2 + 10, 5, 9), "qv_game_right"));
    strip->addSubview(makeImage(Rect(10, h / 2 + (h / 2 - 19) / 2, 5, 9), "qv_game_right"));
    mainScroll->addSubview(makeImage(Rect(W - 20, 60, 4, 50), "qv_game_line"));

    auto band = kit::make<kit::View>(Rect(0, strip->frame().maxY() + 10, W, 10));
    band->backgroundColor = Color::fromHex(0xEEEEEE);
    mainScroll->addSubview(band);

    // ---- tab strip ------------------------------------------------------------
    btnView = kit::make<kit::View>(Rect(0, band->frame().maxY(), W, 40));
    mainScroll->addSubview(btnView);
    auto makeTab = [&](double x, const std::string& title, std::uint32_t color, void (GameDetailVC::*act)()) {
        auto tab = kit::make<kit::Button>(Rect(x, 0, 60, 40));
        tab->setTitle(title);
        tab->titleLabel()->font = kit::Font::system(14);
        tab->setTitleColor(Color::fromHex(color));
        tab->addTarget(me, act, kit::ControlEvent::TouchUpInside);
        btnView->addSubview(tab);
        return tab;
    };
    czddBtn = makeTab((W - 220) / 2, "充值订单", 0xFF5151, &GameDetailVC::to_czdd);
    yxjjBtn = makeTab(czddBtn->frame().maxX() + 20, "游戏简介", 0x666666, &GameDetailVC::to_yxjj);
    yxlbBtn = makeTab(yxjjBtn->frame().maxX() + 20, "游戏礼包", 0x666666, &GameDetailVC::to_yxlb);
    btnView->addSubview(detailRule(Rect(0, 39.5, W, 0.5)));
    redLine = kit::make<kit::Label>(Rect(czddBtn->frame().x(), 39, 60, 1));
    redLine->backgroundColor = Color::fromHex(0xFF5151);
    btnView->addSubview(redLine);

    // ---- bottom bar ---------------------------------------------------------------
    downBtnView = kit::make<kit::View>(Rect(0, H - 50, W, 50));
    downBtnView->backgroundColor = Color::white();
    view()->addSubview(downBtnView);
    auto barButton = [&](double x, const std::string& image, const std::string& text, void (GameDetailVC::*act)()) {
        auto button = kit::make<kit::Button>(Rect(x, 0, W / 4, 50));
        auto img = makeImage(Rect((W / 4 - 20) / 2, 8, 20, 20), image);
        img->userInteractionEnabled = false;
        button->addSubview(img);
        auto label = detailLabel(Rect(0, 28, W / 4, 20), text, 12, 0x666666);
        label->textAlignment = kit::TextAlignment::Center;
        label->userInteractionEnabled = false;
        button->addSubview(label);
        button->addTarget(me, act, kit::ControlEvent::TouchUpInside);
        downBtnView->addSubview(button);
    };
    barButton(0, "qv_game_link", "联系客服", &GameDetailVC::to_service);
    barButton(W / 4, "qv_game_msg", "消息", &GameDetailVC::to_qq);

    pointLab = detailLabel(Rect(W / 2 - 40, 2, 18, 18), "", 12, 0xFFFFFF);
    pointLab->backgroundColor = Color::fromHex(0xFF0000);
    pointLab->cornerRadius = 9;
    pointLab->masksToBounds = true;
    pointLab->textAlignment = kit::TextAlignment::Center;
    pointLab->userInteractionEnabled = false;
    pointLab->hidden = true;
    downBtnView->addSubview(pointLab);

    auto confirm = kit::make<kit::Button>(Rect(W / 2, 0, W / 2, 50));
    confirm->setTitle("确认订单");
    confirm->backgroundColor = Color::fromHex(0xFF5151);
    confirm->setTitleColor(Color::white());
    confirm->titleLabel()->font = kit::Font::system(15);
    confirm->addTarget(me, &GameDetailVC::containOrder, kit::ControlEvent::TouchUpInside);
    downBtnView->addSubview(confirm);

    downBtnView->addSubview(detailRule(Rect(0, 0, W, 0.5)));
    downBtnView->addSubview(detailRule(Rect(W / 4, 10, 0.5, 30)));
    countUnread();

    addCzddView();
}

void GameDetailVC::countUnread()
{
    if (!pointLab)
        return;  // the bottom bar is not built yet
    int count = 0;
    {
        DBHelper db;
        for (const auto& row : db.getallmsg())
            if (row.intForColumn("read") == 0 && row.intForColumn("isDelete") == 0)
                ++count;
        db.close();
    }
    pointLab->hidden = count == 0;
    pointLab->setText(count >= 11 ? std::string("9+") : std::to_string(count));
}

void GameDetailVC::getMessage(const kit::Notification&) { countUnread(); }

bool GameDetailVC::popupOpen() const { return mask && mask->superviewPointer() != nullptr; }

bool GameDetailVC::showPopup(const kit::ViewPtr& popup, const kit::ViewPtr& parent)
{
    if (!popup)
        return false;
    if (popupOpen()) {
        kit::Log::line(popup->className() + " not shown: another popup is open");
        return false;
    }
    mask = kit::make<kit::View>(Rect(0, 0, detailScreenW(), detailScreenH()));
    mask->backgroundColor = Color::black().withAlpha(0.4);
    view()->addSubview(mask);
    (parent ? parent : view())->addSubview(popup);
    openPopup_ = popup;
    return true;
}

void GameDetailVC::swapPopup(const kit::ViewPtr& popup)
{
    if (!popupOpen()) {
        showPopup(popup);
        return;
    }
    if (openPopup_ && openPopup_ != popup)
        openPopup_->removeFromSuperview();
    view()->addSubview(popup);
    openPopup_ = popup;
}

void GameDetailVC::closePopup(const kit::ViewPtr& popup)
{
    if (!popup)
        return;
    popup->removeFromSuperview();
    if (popup != openPopup_)
        return;  // not the one over the mask: the mask stays for that one
    if (mask)
        mask->removeFromSuperview();
    openPopup_.reset();
}

// ---- header and bottom-bar actions -------------------------------------------

void GameDetailVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}

std::string GameDetailVC::gettgid() const { return ServerController::gettgid(); }

void GameDetailVC::presentLogin(bool asDelegate)
{
    auto login = std::make_shared<LoginVC>();
    if (asDelegate)
        login->setDelegate(std::static_pointer_cast<LoginVCDelegate>(self()));
    present(std::make_shared<BaseNavVC>(login), true);
}

void GameDetailVC::downGame()
{
    auto user = TempData::getuserdata();
    if (!user) {
        presentLogin(false);
        return;
    }
    if (!gameModel)
        return;
    const std::string tgid = gettgid();
    std::weak_ptr<GameDetailVC> weak = self();
    ServerController::addMyGame(
        user->username, user->token, gameModel->cid,
        [weak, tgid](const nlohmann::json&) {
            auto vc = weak.lock();
            if (!vc)
                return;
            std::string url = field(vc->gameModel->download_url);
            if (vc->gameModel->plat_id == "1") {
                url += "&tgid=" + tgid;
                kit::Log::line("url " + url);
            }
            auto web = kit::make<kit::WebView>(Rect(0, 0, 0, 0));
            vc->view()->addSubview(web);
            vc->webViews.push_back(web);
            web->loadRequest(url);
        },
        [](const std::string& error) { kit::Log::line("error  " + error); });
}

void GameDetailVC::play()
{
    auto user = TempData::getuserdata();
    if (!user) {
        presentLogin(false);
        return;
    }
    if (!gameModel)
        return;
    std::weak_ptr<GameDetailVC> weak = self();
    ServerController::addMyGame(
        user->username, user->token, gameModel->cid,
        [weak](const nlohmann::json&) {
            auto vc = weak.lock();
            if (!vc)
                return;
            auto player = std::make_shared<H5PlayVC>();
            player->setGameModel(vc->gameModel);
            vc->present(std::make_shared<BaseNavVC>(player), true);
        },
        [](const std::string& error) { kit::Log::line("error  " + error); });
}

void GameDetailVC::to_service()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<ServiceVC>(), true);
}

void GameDetailVC::to_share()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<InviteFriendVC>(), true);
}

void GameDetailVC::to_qq()
{
    if (!TempData::getuserdata()) {
        presentLogin(true);
        return;
    }
    auto messages = std::make_shared<MessageVC>();
    messages->setMsgFlag("1");
    if (auto nav = navigationController())
        nav->push(messages, true);
}

void GameDetailVC::loginSuccess() { getHistoryAccount1(); }

// ---- tabs ------------------------------------------------------------------------

void GameDetailVC::selectTab(int index)
{
    if (!btnView)
        return;  // the page is not built yet
    if (accText)
        accText->resignFirstResponder();
    if (moneyText)
        moneyText->resignFirstResponder();
    const std::shared_ptr<kit::Button> tabs[] = {czddBtn, yxjjBtn, yxlbBtn};
    for (int i = 0; i < 3; ++i)
        tabs[i]->setTitleColor(Color::fromHex(i == index ? 0xFF5151 : 0x666666));
    auto line = redLine;
    const double x = tabs[index]->frame().x();
    kit::View::animate(0.25, [line, x] { line->setFrame(Rect(x, 39, 60, 1)); });

    if (index == 0 && !czddView)
        addCzddView();
    if (index == 1 && !yxjjView)
        addYxjjView();
    if (index == 2 && !yxlbView)
        addYxlbView();
    const kit::ViewPtr contents[] = {czddView, yxjjView, yxlbView};
    for (int i = 0; i < 3; ++i)
        if (contents[i])
            contents[i]->hidden = i != index;

    double height = scrollContentH;
    if (index == 1) {
        height = (yxjjView ? yxjjView->frame().height() : 0) + 320;
    } else if (index == 2) {
        const bool hasGifts = gameModel && gameModel->cardlist && gameModel->cardlist->is_array() &&
                              !gameModel->cardlist->empty();
        height = hasGifts ? 80.0 * static_cast<double>(giftAry.size()) + 320 : 470;
    }
    mainScroll->setContentSize(kit::Size(0, height));
    downBtnView->hidden = index != 0;
}

void GameDetailVC::to_czdd() { selectTab(0); }
void GameDetailVC::to_yxjj() { selectTab(1); }
void GameDetailVC::to_yxlb() { selectTab(2); }
