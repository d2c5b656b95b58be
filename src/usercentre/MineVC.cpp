/*
 * Builds the user-centre page inside a scroll view. The header holds either the signed-in user's
 * avatar, account text, gold and points, or a sign-in prompt when nobody is signed in; below it
 * are a strip of three shortcuts and a column of rows that push other screens or act in place. The
 * signed-in and signed-out areas are each built once and afterwards only shown, hidden or
 * refilled. addLoginView reads TempData's current user on each call, and getUserInfo calls it
 * again once UserHelper has refreshed that data. Tapping a balance opens a popup over a
 * full-screen mask, and a tap on the mask removes both; the avatar is kept as a file in the caches
 * folder.
 */
#include "usercentre/MineVC.h"

#include <cstdio>
#include <filesystem>

#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/ImageRepresentation.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/MyGiftVC.h"
#include "usercentre/OrderVC.h"
#include "usercentre/ServiceVC.h"
#include "usercentre/WayVC.h"

using kit::Color;
using kit::Rect;

namespace {

std::shared_ptr<kit::Label> makeLabel(const Rect& frame, const std::string& text, double size, const Color& colour)
{
    auto label = kit::make<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = colour;
    label->userInteractionEnabled = false;
    return label;
}

std::shared_ptr<kit::ImageView> makeImage(const Rect& frame, const std::string& name)
{
    auto image = kit::make<kit::ImageView>(frame);
    image->setImageNamed(name);
    return image;
}

// A round picture with a white rim (the avatars).
void makeRound(kit::View& view)
{
    // Half the width as the radius gives a circle only for a square view, as the 60 by 60 avatars
    // are.
    view.cornerRadius = view.bounds().width() / 2;
    view.masksToBounds = true;
    view.borderWidth = 2;
    view.borderColor = Color::white();
}

// The width a balance text takes in the 20-point font.
double figureWidth(const std::string& text)
{
    return ToolClass::getSpaceLabelHeight(text, kit::Font::system(20), kit::Screen::main().bounds().width(), 0).width;
}

const char* const kGoldText = "金币：代金券充值失败后退回为金币，或者邀请好友获得，可用于再次充值；";
const char* const kPointsText = "积分：充值游戏成功后系统赠送，可用于购买游戏礼包，或者参加Vexo手游活动；";

}  // namespace

// shared_from_this needs the screen to be owned by a shared_ptr already. Every target and callback
// in this file takes its pointer from here.
std::shared_ptr<MineVC> MineVC::self()
{
    return std::static_pointer_cast<MineVC>(shared_from_this());
}

// ---- page ---------------------------------------------------------------------------

void MineVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    const Rect screen = kit::Screen::main().bounds();
    // The page starts under the status bar.
    mainScroll = kit::make<kit::ScrollView>(Rect(0, -20, screen.width(), screen.height() + 20));
    // A content height of 630 leaves room below the last row, which ends at 564.
    mainScroll->setContentSize(kit::Size(0, 630));
    view()->addSubview(mainScroll);
    // initSubview adds everything to mainScroll, so mainScroll must exist first.
    initSubview();
}

void MineVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // The trust help row and the service centre are pages.
    kit::PageNear::tell();
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (TempData::getuserdata()) {
        // The stored figures of whoever is signed in now, until the refresh
        // brings newer ones.
        addLoginView();
        getUserInfo();
    } else {
        // When nobody is signed in, the signed-in area is hidden and the prompt is shown; the
        // prompt is built on the first such call.
        addUnloginView();
    }
}

