#pragma once
#include <memory>
#include <string>

#include "kit/foundation/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "shell/BaseVC.h"

// Password recovery ("找回密码"): a phone number, an SMS code that the
// screen requests, and the new password. After a code was sent the code
// button counts down 59 s and takes no taps meanwhile; the countdown belongs
// to this screen and ends with it. Success signs out whoever was signed in
// and closes the screen.
class GetBackPSDVC : public BaseVC {
public:
    static constexpr int kCountdownSeconds = 59;

    ~GetBackPSDVC() override;
    std::string className() const override { return "GetBackPSDVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void initSubView();
    // "获取验证码" (nothing while a code request is on its way or the
    // countdown runs).
    void getCode();
    // "确认".
    void contain();
    // One second of the countdown.
    void timerEvent();

    std::shared_ptr<kit::TextField> accTextField;
    std::shared_ptr<kit::TextField> codeTextField;
    std::shared_ptr<kit::TextField> psdTextField;
    std::shared_ptr<kit::Button> codeBtn;
    std::shared_ptr<kit::Timer> _timer;

    // The number the next tick shows (59 when idle).
    int countdown() const { return counter_; }
    bool isCountingDown() const { return _timer && _timer->isValid(); }
    bool isCodeRequestPending() const { return codeRequestPending_; }

private:
    std::shared_ptr<GetBackPSDVC> self();
    void updateCodeButton();

    int counter_ = kCountdownSeconds;
    bool codeRequestPending_ = false;
};
