#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/foundation/Timer.h"
#include "kit/ui/TextFieldDelegate.h"
#include "shell/BaseVC.h"
#include "shell/CodeViewDelegate.h"
#include "shell/LoginVCDelegate.h"

namespace kit {
class Button;
class Label;
class ScrollView;
class TextField;
class View;
}  // namespace kit
class CodeView;

// The sign-in screen: a phone number, an SMS code requested from the
// service, and a sign-in with both. Presented by every screen that needs a
// user, as the root of a new BaseNavVC. On success it stores the user (the
// one row of the local database), makes it current, tells its delegate and
// closes itself.
//
// After a code was sent the code button counts down 59 s and takes no taps
// meanwhile; the countdown belongs to this screen and ends with it.
class LoginVC : public BaseVC, public kit::TextFieldDelegate, public CodeViewDelegate {
public:
    static constexpr int kCountdownSeconds = 59;

    LoginVC();
    ~LoginVC() override;
    std::string className() const override { return "LoginVC"; }

    void setDelegate(std::weak_ptr<LoginVCDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<LoginVCDelegate> delegate() const { return delegate_.lock(); }
    // "1": cancelling leaves the controller flag, so the tab that presented
    // this screen returns to the home tab.
    void setFlag(const std::string& flag) { flag_ = flag; }
    const std::string& flag() const { return flag_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Actions.
    void to_tk();       // the terms page
    void unGetCode();   // help for users who receive no code
    void getCode();     // request an SMS code
    void userLogin();   // sign in
    void back();        // "取消"
    void timerEvent();  // one second of the countdown
    bool textFieldShouldReturn(kit::TextField& field) override;
    std::string gettgid() const;

    // CodeViewDelegate
    void codeViewClose() override;
    void join_qq() override;

    // What the screen shows.
    const std::shared_ptr<kit::TextField>& accTextField() const { return accTextField_; }
    const std::shared_ptr<kit::TextField>& codeTextField() const { return codeTextField_; }
    const std::shared_ptr<kit::Button>& getCodeBtn() const { return getCodeBtn_; }
    const std::shared_ptr<kit::Label>& getCodeLab() const { return getCodeLab_; }
    const std::shared_ptr<CodeView>& codeView() const { return codeView_; }
    const std::shared_ptr<kit::View>& mask() const { return mask_; }
    // Seconds left of the countdown (59 when idle), and whether it runs.
    int countdown() const { return countdown_; }
    bool isCountingDown() const { return timer_ && timer_->isValid(); }
    bool isCodeRequestPending() const { return codeRequestPending_; }

private:
    void initSubView();
    // The code button takes taps only while no code request is pending and
    // no countdown runs.
    void updateCodeButton();
    void stopCountdown();

    std::shared_ptr<LoginVC> self();

    std::shared_ptr<kit::TextField> accTextField_;
    std::shared_ptr<kit::TextField> codeTextField_;
    std::shared_ptr<kit::Button> getCodeBtn_;
    std::shared_ptr<kit::Label> getCodeLab_;
    std::shared_ptr<kit::Timer> timer_;
    int countdown_ = kCountdownSeconds;
    bool codeRequestPending_ = false;
    std::shared_ptr<kit::View> mask_;
    std::shared_ptr<CodeView> codeView_;
    nlohmann::json questionDic_;
    std::weak_ptr<LoginVCDelegate> delegate_;
    std::string flag_;
};
