#pragma once
#include <memory>
#include <string>

#include "kit/ui/TextField.h"
#include "shell/BaseVC.h"

// Password change ("修改密码") for the signed-in user: the current password
// and the new one twice. Success signs the user out and returns to the root
// of the stack; an expired sign-in presents the sign-in screen at once.
class ChangePSDVC : public BaseVC {
public:
    std::string className() const override { return "ChangePSDVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void initSubView();
    // "提交": sends nothing when the two new entries differ.
    void setNewPSD();

    std::shared_ptr<kit::TextField> curTextField;
    std::shared_ptr<kit::TextField> newTextField;
    std::shared_ptr<kit::TextField> rnewTextField;

private:
    std::shared_ptr<ChangePSDVC> self();
};
