#include "shell/LoginVC.h"

#include <cstdio>
#include <functional>
#include <random>

#include "kit/clients/QQClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PageNear.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "service/DBHelper.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"
#include "shell/CodeView.h"
#include "shell/UserHelper.h"
#include "usercentre/ServiceClauseVC.h"

using kit::Color;
using kit::Rect;

namespace {

constexpr const char* kGetCodeTitle = "发送验证码";

// Runs its action when the last copy of the request's callbacks is
// released, i.e. once the exchange is over, whether an answer came or not
// (the transport calls no callback when the network fails).
struct RequestEnd {
    std::function<void()> action;
    ~RequestEnd()
    {
        if (action)
            action();
    }
};

// A random (version 4) UUID in its 36-character upper-case text form.
std::string newUUID()
{
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    std::uniform_int_distribution<unsigned> byte(0, 255);
    unsigned char b[16];
    for (auto& x : b)
        x = static_cast<unsigned char>(byte(gen));
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// The answer for the log, without the credential and the token.
std::string forLog(const nlohmann::json& answer)
{
    nlohmann::json copy = answer;
    if (copy.is_object() && copy.contains("data") && copy["data"].is_object())
        for (const char* key : {"auth", "token"})
            if (copy["data"].contains(key))
                copy["data"][key] = "***";
    return kit::jsonText(copy);
}

std::shared_ptr<kit::Label> makeLabel(const Rect& frame, const std::string& text, double size, std::uint32_t color)
{
    auto label = kit::make<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = Color::fromHex(color);
    return label;
}

std::shared_ptr<kit::View> makeRule(const Rect& frame)
{
    auto rule = kit::make<kit::View>(frame);
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    return rule;
}

}  // namespace

LoginVC::LoginVC() = default;

LoginVC::~LoginVC()
{
    // The countdown belongs to this screen.
    if (timer_)
        timer_->invalidate();
}

std::shared_ptr<LoginVC> LoginVC::self()
{
    return std::static_pointer_cast<LoginVC>(shared_from_this());
}

void LoginVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    initSubView();
}

void LoginVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    // The terms are a page.
    kit::PageNear::tell();
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void LoginVC::initSubView()
{
    const double W = kit::Screen::main().bounds().size.width;
    const double H = kit::Screen::main().bounds().size.height;
    auto me = self();

    auto container = kit::make<kit::View>(Rect(0, 0, W, H));
    container->userInteractionEnabled = true;
    view()->addSubview(container);

    auto scroll = kit::make<kit::ScrollView>(Rect(0, -20, W, H + 20));
    container->addSubview(scroll);

    auto header = kit::make<kit::ImageView>(Rect(0, 0, W, W * 504 / 750));
    header->setImageNamed("qv_home_login_bg");
    scroll->addSubview(header);
    const double headerBottom = header->frame().maxY();

    auto cancel = kit::make<kit::Button>(Rect(W - 60, 30, 50, 20));
    cancel->setTitle("取消");
    cancel->titleLabel()->font = kit::Font::system(15);
    cancel->setTitleColor(Color::fromHex(0x666666));
    cancel->addTarget(me, &LoginVC::back, kit::ControlEvent::TouchUpInside);
    scroll->addSubview(cancel);

    auto panel = kit::make<kit::View>(Rect(0, headerBottom, W, 100));
    panel->backgroundColor = Color::white().withAlpha(0.6);
    scroll->addSubview(panel);
    panel->addSubview(makeRule(Rect(0, 0, W, 0.5)));
    panel->addSubview(makeRule(Rect(0, 50, W, 0.5)));
    panel->addSubview(makeRule(Rect(0, 99.5, W, 0.5)));

    auto phoneCaption = makeLabel(Rect(0, 15, 50, 20), "手机号", 13, 0x666666);
    phoneCaption->textAlignment = kit::TextAlignment::Center;
    panel->addSubview(phoneCaption);

    accTextField_ = kit::make<kit::TextField>(Rect(50, 10, 200, 30));
    accTextField_->font = kit::Font::system(13);
    accTextField_->textColor = Color::fromHex(0xFF5151);
    accTextField_->keyboardType = kit::KeyboardType::NumberPad;
    {
        DBHelper db;
        auto rows = db.getUser();
        db.close();
        std::optional<std::string> stored;
        if (!rows.empty())
            stored = rows.front().stringForColumn("username");
        if (stored)
            accTextField_->setText(*stored);
        else
            accTextField_->placeholder = "请输入手机号";
    }
    panel->addSubview(accTextField_);

    auto codeCaption = makeLabel(Rect(0, 65.5, 50, 20), "验证码", 13, 0x666666);
    codeCaption->textAlignment = kit::TextAlignment::Center;
    panel->addSubview(codeCaption);

    codeTextField_ = kit::make<kit::TextField>(Rect(50, 60.5, 200, 30));
    codeTextField_->placeholder = "请输入验证码";
    codeTextField_->font = kit::Font::system(13);
    codeTextField_->keyboardType = kit::KeyboardType::NumberPad;
    codeTextField_->returnKeyType = kit::ReturnKeyType::Go;
    codeTextField_->setDelegate(std::static_pointer_cast<kit::TextFieldDelegate>(me));
    panel->addSubview(codeTextField_);

    panel->addSubview(makeRule(Rect(W - 110, 60.5, 0.5, 30)));

    getCodeBtn_ = kit::make<kit::Button>(Rect(W - 100, 60.5, 90, 30));
    getCodeBtn_->addTarget(me, &LoginVC::getCode, kit::ControlEvent::TouchUpInside);
    getCodeLab_ = makeLabel(Rect(0, 0, 90, 30), kGetCodeTitle, 12, 0xFF5151);
    getCodeLab_->textAlignment = kit::TextAlignment::Center;
    getCodeBtn_->addSubview(getCodeLab_);
    panel->addSubview(getCodeBtn_);

    auto login = kit::make<kit::Button>(Rect(20, panel->frame().maxY() + 20, W - 40, 40));
    login->setTitle("登录");
    login->titleLabel()->font = kit::Font::system(15);
    login->setTitleColor(Color::white());
    login->backgroundColor = Color::fromHex(0xFF5151);
    login->cornerRadius = 5;
    login->addTarget(me, &LoginVC::userLogin, kit::ControlEvent::TouchUpInside);
    scroll->addSubview(login);

    auto terms = kit::make<kit::Button>(Rect(20, login->frame().maxY() + 10, 140, 20));
    terms->setTitle("登录即为同意《用户协议》");
    terms->titleLabel()->font = kit::Font::system(11);
    terms->setTitleColor(Color::fromHex(0x999999));
    auto underline = kit::make<kit::View>(Rect(75, 16, 55, 0.5));
    underline->backgroundColor = Color::fromHex(0x999999);
    underline->userInteractionEnabled = false;
    terms->addSubview(underline);
    terms->addTarget(me, &LoginVC::to_tk, kit::ControlEvent::TouchUpInside);
    scroll->addSubview(terms);

    auto noCode = kit::make<kit::Button>(Rect(W - 100, login->frame().maxY() + 10, 80, 20));
    noCode->setTitle("收不到验证码？");
    noCode->titleLabel()->font = kit::Font::system(11);
    noCode->setTitleColor(Color::fromHex(0x77A7FF));
    noCode->addTarget(me, &LoginVC::unGetCode, kit::ControlEvent::TouchUpInside);
    scroll->addSubview(noCode);
}

void LoginVC::to_tk()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<ServiceClauseVC>(), true);
}

void LoginVC::updateCodeButton()
{
    if (getCodeBtn_)
        getCodeBtn_->userInteractionEnabled = !codeRequestPending_ && !isCountingDown();
}

void LoginVC::getCode()
{
    if (codeRequestPending_ || isCountingDown())
        return;
    codeRequestPending_ = true;
    updateCodeButton();

    std::weak_ptr<LoginVC> weak = self();
    auto end = std::make_shared<RequestEnd>();
    end->action = [weak] {
        if (auto vc = weak.lock()) {
            vc->codeRequestPending_ = false;
            vc->updateCodeButton();
        }
    };
    ServerController::getCode1(
        accTextField_->text(),
        [weak, end](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            if (answer.is_object() && JsonRead::text(answer, "state") == "ok") {
                vc->timer_ = kit::Timer::scheduled(1.0, true, [weak](kit::Timer&) {
                    if (auto v = weak.lock())
                        v->timerEvent();
                });
                vc->updateCodeButton();
                ToolClass::showMessage("短信已发送，请注意查收!");
            } else if (auto msg = JsonRead::text(answer, "msg")) {
                ToolClass::showMessage(*msg);
            }
        },
        [end](const std::string& error) { kit::Log::line("error " + error); });
}

