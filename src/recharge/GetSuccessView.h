#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "recharge/GetSuccessViewDelegate.h"
#include "recharge/PopupDelegate.h"

// A claimed gift code: "<name>礼包", "恭喜您，兑换成功" and "兑换码：<code>",
// with "复制兑换码" at the foot.
class GetSuccessView : public kit::View {
public:
    // `name` is the pack's name, `num` the claimed code.
    GetSuccessView(const kit::Rect& frame, const std::string& name, const std::string& num);
    std::string className() const override { return "GetSuccessView"; }

    void initSubview(const std::string& name, const std::string& num);
    // "复制兑换码": hands the code to the delegate.
    void copyDHM();
    // The close icon: asks the delegate to close the popup.
    // Without a delegate neither does anything; when the delegate has gone
    // the popup removes itself.
    void close();

    const std::string& code() const { return code_; }
    void setDelegate(std::weak_ptr<GetSuccessViewDelegate> d) { delegate_.set(std::move(d)); }
    std::shared_ptr<GetSuccessViewDelegate> delegate() const { return delegate_.lock(); }

private:
    std::string code_;
    PopupDelegate<GetSuccessViewDelegate> delegate_;
};
