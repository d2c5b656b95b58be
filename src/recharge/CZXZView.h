#pragma once
#include <memory>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/View.h"
#include "recharge/CZXZViewDelegate.h"

namespace kit {
class Button;
class ImageView;
}  // namespace kit

// The recharge questions panel at the foot of the recharge form: a header
// "常见充值问题" and four question rows; tapping a row unfolds its answer
// under it (turning its arrow) and folds any other away, tapping it again
// folds it. The panel never changes its own frame: it tells its delegate
// which question opened or closed and how tall the answer is.
class CZXZView : public kit::View {
public:
    explicit CZXZView(const kit::Rect& frame);
    std::string className() const override { return "CZXZView"; }

    void initSubview();
    // The actions of the four rows.
    void btnClick1();
    void btnClick2();
    void btnClick3();
    void btnClick4();
    // A question row (0, 0, w, h) with its text and a rule at its foot.
    std::shared_ptr<kit::Button> createBtn(const std::string& text);
    // An answer (0, 0, w, vh): the text and a grey bar 10 high at its foot.
    std::shared_ptr<kit::View> createView(const std::string& text, double vh);
    std::shared_ptr<kit::View> createView1(const kit::AttributedString& text, double vh);

    void setDelegate(std::weak_ptr<CZXZViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<CZXZViewDelegate> delegate() const { return delegate_.lock(); }

    // The texts of the questions and answers (N = 1 to 4).
    static std::string questionText(int n);
    static std::string answerText(int n);
    // The tappable-looking phrase of answer 2.
    static const char* const kAnswer2Link;  // "个人中心/订单明细/金币明细"

    // The panel's width and the row height (30).
    double w = 0;
    double h = 30;
    // The question rows, their arrows, their open flags (true while closed)
    // and their answers.
    std::shared_ptr<kit::Button> btn1, btn2, btn3, btn4;
    std::shared_ptr<kit::ImageView> img1, img2, img3, img4;
    bool flag1 = true, flag2 = true, flag3 = true, flag4 = true;
    std::shared_ptr<kit::View> view1, view2, view3, view4;
    // The measured height of answer 4.
    double h4 = 0;

    // Height of answer N (90, 90, 60, h4).
    double answerHeight(int n) const;

private:
    void toggle(int n);
    void restackRows(int openQuestion);

    std::weak_ptr<CZXZViewDelegate> delegate_;
};