void MineVC::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    auto me = self();

    auto header = makeImage(Rect(0, 0, W, 250), "qv_mine_bg");
    header->userInteractionEnabled = true;  // the shortcut strip lies on it
    mainScroll->addSubview(header);

    auto title = makeLabel(Rect(0, 20, W, 44), "个人中心", 18, Color::white());
    title->font = kit::Font::bold(18);
    title->textAlignment = kit::TextAlignment::Center;
    mainScroll->addSubview(title);

    // During viewDidLoad this builds the user area. The call that viewWillAppear makes next finds
    // the area already there and only refreshes it.
    if (TempData::getuserdata())
        addLoginView();
    else
        addUnloginView();

    // The strip covers the header's bottom 60 points, from 190 to 250, darkened by 20% black.
    auto strip = kit::make<kit::View>(Rect(0, 190, W, 60));
    strip->backgroundColor = Color::black().withAlpha(0.2);
    header->addSubview(strip);
    struct Shortcut {
        const char* title;
        const char* icon;
        void (MineVC::*action)();
    };
    const Shortcut shortcuts[] = {{"我的游戏", "qv_mine_myGame", &MineVC::to_myGame},
                                  {"订单明细", "qv_mine_order", &MineVC::to_order},
                                  {"邀请好友", "qv_mine_invite", &MineVC::to_invite}};
    // Each shortcut takes a third of the width: on a 375-wide screen the buttons start at 0, 125
    // and 250.
    for (int i = 0; i < 3; ++i) {
        auto button = createBtn(shortcuts[i].title, shortcuts[i].icon);
        button->setFrame(Rect(W / 3 * i, 0, W / 3, 60));
        button->addTarget(me, shortcuts[i].action, kit::ControlEvent::TouchUpInside);
        strip->addSubview(button);
    }
    // Two dividers at the thirds separate the three buttons.
    for (int i = 1; i <= 2; ++i) {
        auto divider = kit::make<kit::View>(Rect(W / 3 * i, 10, 0.5, 40));
        divider->backgroundColor = Color::white();
        strip->addSubview(divider);
    }

    struct Row {
        double y;
        const char* title;
        const char* icon;
        void (MineVC::*action)();
    };
    // Rows follow one another 51 apart, so a 50-high row leaves a 1-point gap; a wider gap of 10
    // comes before the sign-out row.
    const Row rows[] = {{250, "我的礼包", "qv_mine_gift", &MineVC::to_myGift},
                        {301, "iOS9应用“未信任的...”解决方法", "qv_mine_way", &MineVC::to_way},
                        {352, "客服中心", "qv_mine_service", &MineVC::to_link},
                        {403, "清理缓存", "qv_mine_clean.png", &MineVC::to_clean},
                        {454, "检查更新", "qv_mine_update", &MineVC::to_update},
                        {514, "退出登录", "qv_mine_exit.png", &MineVC::to_exit}};
    // Each row calls its action whether or not anyone is signed in; the actions that need a user
    // check for one themselves.
    for (const Row& row : rows) {
        auto button = createBtn1(row.title, row.icon);
        button->setFrame(Rect(0, row.y, W, 50));
        button->addTarget(me, row.action, kit::ControlEvent::TouchUpInside);
        mainScroll->addSubview(button);
    }
}

std::shared_ptr<kit::Button> MineVC::createBtn(const std::string& title, const std::string& image)
{
    const double W = kit::Screen::main().bounds().width();
    // The button is given a third of the screen here, so its icon and label can be placed from its
    // width before initSubview sets its frame.
    auto button = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(0, 0, W / 3, 60));
    const double bw = button->bounds().width();
    auto icon = makeImage(Rect((bw - 35) / 2, 5, 30, 30), image);
    button->addSubview(icon);
    auto label = makeLabel(Rect(0, 35, bw, 20), title, 13, Color::white());
    label->textAlignment = kit::TextAlignment::Center;
    button->addSubview(label);
    return button;
}

std::shared_ptr<kit::Button> MineVC::createBtn1(const std::string& title, const std::string& image)
{
    const double W = kit::Screen::main().bounds().width();
    auto button = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(0, 0, W, 50));
    button->backgroundColor = Color::white();
    button->addSubview(makeImage(Rect(20, 15, 20, 20), image));
    // The title leaves room for the 20-point icon on the left and for the arrow image 30 points
    // from the right edge.
    button->addSubview(makeLabel(Rect(50, 15, W - 90, 20), title, 15, Color::fromHex(0x666666)));
    button->addSubview(makeImage(Rect(W - 30, 15, 10, 20), "qv_right"));
    return button;
}

// ---- user area ------------------------------------------------------------------------

void MineVC::addUnloginView()
{
    // The two areas share the header and are never shown together, so the signed-in one is hidden
    // first.
    if (loginView)
        loginView->hidden = true;
    // Once built, the prompt is only shown again on later calls.
    if (unLoginView) {
        unLoginView->hidden = false;
        return;
    }
    const double W = kit::Screen::main().bounds().width();
    unLoginView = kit::make<kit::View>(Rect(0, 100, W, 60));
    mainScroll->addSubview(unLoginView);

    auto head = makeImage(Rect(10, 0, 60, 60), "qv_head");
    makeRound(*head);
    unLoginView->addSubview(head);
    unLoginView->addSubview(makeImage(Rect(80, 11, 120, 37), "qv_mine_unlogin"));

    auto pill = kit::make<kit::View>(Rect(W - 100, 5, 90, 50));
    pill->cornerRadius = 25;
    pill->backgroundColor = Color::white().withAlpha(0.2);
    unLoginView->addSubview(pill);
    // The button sits 5 points inside the translucent 90 by 50 pill, so the pill shows as a rim
    // around it.
    auto login = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(5, 5, 80, 40));
    login->setTitle("登录");
    login->setTitleColor(Color::fromHex(0x666666));
    login->backgroundColor = Color::fromHex(0xf6c846);
    login->cornerRadius = 20;
    login->addTarget(self(), &MineVC::to_login, kit::ControlEvent::TouchUpInside);
    pill->addSubview(login);
}

