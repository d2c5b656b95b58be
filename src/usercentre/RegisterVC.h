#pragma once
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "shell/BaseVC.h"

// Registration ("用户注册"): a phone number and a password, sent once the
// user has agreed to the terms of service (ticked at first). A successful
// registration signs the new user in and closes the screen.
class RegisterVC : public BaseVC {
public:
    std::string className() const override { return "RegisterVC"; }

    // "1": the screen is presented and its back button dismisses it.
    void setFlag(const std::string& flag) { flag_ = flag; }
    const std::string& flag() const { return flag_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void initSubView();
    // The agreement box: ticked, "注册" takes taps; empty, it is dimmed and
    // takes none.
    void agree();
    // The terms of service.
    void to_tk();
    void userRegister();
    // The back button of a presented screen.
    void back();

    std::shared_ptr<kit::TextField> accTextField;
    std::shared_ptr<kit::TextField> psdTextField;
    std::shared_ptr<kit::Button> agreeBtn;
    bool selected = true;
    std::shared_ptr<kit::Button> registerBtn;

private:
    std::shared_ptr<RegisterVC> self();
    // Leaves the screen the way it came: dismissed when presented, else popped.
    void close();
    std::string flag_;
};