void LoginVC::timerEvent()
{
    countdown_ -= 1;
    const std::string digits = std::to_string(countdown_);
    kit::AttributedString text("重新发送（" + digits + "）");
    text.addColor(5, kit::utf8Length(digits), Color::fromHex(0x77A7FF));
    getCodeLab_->textColor = Color::fromHex(0x999999);
    getCodeLab_->setAttributedText(text);
    if (countdown_ <= 0)
        stopCountdown();
}

void LoginVC::stopCountdown()
{
    countdown_ = kCountdownSeconds;
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    updateCodeButton();
    getCodeLab_->textColor = Color::fromHex(0xFF5151);
    getCodeLab_->setText(kGetCodeTitle);
}

void LoginVC::userLogin()
{
    kit::Log::line(gettgid());
    auto& defaults = kit::UserDefaults::standard();
    if (defaults.stringForKey("UUID") != "NO") {
        defaults.setString("UUID", "NO");
        defaults.setString("deviceId", newUUID());
        defaults.synchronize();
    }
    codeTextField_->endEditing(true);
    accTextField_->endEditing(true);

    // The phone number goes out as typed (the request layer escapes it) and
    // the user is stored under it as typed.
    const std::string phone = accTextField_->text();
    std::weak_ptr<LoginVC> weak = self();
    ServerController::loginWithUsername(
        phone, codeTextField_->text(), defaults.stringForKey("deviceId"),
        defaults.stringForKey("clientId").value_or("0"),
        [weak, phone](const nlohmann::json& answer) {
            kit::Log::line("aaaa " + forLog(answer));
            auto vc = weak.lock();
            if (!vc)
                return;
            const bool ok = answer.is_object() && JsonRead::text(answer, "state") == "ok";
            const nlohmann::json& data = JsonRead::member(answer, "data");
            if (ok && data.is_object()) {
                auto& defaults = kit::UserDefaults::standard();
                if (auto it = data.find("is_special"); it == data.end() || it->is_null())
                    defaults.removeObjectForKey("is_special");
                else
                    defaults.setObject("is_special", *it);
                UserHelper::signInWith(phone, data);
                if (auto d = vc->delegate())
                    d->loginSuccess();
                vc->dismiss(true);
                return;
            }
            if (ok)
                kit::Log::line("sign-in answer without user data");
            if (auto d = vc->delegate())
                d->loginFail();
            if (auto msg = JsonRead::text(answer, "msg"))
                ToolClass::showMessage(*msg);
        },
        [](const std::string&) { kit::Log::line("error"); });
}

bool LoginVC::textFieldShouldReturn(kit::TextField& field)
{
    userLogin();
    return true;
}

void LoginVC::back()
{
    if (flag_ == "1")
        TempData::setcontrollerdata({{"flag", "1"}});
    dismiss(true);
}

std::string LoginVC::gettgid() const { return ServerController::gettgid(); }

void LoginVC::unGetCode()
{
    std::weak_ptr<LoginVC> weak = self();
    ServerController::getService(
        [weak](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            if (!(answer.is_object() && JsonRead::text(answer, "state") == "ok")) {
                if (auto msg = JsonRead::text(answer, "msg"))
                    ToolClass::showMessage(*msg);
                return;
            }
            if (vc->codeView_)
                return;  // already up
            const nlohmann::json& zone = JsonRead::member(JsonRead::member(answer, "data"), "question_zone");
            vc->questionDic_ = zone.is_object() ? zone : nlohmann::json::object();
            const double W = kit::Screen::main().bounds().size.width;
            const double H = kit::Screen::main().bounds().size.height;
            vc->mask_ = kit::make<kit::View>(Rect(0, 0, W, H));
            vc->mask_->backgroundColor = Color::black().withAlpha(0.4);
            vc->view()->addSubview(vc->mask_);
            vc->codeView_ = kit::make<CodeView>(Rect(20, (H - 320) / 2, W - 40, 320),
                                                JsonRead::text(vc->questionDic_, "z_num").value_or(""));
            vc->codeView_->setDelegate(std::static_pointer_cast<CodeViewDelegate>(vc));
            vc->view()->addSubview(vc->codeView_);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void LoginVC::codeViewClose()
{
    if (mask_)
        mask_->removeFromSuperview();
    if (codeView_)
        codeView_->removeFromSuperview();
    mask_.reset();
    codeView_.reset();
}

void LoginVC::join_qq()
{
    auto num = JsonRead::text(questionDic_, "z_num");
    auto key = JsonRead::text(questionDic_, "z_key");
    if (!num)
        return;  // the service named no group
    kit::Application::shared().openURL(kit::QQClient::groupCardURL(*num, key.value_or("")));
}
