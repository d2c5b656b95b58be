#include "recharge/TipView.h"

#include <functional>

#include "kit/clients/QQClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "recharge/PayView.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

namespace {

const Color kGrey = Color::fromHex(0x999999);
const Color kText = Color::fromHex(0x666666);
const Color kRed = Color::fromHex(0xff5151);
const Color kBlue = Color::fromHex(0x77a7ff);

std::shared_ptr<kit::Label> label(const Rect& frame, const kit::Font& font, const Color& color,
                                  const std::string& text)
{
    auto l = kit::make<kit::Label>(frame);
    l->font = font;
    l->textColor = color;
    l->setText(text);
    return l;
}

// "必读时间（Ns）" with the two characters from index 5 in blue.
kit::AttributedString countdownText(int seconds)
{
    kit::AttributedString text("必读时间（" + std::to_string(seconds) + "s）");
    text.addColor(5, 2, kBlue);
    return text;
}

// Lives in both callbacks of a request: when the transport drops them
// without calling either (no connection, a status other than 200), it runs
// `silence` as it goes.
struct AnswerWatch {
    std::function<void()> silence;
    bool answered = false;
    ~AnswerWatch()
    {
        if (!answered && silence)
            silence();
    }
};

}  // namespace

std::shared_ptr<TipView> TipView::create(const Rect& frame)
{
    auto view = std::make_shared<TipView>(Token{}, frame);
    view->getSevice();
    return view;
}

TipView::TipView(Token, const Rect& frame) : kit::View(frame)
{
    backgroundColor = Color::clear();
}

TipView::~TipView() { stopTimer(); }

bool TipView::isCounting() const { return timer_ && timer_->isValid(); }

void TipView::getSevice()
{
    std::weak_ptr<TipView> weak = std::static_pointer_cast<TipView>(shared_from_this());
    auto watch = std::make_shared<AnswerWatch>();
    // However the request fails, the warning must not leave the page covered:
    // the page is told to take popup and mask away (the transport or the
    // answer's msg has already told the user why).
    watch->silence = [weak] {
        if (auto self = weak.lock())
            self->closeAfterFailure();
    };
    ServerController::getService(
        [weak, watch](const nlohmann::json& answer) {
            watch->answered = true;
            auto self = weak.lock();
            if (!self)
                return;
            if (answer.is_object() && JsonRead::text(answer, "state") == "ok") {
                auto data = answer.find("data");
                if (data != answer.end() && data->is_object()) {
                    auto zone = data->find("question_zone");
                    if (zone != data->end() && zone->is_object())
                        self->questionDic_ = *zone;
                }
                self->initSubview();
                return;
            }
            if (auto msg = JsonRead::text(answer, "msg"))
                ToolClass::showMessage(*msg);
            self->closeAfterFailure();
        },
        [weak, watch](const std::string& error) {
            watch->answered = true;
            kit::Log::line("error " + error);
            if (auto self = weak.lock())
                self->closeAfterFailure();
        });
}

void TipView::closeAfterFailure()
{
    if (backView_)
        return;
    if (auto d = delegate()) {
        d->tipViewClose();
        return;
    }
    // Nobody to take it away: at least offer a close button.
    showFallbackClose();
}

void TipView::showFallbackClose()
{
    if (backView_ || fallbackClose_)
        return;
    const double w = bounds().width();
    fallbackClose_ = kit::make<kit::Button>(Rect(w - 30, 10, 20, 20));
    fallbackClose_->setBackgroundImage(kit::Image::named("qv_close"));
    fallbackClose_->addTarget(std::static_pointer_cast<TipView>(shared_from_this()), &TipView::wait,
                              kit::ControlEvent::TouchUpInside);
    addSubview(fallbackClose_);
}

