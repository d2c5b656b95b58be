#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/ui/Geometry.h"
#include "kit/ui/View.h"
#include "recharge/TipViewDelegate.h"

namespace kit {
class Button;
class Label;
class Timer;
}  // namespace kit

// The warning shown when the order check answers "warn" (the account's last
// recharge failed). It asks for the players' question group (kefu_info),
// then shows why recharges fail, the discount rule, the group with
// "立即加入", and a 10-second must-read countdown; only after it the buttons
// "继续充值" and "等会再说" appear.
//
// Create it with TipView::create(frame); it sends kefu_info at once.
//
// The countdown is this popup's own: it starts at 10 when the content is
// built and its timer ticks once a second on the main run loop until it
// reaches 0, or until the popup leaves its superview or is destroyed,
// whichever comes first. Two warnings never share a count.
//
// When kefu_info gives no usable answer the popup stays without content
// but shows a close button (top right) that sends tipViewClose, so the
// user is never stuck under the mask.
class TipView : public kit::View {
    struct Token {
        explicit Token() = default;
    };

public:
    static constexpr int kMustReadSeconds = 10;

    static std::shared_ptr<TipView> create(const kit::Rect& frame);
    TipView(Token, const kit::Rect& frame);
    ~TipView() override;
    std::string className() const override { return "TipView"; }

    void setDelegate(std::weak_ptr<TipViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TipViewDelegate> delegate() const { return delegate_.lock(); }

    // Seconds left of the must-read countdown (kMustReadSeconds before it
    // starts, 0 once it has ended).
    int countdown() const { return count_; }
    // Whether the countdown timer is running.
    bool isCounting() const;

    // Parts (null before the content is built).
    kit::ViewPtr backView() const { return backView_; }
    kit::ViewPtr btnView() const { return btnView_; }
    kit::ViewPtr timerView() const { return timerView_; }
    std::shared_ptr<kit::Label> timerLab() const { return timerLab_; }
    const nlohmann::json& questionDic() const { return questionDic_; }

    // kefu_info; the content is built when the answer is "ok".
    void getSevice();
    // Builds the content and starts the countdown.
    void initSubview();
    // "立即加入": opens the question group's card in the QQ app.
    void join();
    // "继续充值" → tipViewContinuePay; "等会再说" → tipViewClose.
    void to_jxcz();
    void wait();
    // One tick of the countdown.
    void timerEvent();
    // A dashed rule (#e8e8e8, 3 on 1 off) from `start` to `end` along the
    // bottom edge of `view`.
    static void drawDashLine(const kit::ViewPtr& view, kit::Point start, kit::Point end);

    void didMoveToSuperview() override;

private:
    void showCountdown();
    void closeAfterFailure();
    void showFallbackClose();
    void stopTimer();

    kit::ViewPtr backView_;
    kit::ViewPtr btnView_;
    kit::ViewPtr timerView_;
    std::shared_ptr<kit::Timer> timer_;
    std::shared_ptr<kit::Label> timerLab_;
    nlohmann::json questionDic_;
    std::weak_ptr<TipViewDelegate> delegate_;
    int count_ = kMustReadSeconds;
    bool leftSuperview_ = false;
    std::shared_ptr<kit::Button> fallbackClose_;
};
