#include "recharge/PayView.h"

#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ShapeView.h"
#include "service/DBHelper.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/UserModel.h"

using kit::Color;
using kit::Rect;

namespace {

const Color kRule = Color::fromHex(0xe8e8e8);
const Color kChosenBack = Color::fromHex(0xfff8e7);
const Color kChosenBorder = Color::fromHex(0xffb618);

// The text under `key` of the summary; "" when it is missing or no text.
std::string summaryText(const nlohmann::json& dic, const char* key)
{
    return JsonRead::text(dic, key).value_or("");
}

std::shared_ptr<kit::Label> label(const Rect& frame, double size, const Color& color, const std::string& text)
{
    auto l = kit::make<kit::Label>(frame);
    l->font = kit::Font::system(size);
    l->textColor = color;
    l->setText(text);
    return l;
}

}  // namespace

std::shared_ptr<PayView> PayView::create(const Rect& frame, const nlohmann::json& dic)
{
    auto view = std::make_shared<PayView>(Token{}, frame, dic);
    view->initSubview(dic);
    view->getUserInfo();
    return view;
}

PayView::PayView(Token, const Rect& frame, const nlohmann::json&)
    : kit::View(frame), busy_(std::make_shared<int>(0))
{
    backgroundColor = Color::clear();
}

PayView::~PayView() = default;

void PayView::initSubview(const nlohmann::json& dic)
{
    auto self = std::static_pointer_cast<PayView>(shared_from_this());
    const double w = bounds().width();

    auto closeBtn = kit::make<kit::Button>(Rect(w - 40, 0, 20, 20));
    closeBtn->setBackgroundImage(kit::Image::named("qv_close"));
    closeBtn->addTarget(self, &PayView::close, kit::ControlEvent::TouchUpInside);
    addSubview(closeBtn);

    auto hanger = kit::make<kit::View>(Rect(w - 30, 20, 0.5, 10));
    hanger->backgroundColor = kRule;
    addSubview(hanger);

    backView_ = kit::make<kit::View>(Rect(0, 30, w, 340));
    backView_->backgroundColor = Color::white();
    backView_->cornerRadius = 10;
    backView_->setClipsToBounds(true);
    addSubview(backView_);

    auto title = label(Rect(0, 0, w, 40), 18, Color::fromHex(0x666666), "确认订单");
    title->textAlignment = kit::TextAlignment::Center;
    backView_->addSubview(title);

    infoView_ = kit::make<kit::View>(Rect(10, 40, w - 20, 170));
    infoView_->backgroundColor = Color::fromHex(0xeeeeee);
    backView_->addSubview(infoView_);

    struct Row {
        const char* caption;
        std::string value;
        std::uint32_t color;
    };
    const Row rows[] = {
        {"游戏名称:", summaryText(dic, "gamename"), 0x1b1b1b},
        {"游戏提供:", summaryText(dic, "plat"), 0x77a7ff},
        {"游戏账号:", summaryText(dic, "account"), 0x666666},
        {"购买数量:", summaryText(dic, "num"), 0x666666},
        {"实付金额:", summaryText(dic, "money") + "元", 0xff5151},
    };
    double y = 10;
    double dashWidth = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        infoView_->addSubview(label(Rect(10, y, 60, 30), 12, Color::fromHex(0x999999), rows[i].caption));
        infoView_->addSubview(label(Rect(70, y, w - 70, 30), 12, Color::fromHex(rows[i].color), rows[i].value));
        if (i + 1 < std::size(rows)) {
            auto rule = kit::make<kit::View>(Rect(10, y + 30, w - 40, 1));
            if (i == 0)
                dashWidth = rule->bounds().width();
            drawDashLine(rule, {0, 0}, {dashWidth, 0});
            infoView_->addSubview(rule);
        }
        y += 31;
    }
}

void PayView::drawDashLine(const kit::ViewPtr& view, kit::Point start, kit::Point end)
{
    if (!view)
        return;
    const Rect b = view->bounds();
    // A layer with the view's bounds whose centre stands on the view's
    // bottom edge: its own top edge runs through the middle of the view.
    auto layer = kit::make<kit::ShapeView>(Rect(0, b.height() / 2, b.width(), b.height()));
    layer->fillColor = std::nullopt;
    layer->strokeColor = kRule;
    layer->lineWidth = 1;
    layer->lineJoin = kit::LineJoin::Round;
    layer->lineDashPattern = {3, 1};
    layer->path = kit::Path().moveTo(start).lineTo(end);
    view->addSubview(layer);
}

