#pragma once
#include <memory>
#include <string>

#include "shell/BaseVC.h"

namespace kit {
class Label;
}

// The screen after a paid Alipay or WeChat order ("充值状态"): "充值成功",
// the points the order earned (asked with orderinfo when the view loads),
// the order number, "支付状态：已支付" and "返回".
//
// The presenter sets the order number with setCode and presents the screen
// as the root of a new BaseNavVC. "返回" and the bar's back item dismiss it.
class SuccPayVC : public BaseVC {
public:
    std::string className() const override { return "SuccPayVC"; }

    const std::string& code() const { return code_; }
    void setCode(const std::string& code) { code_ = code; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // orderinfo for `code`; "ok" fills the points label.
    void getRecordInfo();
    void initSubView();
    // Dismisses the screen with its navigation controller, animated.
    void back();

    // The points label (null before the view loads; empty until orderinfo
    // answers "ok").
    std::shared_ptr<kit::Label> pointLab() const { return pointLab_; }

private:
    std::shared_ptr<kit::Label> pointLab_;
    std::string code_;
};
