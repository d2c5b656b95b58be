#include "usercentre/InviteFriendVC.h"

#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"

namespace {

const kit::Color kBlueLine = kit::Color::fromHex(0x2ec6fb);

std::shared_ptr<kit::Label> centred(const kit::Rect& frame, const std::string& text, double size, uint32_t colour)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = kit::Color::fromHex(colour);
    label->textAlignment = kit::TextAlignment::Center;
    return label;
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

    // The two totals side by side under a blue rule, split by a blue line.
    const double ruleY = 35 + 60 + 5;
    auto rule = std::make_shared<kit::View>(kit::Rect(20, ruleY, W - 40, 1));
    rule->backgroundColor = kBlueLine;
    content->addSubview(rule);
    const double columnsTop = ruleY + 1 + 10;
    auto divider = std::make_shared<kit::View>(kit::Rect(W / 2, columnsTop, 1, 60));
    divider->backgroundColor = kBlueLine;
    content->addSubview(divider);

    content->addSubview(centred(kit::Rect(0, columnsTop, W / 2, 30), "累计收入(金币)", 18, 0x666666));
    hdnumLabel = centred(kit::Rect(0, columnsTop + 30, W / 2, 30), "0.00", 20, 0xff5151);
    content->addSubview(hdnumLabel);
    content->addSubview(centred(kit::Rect(W / 2, columnsTop, W / 2, 30), "我的好友(人数)", 18, 0x666666));
    rsnumLabel = centred(kit::Rect(W / 2, columnsTop + 30, W / 2, 30), "0", 20, 0xff5151);
    content->addSubview(rsnumLabel);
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
