#include "usercentre/InviteFriendVC.h"

#include "kit/clients/QQClient.h"
#include "kit/clients/WeChatClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"
#include "usercentre/AwardVC.h"

namespace {

const kit::Color kBlueLine = kit::Color::fromHex(0x2ec6fb);
constexpr double kPanelHeight = 370;
constexpr double kSheetHeight = 100;

std::shared_ptr<kit::Label> centred(const kit::Rect& frame, const std::string& text, double size, uint32_t colour)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = ToolClass::colorWithHex(colour);
    label->textAlignment = kit::TextAlignment::Center;
    return label;
}

std::string text(const nlohmann::json& info, const char* key) { return JsonRead::text(info, key).value_or(""); }

// The share thumbnail is fetched by the address the service gave, only
// over http(s), within a time-out and a size.
bool webAddress(const std::string& address)
{
    const std::string scheme = kit::URL::parse(address).scheme;
    return scheme == "http" || scheme == "https" || scheme == "HTTP" || scheme == "HTTPS";
}

}  // namespace

void InviteFriendVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    view()->backgroundColor = kit::Color::white();
    initSubview();
}

void InviteFriendVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (TempData::getuserdata())
        addData();
}

void InviteFriendVC::initSubview()
{
    auto self = std::static_pointer_cast<InviteFriendVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    qqAuth = kit::Settings::get("qq_app_id");
    kit::QQClient::shared().registerApp(qqAuth);

    mainScroll = std::make_shared<kit::ScrollView>(kit::Rect(0, -20, W, H + 20));
    mainScroll->setContentSize(kit::Size(0, 600));
    view()->addSubview(mainScroll);

    auto header = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, W * 569 / 720));
    header->setImageNamed("qv_home_invite.png");
    header->userInteractionEnabled = true;
    mainScroll->addSubview(header);

    auto backBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(15, 26, 30, 30));
    backBtn->setBackgroundImage(kit::Image::named("qv_game_back"));
    backBtn->addTarget(self, &InviteFriendVC::back, kit::ControlEvent::TouchUpInside);
    mainScroll->addSubview(backBtn);

    const double top = header->frame().maxY();
    auto content = std::make_shared<kit::View>(kit::Rect(0, top, W, H - header->frame().height() + 20));
    mainScroll->addSubview(content);

    auto titleImg = std::make_shared<kit::ImageView>(kit::Rect(20, 0, 100, 22.8));
    titleImg->setImageNamed("qv_home_jlgz");
    content->addSubview(titleImg);
    auto rate = std::make_shared<kit::Label>(kit::Rect(W - 110, 0, 100, 22.8));
    rate->setText("1金币=1元RMB");
    rate->font = kit::Font::system(13);
    rate->textColor = ToolClass::colorWithHex(0xff5151);
    content->addSubview(rate);

    auto rule = std::make_shared<kit::Label>(kit::Rect(20, 35, W - 40, 60));
    rule->numberOfLines = 0;
    rule->font = kit::Font::system(14);
    rule->textColor = ToolClass::colorWithHex(0x666666);
    kit::AttributedString ruleText(
        "    您邀请的好友在Vexo手游充值，您将获得续充支付金额5%的金币奖励，单个好友奖励100金币封顶，邀请人数不限。");
    ruleText.lineSpacing = 3;
    for (const char* red : {"5%", "100金币"})
        if (auto at = ruleText.find(red))
            ruleText.addColor(*at, kit::utf8Length(red), ToolClass::colorWithHex(0xff5151));
    rule->setAttributedText(ruleText);
    content->addSubview(rule);

    // The two totals side by side under a blue rule, split by a blue line.
    auto line = std::make_shared<kit::View>(kit::Rect(20, rule->frame().maxY() + 5, W - 40, 1));
    line->backgroundColor = kBlueLine;
    content->addSubview(line);
    const double columnsTop = line->frame().maxY() + 10;
    auto divider = std::make_shared<kit::View>(kit::Rect(W / 2, columnsTop, 1, 60));
    divider->backgroundColor = kBlueLine;
    content->addSubview(divider);

    content->addSubview(centred(kit::Rect(0, columnsTop, W / 2, 30), "累计收入(金币)", 18, 0x666666));
    hdnumLabel = centred(kit::Rect(0, columnsTop + 30, W / 2, 30), "0.00", 20, 0xff5151);
    content->addSubview(hdnumLabel);
    content->addSubview(centred(kit::Rect(W / 2, columnsTop, W / 2, 30), "我的好友(人数)", 18, 0x666666));
    rsnumLabel = centred(kit::Rect(W / 2, columnsTop + 30, W / 2, 30), "0", 20, 0xff5151);
    content->addSubview(rsnumLabel);

    inviteBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom,
                                              kit::Rect(30, rsnumLabel->frame().maxY() + 20, W - 60, 40));
    inviteBtn->setTitle("立即邀请");
    inviteBtn->setTitleColor(kit::Color::white());
    inviteBtn->titleLabel()->font = kit::Font::system(15);
    inviteBtn->backgroundColor = ToolClass::colorWithHex(0x77a7ff);
    inviteBtn->cornerRadius = 5;
    inviteBtn->addTarget(self, &InviteFriendVC::invite, kit::ControlEvent::TouchUpInside);
    content->addSubview(inviteBtn);

    awardBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom,
                                             kit::Rect(30, inviteBtn->frame().maxY() + 10, W - 60, 40));
    awardBtn->setTitle("查看奖励");
    awardBtn->setTitleColor(ToolClass::colorWithHex(0x77a7ff));
    awardBtn->titleLabel()->font = kit::Font::system(15);
    awardBtn->borderWidth = 1;
    awardBtn->borderColor = ToolClass::colorWithHex(0x77a7ff);
    awardBtn->cornerRadius = 5;
    awardBtn->addTarget(self, &InviteFriendVC::myAward, kit::ControlEvent::TouchUpInside);
    // On the 640 × 960 display the content area ends above it: it sits in
    // the scroll view below the content.
    if (kit::Screen::main().currentModeSize() == kit::Size(640, 960)) {
        awardBtn->setFrame(kit::Rect(30, 500, W - 60, 40));
        mainScroll->addSubview(awardBtn);
    } else {
        content->addSubview(awardBtn);
    }
}

