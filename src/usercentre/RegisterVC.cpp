/*
 * Registration screen: a phone-number field, a password field, a "注册" button, an agreement tick
 * box and a link to the terms page. The views are built by initSubView from viewDidLoad, and taps
 * reach the methods below through targets bound to self(). "注册" sends both fields to
 * ServerController::regWithUsername. An answer carrying a user object signs that user in and
 * leaves the screen through close. The shared `selected` flag and the dimming of the button keep
 * registration blocked while the box is empty.
 */
#include "usercentre/RegisterVC.h"

#include "kit/foundation/Log.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"
#include "shell/UserHelper.h"
#include "usercentre/AccountForm.h"
#include "usercentre/ServiceClauseVC.h"

using kit::Color;
using kit::Rect;

std::shared_ptr<RegisterVC> RegisterVC::self()
{
    // shared_from_this works only while the controller is owned by a shared_ptr, so this, and
    // every target bound with it, must not be used before that.
    return std::static_pointer_cast<RegisterVC>(shared_from_this());
}

void RegisterVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("用户注册");
    // Only a presented screen gets this custom back button. Without it, the navigation controller
    // keeps its default back item.
    if (flag_ == "1") {
        auto button = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(0, 0, 50, 44));
        auto image = kit::make<kit::ImageView>(Rect(15, 12, 10, 20));
        image->setImageNamed("qv_back");
        // With its interaction off, the arrow image lets taps fall through to the button under it.
        image->userInteractionEnabled = false;
        button->addSubview(image);
        button->addTarget(self(), &RegisterVC::back, kit::ControlEvent::TouchUpInside);
        navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(button));
    }
    initSubView();
}

void RegisterVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void RegisterVC::initSubView()
{
    // Starts ticked, to match the "qv_mine_check" image set below and the fully enabled button.
    selected = true;
    auto form = AccountForm::build(
        *view(), 65,
        {{"手机号码", 200, kit::KeyboardType::NumberPad, false, "请输入11位大陆手机号码"},
         {"设置密码", 200, kit::KeyboardType::Default, true, "请输入您的密码"}},
        "注册", 150);
    // The fields come back in the order of the list above: 0 is the phone number and 1 is the
    // password.
    accTextField = form.fields[0];
    psdTextField = form.fields[1];
    registerBtn = form.button;
    auto me = self();
    registerBtn->addTarget(me, &RegisterVC::userRegister, kit::ControlEvent::TouchUpInside);

    agreeBtn = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(20, 110, 20, 20));
    agreeBtn->setBackgroundImage(kit::Image::named("qv_mine_check"));
    agreeBtn->addTarget(me, &RegisterVC::agree, kit::ControlEvent::TouchUpInside);
    form.scroll->addSubview(agreeBtn);

    auto agreeLab = kit::make<kit::Label>(Rect(42, 110, 50, 20));
    agreeLab->setText("我同意");
    agreeLab->font = kit::Font::system(15);
    agreeLab->textColor = Color::fromHex(0x666666);
    agreeLab->textAlignment = kit::TextAlignment::Center;
    form.scroll->addSubview(agreeLab);

    auto terms = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(92, 110, 160, 20));
    terms->setTitle("《Vexo手游服务条款》");
    terms->titleLabel()->font = kit::Font::system(15);
    terms->setTitleColor(Color::fromHex(0xff5151));
    terms->addTarget(me, &RegisterVC::to_tk, kit::ControlEvent::TouchUpInside);
    form.scroll->addSubview(terms);
}

void RegisterVC::agree()
{
    selected = !selected;
    agreeBtn->setBackgroundImage(kit::Image::named(selected ? "qv_mine_check" : "qv_mine_uncheck"));
    // Dimming to 0.4 only shows the state. The userInteractionEnabled line is what stops taps.
    registerBtn->alpha = selected ? 1.0 : 0.4;
    registerBtn->userInteractionEnabled = selected;
}

void RegisterVC::to_tk()
{
    if (auto nav = navigationController())
        nav->push(std::make_shared<ServiceClauseVC>(), true);
}

void RegisterVC::back() { dismiss(true); }

void RegisterVC::close()
{
    auto nav = navigationController();
    // A screen pushed onto a stack of two or more is popped. A presented one is dismissed.
    // Otherwise nothing happens.
    if (nav && nav->viewControllers().size() > 1)
        nav->pop(true);
    else if (presentingViewController())
        dismiss(true);
}

void RegisterVC::userRegister()
{
    // The number goes out as typed (the request layer escapes every value)
    // and the new user is stored under it.
    const std::string phone = accTextField->text();
    const std::string password = psdTextField->text();
    ServerController::regWithUsername(
        phone, password, password,
        AccountForm::whenOk<RegisterVC>(self(),
                                        [phone](RegisterVC& vc, const nlohmann::json& answer) {
                                            // Only a "data" member that is a JSON object counts as
                                            // a new user. A missing member, or one of another
                                            // kind, keeps the screen open and shows the answer's
                                            // message.
                                            const auto data = answer.find("data");
                                            if (data == answer.end() || !data->is_object()) {
                                                kit::Log::line("registration answer without user data");
                                                AccountForm::showMessage(answer);
                                                return;
                                            }
                                            // `phone` is the captured copy of the field text at
                                            // send time, not what the field holds when the answer
                                            // arrives.
                                            UserHelper::signInWith(phone, *data);
                                            ToolClass::showMessage("注册成功，已登录");
                                            // vc is the controller handed back by whenOk, so
                                            // closing it after sign-in leaves the screen.
                                            vc.close();
                                        }),
        [](const std::string& error) { kit::Log::line("error " + error); });
}