std::shared_ptr<kit::Button> MineVC::balanceLine(double y, const std::string& caption,
                                                 std::shared_ptr<kit::Label>& captionLab,
                                                 std::shared_ptr<kit::Label>& numLab,
                                                 std::shared_ptr<kit::ImageView>& helpImg)
{
    const double W = kit::Screen::main().bounds().width();
    // Each balance line is 170 wide and ends 10 points from the right edge. Its caption runs from
    // 0 to 40, its figure from 40 to 135 and its help icon from 135 to 155. The out-parameters
    // hand the caption, figure and icon back so addLoginView can refill and move them later.
    auto line = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(W - 180, y, 170, 30));
    captionLab = makeLabel(Rect(0, 0, 40, 30), caption, 14, Color::white());
    captionLab->alpha = 0.6;
    line->addSubview(captionLab);
    numLab = makeLabel(Rect(40, 0, 95, 30), "", 16, Color::white());
    numLab->textAlignment = kit::TextAlignment::Right;
    numLab->adjustsFontSizeToFitWidth = true;
    line->addSubview(numLab);
    helpImg = makeImage(Rect(135, 5, 20, 20), "qv_mine_help");
    line->addSubview(helpImg);
    return line;
}

void MineVC::setAvatar()
{
    // The stored picture is read like one from outside: a file of bounded
    // size that must decode; anything else is set aside.
    const std::string path = avatarPath();
    const auto file = kit::LocalFiles::readFile(path, kit::Limits::maxAnswerBytes());
    std::shared_ptr<const kit::Image> avatar;
    // Only a file that was read is decoded; any other outcome of the read shows the default
    // picture.
    if (file.outcome == kit::LocalFiles::Outcome::Read)
        avatar = kit::Image::fromFile(path, 1);
    if (avatar)
        headImg->setImage(avatar);
    else
        headImg->setImageNamed("qv_head_color");
    // A file that could not be read properly, or was read but did not decode, is set aside with
    // the reason.
    if (file.outcome == kit::LocalFiles::Outcome::Broken)
        kit::LocalFiles::setAside(path, file.why);
    else if (file.outcome == kit::LocalFiles::Outcome::Read && !avatar)
        kit::LocalFiles::setAside(path, "is not a picture that can be shown");
}

void MineVC::addLoginView()
{
    // With nobody signed in this does nothing, so a refresh that answers after sign-out leaves the
    // signed-out area as it is.
    auto user = TempData::getuserdata();
    if (!user)
        return;
    // A missing username, gold or points value becomes empty text.
    const std::string phone = ToolClass::getjiamiphonenum(user->username.value_or(""));
    const std::string gold = user->gold.value_or("");
    const std::string points = user->intergral.value_or("");

    // The first call builds and fills the area. The figures keep the frames balanceLine gave them
    // until a later call measures and moves them.
    if (!loginView) {
        if (unLoginView)
            unLoginView->hidden = true;
        const double W = kit::Screen::main().bounds().width();
        loginView = kit::make<kit::View>(Rect(0, 90, W, 80));
        mainScroll->addSubview(loginView);

        headImg = kit::make<kit::ImageView>(Rect(20, 0, 60, 60));
        makeRound(*headImg);
        // setAvatar writes into headImg, so it must follow headImg's creation.
        setAvatar();
        loginView->addSubview(headImg);

        accLab = makeLabel(Rect(0, 60, 100, 20), phone, 15, Color::white());
        accLab->textAlignment = kit::TextAlignment::Center;
        loginView->addSubview(accLab);

        auto me = self();
        jbBtn = balanceLine(10, "金币:", jbLab, jbNumLab, jbImg);
        jbNumLab->setText(gold);
        jbBtn->addTarget(me, &MineVC::jb_des, kit::ControlEvent::TouchUpInside);
        loginView->addSubview(jbBtn);
        jfBtn = balanceLine(40, "积分:", jfLab, jfNumLab, jfImg);
        jfNumLab->setText(points);
        jfBtn->addTarget(me, &MineVC::jf_des, kit::ControlEvent::TouchUpInside);
        loginView->addSubview(jfBtn);
        return;
    }

    // Later calls refill every part, the avatar included, since a new pick may have changed the
    // file on disk.
    setAvatar();
    accLab->setText(phone);
    jbNumLab->setText(gold);
    jfNumLab->setText(points);
    loginView->hidden = false;
    if (unLoginView)
        unLoginView->hidden = true;

    // Each figure ends at the help icon; both captions stand left of the
    // wider one.
    const double wg = figureWidth(gold), wp = figureWidth(points);
    // With the help icon at 135, a figure 40 wide starts at 95 and one 60 wide starts at 75. The
    // wider figure's 75 puts both captions at 35, so they line up in one column.
    jbNumLab->setFrame(Rect(170 - 35 - wg, 0, wg, 30));
    jfNumLab->setFrame(Rect(170 - 35 - wp, 0, wp, 30));
    const double left = (wg > wp ? jbNumLab : jfNumLab)->frame().x();
    jbLab->setFrame(Rect(left - 40, 0, 40, 30));
    jfLab->setFrame(Rect(left - 40, 0, 40, 30));
}