void TipView::initSubview()
{
    if (backView_)
        return;
    if (fallbackClose_) {
        fallbackClose_->removeFromSuperview();
        fallbackClose_.reset();
    }
    auto self = std::static_pointer_cast<TipView>(shared_from_this());
    const double w = bounds().width();
    const double h = bounds().height();

    backView_ = kit::make<kit::View>(Rect(0, 0, w, h));
    backView_->backgroundColor = Color::white();
    backView_->cornerRadius = 5;
    backView_->setClipsToBounds(true);
    addSubview(backView_);

    auto icon = kit::make<kit::ImageView>(Rect((w - 220) / 2, 20, 20, 20));
    icon->setImageNamed("qv_game_tip1");
    backView_->addSubview(icon);

    auto title = label(Rect(icon->frame().maxX() + 5, 20, 200, 20), kit::Font::bold(16), kRed,
                       "注意，该账号上次充值失败");
    title->textAlignment = kit::TextAlignment::Center;
    backView_->addSubview(title);

    auto rule = kit::make<kit::View>(Rect(0, 60, w, 0.5));
    rule->backgroundColor = Color::fromHex(0xe8e8e8);
    backView_->addSubview(rule);

    backView_->addSubview(label(Rect(10, 70, w - 20, 20), kit::Font::system(14), kText, "失败的原因可能为："));
    backView_->addSubview(
        label(Rect(10, 95, w - 20, 20), kit::Font::system(13), kGrey, "1. 该游戏账号未按照本站折扣规则注册；"));
    backView_->addSubview(
        label(Rect(10, 120, w - 20, 20), kit::Font::system(13), kGrey, "2. 或者该游戏账号还未注册。"));

    auto dash1 = kit::make<kit::View>(Rect(0, 150, w, 1));
    PayView::drawDashLine(dash1, {0, 0}, {w, 0});
    backView_->addSubview(dash1);

    backView_->addSubview(label(Rect(10, 161, w - 20, 20), kit::Font::system(14), kText, "折扣规则："));
    auto rules = label(Rect(10, 181, w - 20, 35), kit::Font::system(12), kGrey,
                       "     在本站下载游戏，进入游戏，在登录界面注册的游戏账号，才可享受Vexo手游充值折扣！");
    rules->numberOfLines = 0;
    backView_->addSubview(rules);

    auto dash2 = kit::make<kit::View>(Rect(0, 226, w, 1));
    PayView::drawDashLine(dash2, {0, 0}, {w, 0});
    backView_->addSubview(dash2);

    auto group = label(Rect(10, 237, 200, 20), kit::Font::system(13), kText,
                       "玩家疑问解答群：" + JsonRead::text(questionDic_, "z_num").value_or(""));
    backView_->addSubview(group);

    auto joinBtn = kit::make<kit::Button>(Rect(group->frame().maxX(), 237, 55, 20));
    joinBtn->setTitle("立即加入");
    joinBtn->setTitleColor(kRed);
    joinBtn->titleLabel()->font = kit::Font::system(13);
    auto underline = kit::make<kit::View>(Rect(0, 18, 55, 0.5));
    underline->backgroundColor = kRed;
    underline->userInteractionEnabled = false;
    joinBtn->addSubview(underline);
    joinBtn->addTarget(self, &TipView::join, kit::ControlEvent::TouchUpInside);
    backView_->addSubview(joinBtn);

    timerView_ = kit::make<kit::View>(Rect(0, h - 40, w, 40));
    timerView_->backgroundColor = Color::fromHex(0xeeeeee);
    backView_->addSubview(timerView_);

    timerLab_ = kit::make<kit::Label>(Rect(0, 0, w, 40));
    timerLab_->font = kit::Font::system(15);
    timerLab_->textColor = kGrey;
    timerLab_->textAlignment = kit::TextAlignment::Center;
    timerLab_->setAttributedText(countdownText(count_));
    timerView_->addSubview(timerLab_);

    btnView_ = kit::make<kit::View>(Rect(0, h - 40, w, 40));
    btnView_->hidden = true;
    backView_->addSubview(btnView_);

    auto button = [&](double x, const std::string& title, std::uint32_t color, void (TipView::*action)()) {
        auto b = kit::make<kit::Button>(Rect(x, 0, w / 2, 40));
        b->setTitle(title);
        b->setTitleColor(Color::white());
        b->titleLabel()->font = kit::Font::system(15);
        b->backgroundColor = Color::fromHex(color);
        b->addTarget(self, action, kit::ControlEvent::TouchUpInside);
        btnView_->addSubview(b);
    };
    button(0, "继续充值", 0xffb618, &TipView::to_jxcz);
    button(w / 2, "等会再说", 0xff9518, &TipView::wait);

    // A popup taken away before its content arrived does not start counting.
    if (leftSuperview_)
        return;
    std::weak_ptr<TipView> weak = self;
    timer_ = kit::Timer::scheduled(1.0, true, [weak](kit::Timer&) {
        if (auto s = weak.lock())
            s->timerEvent();
    });
}

void TipView::timerEvent()
{
    if (count_ <= 0)
        return;
    --count_;
    timerLab_->setAttributedText(countdownText(count_));
    if (count_ == 0) {
        stopTimer();
        timerView_->hidden = true;
        btnView_->hidden = false;
    }
}

void TipView::stopTimer()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void TipView::didMoveToSuperview()
{
    if (superviewPointer() == nullptr) {
        leftSuperview_ = true;
        stopTimer();
    }
}

void TipView::join()
{
    auto num = JsonRead::text(questionDic_, "z_num");
    if (!num)
        return;  // the service named no group
    auto key = JsonRead::text(questionDic_, "z_key");
    kit::Application::shared().openURL(kit::QQClient::groupCardURL(*num, key.value_or("")));
}

void TipView::to_jxcz()
{
    if (auto d = delegate())
        d->tipViewContinuePay();
}

void TipView::wait()
{
    if (auto d = delegate())
        d->tipViewClose();
}

void TipView::drawDashLine(const kit::ViewPtr& view, kit::Point start, kit::Point end)
{
    PayView::drawDashLine(view, start, end);
}