void PayView::getUserInfo()
{
    auto current = TempData::getuserdata();
    if (!current)
        return;
    // The stored user's name and credentials.
    auto record = std::make_shared<UserModel>();
    {
        DBHelper db;
        auto rows = db.getUser();
        if (!rows.empty()) {
            record->username = rows.front().stringForColumn("username");
            record->auth = rows.front().stringForColumn("auth");
            record->token = rows.front().stringForColumn("token");
        }
        db.close();
    }
    const std::optional<std::string> phone = current->username;
    std::weak_ptr<PayView> weak = std::static_pointer_cast<PayView>(shared_from_this());
    ServerController::getUserInfo(
        record->username, record->token,
        [weak, record, phone](const nlohmann::json& answer) {
            if (!answer.is_object() || JsonRead::text(answer, "state") != "ok")
                return;
            auto data = answer.find("data");
            if (data == answer.end() || !data->is_object()) {
                kit::Log::line("user info answer without data; the sheet offers no channel");
                return;
            }
            // The answer is for whoever was signed in when the sheet opened;
            // it must not bring back a user who has signed out since, nor
            // overwrite someone who signed in meanwhile.
            auto now = TempData::getuserdata();
            if (!now || now->username != phone) {
                kit::Log::line("user info answer for a user who is no longer signed in; dropped");
                return;
            }
            auto user = std::make_shared<UserModel>(*record);
            user->intergral = JsonRead::text(*data, "intergral");
            user->gold = JsonRead::text(*data, "gold");
            user->tgid = JsonRead::integer(*data, "tgid").value_or(0);
            user->uid = JsonRead::integer(*data, "uid").value_or(0);
            user->autologin = 1;
            DBHelper db;
            db.changeUserInfo(phone, *user);
            TempData::setuserdata(user);
            db.close();
            if (auto self = weak.lock())
                self->addPayType();
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void PayView::addPayType()
{
    if (zfbBtn_)
        return;  // the row is there already
    auto self = std::static_pointer_cast<PayView>(shared_from_this());
    const double cw = backView_->bounds().width();
    const double bw = (cw - 40) / 3;

    backView_->addSubview(label(Rect(10, 215, 200, 20), 13, Color::fromHex(0x666666), "请选择支付方式"));

    auto channel = [&](double x, void (PayView::*action)()) {
        auto btn = kit::make<kit::Button>(Rect(x, 240, bw, 40));
        btn->backgroundColor = Color::white();
        btn->borderWidth = 1;
        btn->borderColor = kRule;
        btn->cornerRadius = 3;
        btn->setClipsToBounds(true);
        btn->addTarget(self, action, kit::ControlEvent::TouchUpInside);
        backView_->addSubview(btn);
        return btn;
    };

    zfbBtn_ = channel(10, &PayView::to_zfb);
    auto zfbImage = kit::make<kit::ImageView>(Rect((bw - 60) / 2, 10, 60, 20));
    zfbImage->setImageNamed("qv_pay_zfb");
    zfbBtn_->addSubview(zfbImage);

    wxBtn_ = channel(bw + 20, &PayView::to_wx);
    auto wxImage = kit::make<kit::ImageView>(Rect((bw - 60) / 2, 10, 60, 20));
    wxImage->setImageNamed("qv_pay_wx");
    wxBtn_->addSubview(wxImage);

    yeBtn_ = channel(2 * bw + 30, &PayView::to_ye);
    auto yeImage = kit::make<kit::ImageView>(Rect((bw - 70) / 2, 5, 70, 12));
    yeImage->setImageNamed("qv_pay_ye");
    yeBtn_->addSubview(yeImage);
    auto user = TempData::getuserdata();
    auto gold = label(Rect(5, 17, bw - 10, 20), 12, Color::fromHex(0xff5151),
                      (user && user->gold ? *user->gold : std::string()) + "个");
    gold->textAlignment = kit::TextAlignment::Center;
    gold->adjustsFontSizeToFitWidth = true;
    yeBtn_->addSubview(gold);

    payBtn_ = kit::make<kit::Button>(Rect(0, 300, bounds().width(), 40));
    payBtn_->setTitle("确认支付");
    payBtn_->setTitleColor(Color::white());
    payBtn_->titleLabel()->font = kit::Font::system(18);
    payBtn_->backgroundColor = Color::fromHex(0xff5151);
    payBtn_->addTarget(self, &PayView::pay, kit::ControlEvent::TouchUpInside);
    backView_->addSubview(payBtn_);
}

void PayView::to_zfb() { choose(kAlipay); }
void PayView::to_wx() { choose(kWeChat); }
void PayView::to_ye() { choose(kGold); }

void PayView::choose(int32_t type)
{
    if (isBusy())
        return;
    payType_ = type;
    const std::shared_ptr<kit::Button> buttons[] = {zfbBtn_, wxBtn_, yeBtn_};
    for (int32_t i = 0; i < 3; ++i) {
        auto& btn = buttons[i];
        if (!btn)
            continue;
        const bool chosen = i + 1 == type;
        btn->backgroundColor = chosen ? kChosenBack : Color::white();
        btn->borderColor = chosen ? kChosenBorder : kRule;
    }
}

void PayView::close()
{
    if (auto d = delegate())
        d->payViewClose();
}

void PayView::pay()
{
    if (isBusy())
        return;
    if (auto d = delegate())
        d->containPay(payType_);
}

std::shared_ptr<void> PayView::holdBusy()
{
    auto count = busy_;
    ++*count;
    return std::shared_ptr<void>(nullptr, [count](void*) { --*count; });
}

void PayView::setBusy(bool on)
{
    if (on == busySwitch_)
        return;
    busySwitch_ = on;
    *busy_ += on ? 1 : -1;
}

bool PayView::isBusy() const { return *busy_ > 0; }