void InviteFriendVC::addData()
{
    const auto user = TempData::getuserdata();
    if (!user)
        return;
    std::weak_ptr<InviteFriendVC> weak = std::static_pointer_cast<InviteFriendVC>(shared_from_this());
    ServerController::getInviteRecord(
        user->username, user->token, 0,
        [weak](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto state = JsonRead::text(answer, "state");
            const auto data = answer.is_object() ? answer.value("data", nlohmann::json()) : nlohmann::json();
            if (state == "ok" && !data.is_null()) {
                self->hdnumLabel->setText(JsonRead::text(data, "sum").value_or("0.00"));
                self->rsnumLabel->setText(JsonRead::text(data, "count").value_or("0"));
            } else if (state == "ok" || state == "err") {
                self->hdnumLabel->setText("0.00");
                self->rsnumLabel->setText("0");
            }
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void InviteFriendVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}

void InviteFriendVC::presentLogin()
{
    present(std::make_shared<BaseNavVC>(std::make_shared<LoginVC>()), true);
}

kit::ViewPtr InviteFriendVC::dimLayer(void (InviteFriendVC::*action)())
{
    const kit::Rect screen = kit::Screen::main().bounds();
    auto layer = std::make_shared<kit::View>(kit::Rect(0, 0, screen.width(), screen.height()));
    layer->backgroundColor = kit::Color::fromHex(0x000000, 0.4);
    layer->userInteractionEnabled = true;
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget(std::static_pointer_cast<InviteFriendVC>(shared_from_this()), action);
    layer->addGestureRecognizer(tap);
    view()->addSubview(layer);
    return layer;
}

void InviteFriendVC::invite()
{
    const auto user = TempData::getuserdata();
    if (!user) {
        presentLogin();
        return;
    }
    if (inviting_.busy())
        return;
    std::weak_ptr<InviteFriendVC> weak = std::static_pointer_cast<InviteFriendVC>(shared_from_this());
    auto hold = inviting_.take();
    ServerController::getInviteRecord(
        user->username, user->token, 0,
        [weak, hold](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto msg = JsonRead::text(answer, "msg");
            if (JsonRead::text(answer, "state") != "ok") {
                self->presentLogin();
                if (msg)
                    ToolClass::showMessage(*msg);
                return;
            }
            const nlohmann::json data = answer.value("data", nlohmann::json());
            const nlohmann::json info =
                data.is_object() ? data.value("invite_info", nlohmann::json()) : nlohmann::json();
            if (!info.is_object()) {
                kit::Log::line("invite_data: no share texts in an ok answer");
                if (msg && !msg->empty())
                    ToolClass::showMessage(*msg);
                return;
            }
            self->copy_title = text(info, "copy_title");
            self->copy_description = text(info, "copy_description");
            self->share_icon = text(info, "icon");
            self->share_url = text(info, "url");
            self->wx_title = text(info, "wx_title");
            self->wx_description = text(info, "wx_description");
            self->wx_group = text(info, "wx_group");
            self->qq_title = text(info, "qq_title");
            self->qq_description = text(info, "qq_description");
            self->qqzone_title = text(info, "qqzone_title");
            self->qqzone_description = text(info, "qqzone_description");

            const kit::Rect screen = kit::Screen::main().bounds();
            self->mask = self->dimLayer(&InviteFriendVC::hideMask);
            auto panel = YQView::create(kit::Rect(0, screen.height(), screen.width(), kPanelHeight), self->share_url);
            panel->userInteractionEnabled = true;
            panel->setDelegete(std::static_pointer_cast<YQViewDelegate>(self));
            self->yqView = panel;
            self->slideUp(panel, kPanelHeight);
        },
        [hold](const std::string& error) { kit::Log::line("error " + error); });
}


void InviteFriendVC::slideUp(const kit::ViewPtr& sheet, double height)
{
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    sheet->setFrame(kit::Rect(0, H, W, height));
    view()->addSubview(sheet);
    kit::View::animate(0.25, [sheet, W, H, height] { sheet->setFrame(kit::Rect(0, H - height, W, height)); });
}

template <class Sheet>
void InviteFriendVC::slideAway(std::shared_ptr<Sheet> InviteFriendVC::*sheetSlot, kit::ViewPtr InviteFriendVC::*layerSlot,
                               double height)
{
    const std::shared_ptr<Sheet> sheet = this->*sheetSlot;
    const kit::ViewPtr layer = this->*layerSlot;
    if (!sheet && !layer)
        return;
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    std::weak_ptr<InviteFriendVC> weak = std::static_pointer_cast<InviteFriendVC>(shared_from_this());
    kit::View::animate(
        0.25,
        [sheet, W, H, height] {
            if (sheet)
                sheet->setFrame(kit::Rect(0, H, W, height));
        },
        [weak, sheet, layer, sheetSlot, layerSlot](bool) {
            if (layer)
                layer->removeFromSuperview();
            if (sheet)
                sheet->removeFromSuperview();
            auto self = weak.lock();
            if (self && (*self).*sheetSlot == sheet)
                ((*self).*sheetSlot).reset();
            if (self && (*self).*layerSlot == layer)
                ((*self).*layerSlot).reset();
        });
}

void InviteFriendVC::hideMask() { slideAway(&InviteFriendVC::yqView, &InviteFriendVC::mask, kPanelHeight); }

void InviteFriendVC::myAward()
{
    if (!TempData::getuserdata()) {
        presentLogin();
        return;
    }
    if (auto nav = navigationController())
        nav->push(std::make_shared<AwardVC>(), true);
}

// ---- sharing -------------------------------------------------------------------

void InviteFriendVC::shareClick(long tag)
{
    switch (tag) {
    case YQView::kMoments:
    case YQView::kWeChatFriend: {
        auto& wechat = kit::WeChatClient::shared();
        if (!wechat.isInstalled() || !wechat.isApiSupported()) {
            ToolClass::showMessage("请先安装微信！");
            return;
        }
        tag == YQView::kMoments ? shareToFriend() : shareToWeixinFriend();
        return;
    }
    case YQView::kQQFriend:
        shareToQQFriend();
        return;
    case YQView::kQZone:
        shareToQQZone();
        return;
    case YQView::kCopyLink:
        kit::Pasteboard::general().setString(copy_title + copy_description + share_url);
        ToolClass::showMessage("链接已复制到剪切板");
        return;
    default:
        return;
    }
}

void InviteFriendVC::shareToWeixinFriend() { shareToWeChat(false); }
void InviteFriendVC::shareToFriend() { shareToWeChat(true); }
void InviteFriendVC::shareToQQFriend() { shareToQQ(false); }
void InviteFriendVC::shareToQQZone() { shareToQQ(true); }

void InviteFriendVC::shareToWeChat(bool moments)
{
    kit::WeChatWebPageMessage message;
    message.webpageUrl = share_url;
    message.title = moments ? wx_group : wx_title;
    if (!moments)
        message.description = wx_description;
    const auto scene = moments ? kit::WeChatScene::Timeline : kit::WeChatScene::Session;
    if (!webAddress(share_icon)) {
        kit::WeChatClient::shared().sendReq(message, scene);
        return;
    }
    // The thumbnail is fetched anew for every share, without blocking the
    // screen; the message goes with it, or without it when it cannot be had.
    const double timeout = kit::leadingDouble(kit::Settings::get("share_icon_timeout", "10"));
    const auto maxBytes = static_cast<std::size_t>(kit::leadingInt(kit::Settings::get("share_icon_max_bytes", "524288")));
    kit::HttpClient::shared().get(
        share_icon, timeout > 0 ? timeout : 10, maxBytes > 0 ? maxBytes : 524288,
        [message, scene](const kit::HttpResult& result) mutable {
            if (result.answered() && result.status == 200 && kit::Image::fromData(result.body))
                message.thumbData.assign(result.body.begin(), result.body.end());
            else
                kit::Log::line("share thumbnail not used: " +
                               (result.answered() ? "status " + std::to_string(result.status) : result.error));
            kit::WeChatClient::shared().sendReq(message, scene);
        });
}

void InviteFriendVC::shareToQQ(bool qzone)
{
    kit::QQNewsMessage news;
    news.url = share_url;
    news.title = qzone ? qqzone_title : qq_title;
    news.description = qzone ? qqzone_description : qq_description;
    news.previewImageUrl = share_icon;
    handleSendResult(kit::QQClient::shared().sendNews(news, qzone ? kit::QQScene::QZone : kit::QQScene::Contact));
}

void InviteFriendVC::handleSendResult(int code)
{
    const char* message = nullptr;
    switch (code) {
    case kit::QQClient::kFailed:
        message = "发送失败";
        break;
    case kit::QQClient::kNotInstalled:
        message = "未安装手Q";
        break;
    case kit::QQClient::kApiUnsupported:
        message = "API接口不支持";
        break;
    case kit::QQClient::kMessageTypeInvalid:
    case kit::QQClient::kMessageContentNull:
    case kit::QQClient::kMessageContentInvalid:
        message = "发送参数错误";
        break;
    case kit::QQClient::kAppNotRegistered:
        message = "App未注册";
        break;
    default:
        return;  // sent, or a code without a message
    }
    ToolClass::showAlert("Error", message, "取消");
}

// ---- saving the QR card ------------------------------------------------------------

void InviteFriendVC::yqViewLongPress(const kit::ImagePtr& image)
{
    const double W = kit::Screen::main().bounds().width();
    auto self = std::static_pointer_cast<InviteFriendVC>(shared_from_this());
    ewmImg = image;
    mask1 = dimLayer(&InviteFriendVC::hideMask1);

    auto sheet = std::make_shared<kit::View>(kit::Rect(0, 0, W, kSheetHeight));
    sheet->backgroundColor = kit::Color::white();
    auto save = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, W, 50));
    save->setTitle("保存");
    save->setTitleColor(kit::Color::black());
    save->addTarget(self, &InviteFriendVC::saveImageToAlbum, kit::ControlEvent::TouchUpInside);
    sheet->addSubview(save);
    auto line = std::make_shared<kit::View>(kit::Rect(0, 49.5, W, 0.5));
    line->backgroundColor = ToolClass::colorWithHex(0xe8e8e8);
    sheet->addSubview(line);
    auto cancel = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 50, W, 50));
    cancel->setTitle("取消");
    cancel->setTitleColor(kit::Color::black());
    cancel->addTarget(self, &InviteFriendVC::hideMask1, kit::ControlEvent::TouchUpInside);
    sheet->addSubview(cancel);
    chooseView = sheet;
    slideUp(sheet, kSheetHeight);
}

void InviteFriendVC::hideMask1() { slideAway(&InviteFriendVC::chooseView, &InviteFriendVC::mask1, kSheetHeight); }

void InviteFriendVC::saveImageToAlbum()
{
    std::weak_ptr<InviteFriendVC> weak = std::static_pointer_cast<InviteFriendVC>(shared_from_this());
    kit::PhotoAlbum::saveImage(ewmImg, [weak](const std::optional<std::string>& error) {
        if (auto self = weak.lock())
            self->imageSavedToPhotosAlbum(error);
        else
            ToolClass::showMessage(error ? *error : "成功保存到相册");
    });
}

void InviteFriendVC::imageSavedToPhotosAlbum(const std::optional<std::string>& error)
{
    hideMask1();
    kit::Log::line(ewmImg ? "QR card saved: " + std::to_string(ewmImg->pixelWidth()) + " px" : "no QR card to save");
    ToolClass::showMessage(error ? *error : "成功保存到相册");
}