void MineVC::getUserInfo()
{
    if (!TempData::getuserdata())
        return;
    std::weak_ptr<MineVC> weak = self();
    // The callback holds the screen weakly, so a screen that is gone when the answer comes is left
    // alone.
    UserHelper::getUserInfo([weak] {
        if (auto vc = weak.lock())
            vc->addLoginView();
    });
}

// ---- explanation popups -----------------------------------------------------------------

void MineVC::showDescription(const kit::View& line, double boxHeight, const std::string& text)
{
    const Rect screen = kit::Screen::main().bounds();
    // The popup's pointer stands right under its line.
    const double top = line.convertRectTo(line.bounds(), view().get()).maxY();
    // The mask covers the whole screen and is added before the popup, so the popup lies above it;
    // a tap on the mask calls maskClick.
    mask = kit::make<kit::View>(Rect(0, 0, screen.width(), screen.height()));
    mask->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(
        [weak = std::weak_ptr<MineVC>(self())](kit::GestureRecognizer&) {
            if (auto vc = weak.lock())
                vc->maskClick();
        }));
    view()->addSubview(mask);

    // The popup is 200 wide and stands 20 points from the right edge. Its triangle sits at x 175
    // above the box, which starts 12 points lower and is 80 high for gold and 70 for points.
    desView = kit::make<kit::View>(Rect(screen.width() - 220, top, 200, 95));
    desView->addSubview(makeImage(Rect(175, 0, 16, 16), "qv_mine_trangle"));
    auto box = kit::make<kit::View>(Rect(0, 12, 200, boxHeight));
    box->backgroundColor = Color::white();
    box->cornerRadius = 5;
    desView->addSubview(box);
    auto label = makeLabel(Rect(10, 10, 180, 60), text, 13, Color::fromHex(0x666666));
    label->numberOfLines = 0;
    box->addSubview(label);
    view()->addSubview(desView);
}

void MineVC::jb_des() { showDescription(*jbBtn, 80, kGoldText); }

void MineVC::jf_des() { showDescription(*jfBtn, 70, kPointsText); }

void MineVC::maskClick()
{
    // Both views are removed and released, so a second call, or a call with no popup shown, does
    // nothing.
    if (mask)
        mask->removeFromSuperview();
    if (desView)
        desView->removeFromSuperview();
    mask.reset();
    desView.reset();
}

// ---- controls ----------------------------------------------------------------------------

void MineVC::push(const std::shared_ptr<kit::ViewController>& vc)
{
    // Pushed screens hide the tab bar.
    vc->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->push(vc, true);
}

void MineVC::to_login() { UserHelper::presentLogin(self()); }

void MineVC::to_myGame()
{
    // Switches the tab bar to index 2 instead of pushing a screen.
    if (auto tabs = tabBarController())
        tabs->setSelectedIndex(2);
}

void MineVC::to_order()
{
    // When nobody is signed in, the row asks for sign-in instead; the invite and gift rows do the
    // same.
    if (TempData::getuserdata())
        push(std::make_shared<OrderVC>());
    else
        to_login();
}

void MineVC::to_invite()
{
    if (TempData::getuserdata())
        push(std::make_shared<InviteFriendVC>());
    else
        to_login();
}

void MineVC::to_myGift()
{
    if (TempData::getuserdata())
        push(std::make_shared<MyGiftVC>());
    else
        to_login();
}

void MineVC::to_way() { push(std::make_shared<WayVC>()); }

void MineVC::to_link() { push(std::make_shared<ServiceVC>()); }

void MineVC::to_update() { ToolClass::showMessage("已是最新版本！"); }

