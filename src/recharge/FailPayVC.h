#pragma once
#include <string>

#include "shell/BaseVC.h"

// The screen after an order that was not paid ("充值状态"): "充值失败", the
// order number, "支付状态：未支付", and two buttons: "继续充值" (back to the
// order sheet, still open on the page underneath) and "返回首页" (back to the
// root of the current tab).
//
// The presenter sets the order number with setCode and presents the screen
// as the root of a new BaseNavVC.
class FailPayVC : public BaseVC {
public:
    std::string className() const override { return "FailPayVC"; }

    const std::string& code() const { return code_; }
    void setCode(const std::string& code) { code_ = code; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    void initSubView();
    // "继续充值" and the bar's back item: dismisses the screen, animated.
    void back();
    // "返回首页": sets the controller flag {"flag": "1"} (the game detail page
    // pops to its root when it is shown again), then dismisses, animated.
    void to_dt();

private:
    std::string code_;
};
