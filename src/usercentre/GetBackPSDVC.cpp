/*
 * Runs the password-recovery screen: an AccountForm of phone, code and new password, with an extra
 * code button placed in the code row. getCode asks the service to send an SMS. Once that answer is
 * "ok", it starts a repeating one-second timer whose ticks run timerEvent. codeRequestPending_ and
 * the timer together decide, through updateCodeButton, whether the button takes taps. contain
 * sends the recovery and, on success, clears the session and pops the screen.
 */
#include "usercentre/GetBackPSDVC.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/OnRelease.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "usercentre/AccountForm.h"

using kit::Color;
using kit::Rect;

namespace {
// The code button's idle title, set at layout and restored when the countdown ends.
constexpr const char* kGetCode = "获取验证码";
}

// Invalidating here stops the repeating ticks together with the screen; their closure holds the
// screen only weakly.
GetBackPSDVC::~GetBackPSDVC()
{
    // The countdown belongs to this screen.
    if (_timer)
        _timer->invalidate();
}

std::shared_ptr<GetBackPSDVC> GetBackPSDVC::self()
{
    return std::static_pointer_cast<GetBackPSDVC>(shared_from_this());
}

void GetBackPSDVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("找回密码");
    initSubView();
}

void GetBackPSDVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void GetBackPSDVC::initSubView()
{
    // The code field is only 100 wide, which leaves room for the code button at the row's right
    // end.
    auto form = AccountForm::build(*view(), 50,
                                   {{"手机号", 200, kit::KeyboardType::NumberPad, false, "请输入手机号"},
                                    {"验证码", 100, kit::KeyboardType::Default, true, "请输入验证码"},
                                    {"新密码", 200, kit::KeyboardType::Default, true, "请输入新密码"}},
                                   "确认", 180);
    accTextField = form.fields[0];
    codeTextField = form.fields[1];
    psdTextField = form.fields[2];
    auto me = self();
    form.button->addTarget(me, &GetBackPSDVC::contain, kit::ControlEvent::TouchUpInside);

    const double W = kit::Screen::main().bounds().width();
    // y 65.5 lies in the second row (50.5–100 on the panel): the 20-point button spans 65.5–85.5,
    // about the row's middle.
    codeBtn = kit::make<kit::Button>(kit::Button::Type::Custom, Rect(W - 100, 65.5, 80, 20));
    codeBtn->setTitle(kGetCode);
    codeBtn->titleLabel()->font = kit::Font::system(13);
    codeBtn->setTitleColor(Color::fromHex(0xff5151));
    codeBtn->borderWidth = 1;
    codeBtn->borderColor = Color::fromHex(0xff5151);
    codeBtn->cornerRadius = 5;
    codeBtn->addTarget(me, &GetBackPSDVC::getCode, kit::ControlEvent::TouchUpInside);
    form.panel->addSubview(codeBtn);
}

void GetBackPSDVC::updateCodeButton()
{
    // Taps are refused while a code request is under way or the countdown runs.
    codeBtn->userInteractionEnabled = !codeRequestPending_ && !isCountingDown();
}

void GetBackPSDVC::getCode()
{
    if (codeRequestPending_ || isCountingDown())
        return;
    codeRequestPending_ = true;
    updateCodeButton();
    std::weak_ptr<GetBackPSDVC> weak = self();
    // Both callbacks capture end. When the transport releases them, after an answer, a failure or
    // neither, the pending flag clears and the button is re-evaluated, provided the screen still
    // exists.
    auto end = kit::OnRelease::make([weak] {
        if (auto vc = weak.lock()) {
            vc->codeRequestPending_ = false;
            vc->updateCodeButton();
        }
    });
    // Only an "ok" answer starts the countdown; others toast their msg. The first tick comes a
    // second later, so the idle title stays for that second while taps are already refused.
    auto sent = AccountForm::whenOk<GetBackPSDVC>(weak, [weak](GetBackPSDVC& vc, const nlohmann::json&) {
        vc._timer = kit::Timer::scheduled(1.0, true, [weak](kit::Timer&) {
            if (auto v = weak.lock())
                v->timerEvent();
        });
        vc.updateCodeButton();
        ToolClass::showMessage("短信已发送，请注意查收!");
    });
    ServerController::getCode(
        accTextField->text(), [sent, end](const nlohmann::json& answer) { sent(answer); },
        [end](const std::string& error) { kit::Log::line("error " + error); });
}

void GetBackPSDVC::timerEvent()
{
    codeBtn->alpha = 0.4;
    codeBtn->setEnabled(false);
    // Shows the count, then lowers it: ticks show 59 down to 1. On the tick that shows 1 the count
    // reaches 0, so the idle title replaces it at once, 59 ticks after the start.
    codeBtn->setTitle(std::to_string(counter_) + "秒");
    counter_ -= 1;
    if (counter_ > 0)
        return;
    // counter_ is back to 59 and the timer is dropped, so isCountingDown turns false and
    // updateCodeButton lets taps through again.
    counter_ = kCountdownSeconds;
    if (_timer)
        _timer->invalidate();
    _timer.reset();
    codeBtn->alpha = 1.0;
    codeBtn->setEnabled(true);
    codeBtn->setTitle(kGetCode);
    updateCodeButton();
}

void GetBackPSDVC::contain()
{
    // Nothing is checked locally. Success toasts, clears the current user and pops the screen;
    // other answers show their msg, and nothing happens once the screen has gone.
    ServerController::getBackPassword(
        accTextField->text(), psdTextField->text(), codeTextField->text(),
        AccountForm::whenOk<GetBackPSDVC>(self(),
                                          [](GetBackPSDVC& vc, const nlohmann::json&) {
                                              ToolClass::showMessage("密码已找回，请重新登录！");
                                              TempData::setuserdata(nullptr);
                                              if (auto nav = vc.navigationController())
                                                  nav->pop(true);
                                          }),
        [](const std::string& error) { kit::Log::line("error " + error); });
}