// The avatar file is written by imagePickerController and read by setAvatar.
std::string MineVC::avatarPath() { return (std::filesystem::path(kit::Paths::caches()) / "imageData").string(); }

float MineVC::checkTmpSize()
{
    // Bytes divided by 1024 twice give megabytes: 3,145,728 bytes gives 3.0.
    return static_cast<float>(static_cast<double>(kit::ImageLoader::shared().cacheSize()) / 1024 / 1024);
}

std::string MineVC::cleanMessage(float megabytes)
{
    char text[64];
    // One megabyte or more is shown in megabytes with two decimals, anything less in kilobytes:
    // 2.5 gives "(2.50M)" and 0.5 gives "(512.00K)".
    if (megabytes >= 1.0f)
        std::snprintf(text, sizeof text, "清理缓存(%.2fM)", static_cast<double>(megabytes));
    else
        std::snprintf(text, sizeof text, "清理缓存(%.2fK)", static_cast<double>(megabytes * 1024.0f));
    return text;
}

void MineVC::to_clean()
{
    // What is left once the clearing has finished.
    kit::ImageLoader::shared().clearDisk();
    ToolClass::showMessage(cleanMessage(checkTmpSize()));
}

void MineVC::to_exit()
{
    // The user signed in at the tap is the one signed out, whatever happens
    // while the question is up.
    auto user = TempData::getuserdata();
    std::weak_ptr<MineVC> weak = self();
    auto alert = kit::AlertController::create("提示", "确认退出吗？", kit::AlertController::Style::Alert);
    alert->addAction(kit::AlertAction::create("取消", kit::AlertAction::Style::Cancel));
    alert->addAction(kit::AlertAction::create("确认", kit::AlertAction::Style::Default, [weak, user](kit::AlertAction&) {
        auto& defaults = kit::UserDefaults::standard();
        // On confirmation the "is_special" default is reset to "0" and saved, the database logout
        // runs for the user's name when one is known, and the current user is cleared before
        // sign-in is offered.
        defaults.setString("is_special", "0");
        defaults.synchronize();
        if (user && user->username) {
            DBHelper db;
            db.logout(user->username);
            db.close();
        }
        TempData::setuserdata(nullptr);
        // Sign-in is offered only if the screen still exists; the sign-out itself happens either
        // way.
        if (auto vc = weak.lock())
            vc->to_login();
    }));
    // Cancel has no handler, so it only closes the question.
    present(alert, true);
}

// ---- avatar ------------------------------------------------------------------------------

void MineVC::chooseImage()
{
    std::weak_ptr<MineVC> weak = self();
    // pick makes one action handler per source. Each handler holds the screen weakly and, if the
    // screen still exists, presents an editable picker with the screen as its delegate.
    auto pick = [weak](kit::ImagePickerController::SourceType source) {
        return [weak, source](kit::AlertAction&) {
            auto vc = weak.lock();
            if (!vc)
                return;
            auto picker = std::make_shared<kit::ImagePickerController>();
            picker->sourceType = source;
            picker->allowsEditing = true;
            picker->setDelegate(std::static_pointer_cast<kit::ImagePickerControllerDelegate>(vc));
            vc->present(picker, true);
        };
    };
    // The sheet has no title or message, only the three choices.
    auto sheet = kit::AlertController::create(std::nullopt, std::nullopt, kit::AlertController::Style::ActionSheet);
    sheet->addAction(kit::AlertAction::create("取消", kit::AlertAction::Style::Cancel));
    sheet->addAction(kit::AlertAction::create("拍照", kit::AlertAction::Style::Default,
                                              pick(kit::ImagePickerController::SourceType::Camera)));
    sheet->addAction(kit::AlertAction::create("相册", kit::AlertAction::Style::Default,
                                              pick(kit::ImagePickerController::SourceType::SavedPhotosAlbum)));
    present(sheet, true);
}

void MineVC::imagePickerController(kit::ImagePickerController& picker, const kit::PickedMedia& info)
{
    // The picture as taken, not the cropped one.
    if (const auto& image = info.originalImage) {
        if (headImg)
            headImg->setImage(image);
        // PNG is tried first and JPEG only when PNG cannot be made; the bytes go to avatarPath,
        // where the next setAvatar reads them.
        auto bytes = kit::ImageRepresentation::png(*image);
        if (!bytes)
            bytes = kit::ImageRepresentation::jpeg(*image);
        // A failed encoding or write is only logged; the new picture still shows in headImg for
        // now.
        if (!bytes || !kit::LocalFiles::writeFile(avatarPath(), *bytes))
            kit::Log::line("avatar: could not be stored");
    }
    // The picker is dismissed whether or not a picture came back.
    picker.dismiss(true);
}
