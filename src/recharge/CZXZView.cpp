#include "recharge/CZXZView.h"

#include <array>
#include <numbers>

#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "recharge/PopupParts.h"
#include "service/ToolClass.h"

namespace {

constexpr double kArrowTurn = 0.25;  // seconds for the rows and arrows to move
constexpr double kAnswer1 = 90, kAnswer2 = 90, kAnswer3 = 60;

const char* const kQuestions[4] = {
    "1、Vexo手游自动折扣步骤（新手必读）！",
    "2、支付成功后，为什么游戏内没收到代金券？",
    "3、用金币怎么购买代金券？",
    "4、代金券怎么充值进游戏？",
};

const char* const kAnswers[4] = {
    "        步骤如下：①在本站下载游戏，在游戏登录界面注册游戏账号；②在本页面以折扣价格购买代金券；"
    "③将代金券充值进游戏即可，充值方法：在游戏内点“充值”，选择代金券支付。",
    "        如果游戏账号未按照本站折扣步骤注册，代金券将无法发送到游戏账号内，支付金额会自动退回为Vexo金币，"
    "在Vexo手游个人中心/订单明细/金币明细处查看，如果金币也没有，则是订单处理中，请耐心等待。",
    "        可在确保订单信息无误后，再次购买代金券，选择用金币付款即可。",
    " 1.什么是代金券？\n"
    "        代金券，是平台货币的统称，不同平台叫法不同，例如果盘叫果币卡，Kivra和乐谷鱼的叫平台币，快用叫红包，"
    "当乐和TT的叫代金券。\n"
    "\n"
    "2.为什么游戏内没有代金券支付？\n"
    "        游戏账号里面有代金券余额时，游戏内才会有该支付选项，也就是说需先购买代金券，再才能使用代金券充值游戏。\n"
    "\n"
    "3.代金券怎么充值进游戏？\n"
    "        充值方法：在游戏内购买道具或充值元宝、金币、钻石等，点“充值”，选择代金券支付即可。\n"
    "\n"
    "4.代金券的有效期是多久？\n"
    "        代金券存在时效性，根据对应的平台不同，有的1个月，有的可永久使用，为避免代金券过期给您带来不必要的损失，"
    "建议尽快充进游戏。\n"
    "\n"
    "5.代金券有什么限制？\n"
    "        只针对游戏，不限区服。根据游戏平台的设置，一般一次只能使用1张。",
};


}  // namespace

const char* const CZXZView::kAnswer2Link = "个人中心/订单明细/金币明细";

std::string CZXZView::questionText(int n)
{
    return n >= 1 && n <= 4 ? kQuestions[n - 1] : "";
}

std::string CZXZView::answerText(int n)
{
    return n >= 1 && n <= 4 ? kAnswers[n - 1] : "";
}

CZXZView::CZXZView(const kit::Rect& frame) : kit::View(frame)
{
    backgroundColor = kit::Color::clear();
    w = frame.width();
    h = 30;
    flag1 = flag2 = flag3 = flag4 = true;
    initSubview();
}

void CZXZView::initSubview()
{
    borderWidth = 1;
    borderColor = kit::Color::fromHex(0xe8e8e8);
    backgroundColor = kit::Color::white();

    auto header = std::make_shared<kit::ImageView>(kit::Rect(0, 0, w, 40));
    header->setImageNamed("qv_game_czxz_bg");
    addSubview(header);
    auto icon = std::make_shared<kit::ImageView>(kit::Rect(10, 10, 20, 20));
    icon->setImageNamed("qv_game_gth");
    addSubview(icon);
    auto title = std::make_shared<kit::Label>(kit::Rect(35, 10, 100, 20));
    title->setText("常见充值问题");
    title->font = kit::Font::bold(15);
    title->textColor = kit::Color::fromHex(0x77a7ff);
    addSubview(title);

    std::array<std::shared_ptr<kit::Button>*, 4> rows = {&btn1, &btn2, &btn3, &btn4};
    std::array<std::shared_ptr<kit::ImageView>*, 4> arrows = {&img1, &img2, &img3, &img4};
    std::array<void (CZXZView::*)(), 4> actions = {&CZXZView::btnClick1, &CZXZView::btnClick2,
                                                   &CZXZView::btnClick3, &CZXZView::btnClick4};
    kit::View* above = header.get();
    for (int i = 0; i < 4; ++i) {
        auto row = createBtn(kQuestions[i]);
        row->setFrame(kit::Rect(0, above->frame().maxY(), w, h));
        PopupParts::onTap(row, actions[i]);
        addSubview(row);
        auto arrow = std::make_shared<kit::ImageView>(kit::Rect(w - 20, 7, 8, 16));
        arrow->setImageNamed("qv_right");
        row->addSubview(arrow);
        *rows[i] = row;
        *arrows[i] = arrow;
        above = row.get();
    }

    view1 = createView(kAnswers[0], kAnswer1);

    kit::AttributedString answer2(kAnswers[1]);
    if (auto at = answer2.find(kAnswer2Link)) {
        const std::size_t length = kit::utf8Length(kAnswer2Link);
        answer2.addColor(*at, length, kit::Color::fromHex(0x77a7ff));
        answer2.addUnderline(*at, length);
    }
    view2 = createView1(answer2, kAnswer2);

    view3 = createView(kAnswers[2], kAnswer3);

    const double screenW = kit::Screen::main().bounds().width();
    h4 = ToolClass::getSpaceLabelHeight(kAnswers[3], kit::Font::system(12), screenW - 40, 0).height;
    view4 = createView(kAnswers[3], h4);

    std::array<std::shared_ptr<kit::View>, 4> answers = {view1, view2, view3, view4};
    for (int i = 0; i < 4; ++i) {
        answers[i]->setFrame(kit::Rect(0, (*rows[i])->frame().maxY(), w, answerHeight(i + 1)));
        answers[i]->hidden = true;
        addSubview(answers[i]);
    }
}

std::shared_ptr<kit::Button> CZXZView::createBtn(const std::string& text)
{
    auto row = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, w, h));
    auto label = std::make_shared<kit::Label>(kit::Rect(13, 0, w - 40, h));
    label->font = kit::Font::system(12);
    label->textColor = kit::Color::fromHex(0x666666);
    label->setText(text);
    row->addSubview(label);
    row->addSubview(PopupParts::rule(kit::Rect(0, h - 0.5, w, 0.5)));
    return row;
}

std::shared_ptr<kit::View> CZXZView::createView(const std::string& text, double vh)
{
    return createView1(kit::AttributedString(text), vh);
}

std::shared_ptr<kit::View> CZXZView::createView1(const kit::AttributedString& text, double vh)
{
    auto answer = std::make_shared<kit::View>(kit::Rect(0, 0, w, vh));
    auto label = std::make_shared<kit::Label>(kit::Rect(10, 0, w - 20, vh - 10));
    label->numberOfLines = 0;
    label->font = kit::Font::system(12);
    label->textColor = kit::Color::fromHex(0x999999);
    if (text.spans().empty())
        label->setText(text.text());
    else
        label->setAttributedText(text);
    answer->addSubview(label);
    auto bar = std::make_shared<kit::Label>(kit::Rect(0, vh - 10, w, 10));
    bar->backgroundColor = kit::Color::fromHex(0xeeeeee);
    answer->addSubview(bar);
    return answer;
}

double CZXZView::answerHeight(int n) const
{
    switch (n) {
    case 1: return kAnswer1;
    case 2: return kAnswer2;
    case 3: return kAnswer3;
    case 4: return h4;
    default: return 0;
    }
}

void CZXZView::btnClick1() { toggle(1); }
void CZXZView::btnClick2() { toggle(2); }
void CZXZView::btnClick3() { toggle(3); }
void CZXZView::btnClick4() { toggle(4); }

void CZXZView::restackRows(int openQuestion)
{
    const std::array<std::shared_ptr<kit::Button>, 4> rows = {btn1, btn2, btn3, btn4};
    const std::array<std::shared_ptr<kit::View>, 4> answers = {view1, view2, view3, view4};
    for (int i = 1; i < 4; ++i) {
        // Row i + 1 goes under row i, or under answer i when question i is the one opening.
        const kit::View& above = (openQuestion == i) ? *answers[i - 1] : *rows[i - 1];
        rows[i]->setFrame(kit::Rect(0, above.frame().maxY(), w, h));
    }
}

void CZXZView::toggle(int n)
{
    const std::array<bool*, 4> flags = {&flag1, &flag2, &flag3, &flag4};
    const std::array<std::shared_ptr<kit::ImageView>, 4> arrows = {img1, img2, img3, img4};
    const std::array<std::shared_ptr<kit::Button>, 4> rows = {btn1, btn2, btn3, btn4};
    const std::array<std::shared_ptr<kit::View>, 4> answers = {view1, view2, view3, view4};
    const int k = n - 1;

    for (int i = 0; i < 4; ++i) {
        if (i == k)
            continue;
        answers[i]->hidden = true;
        *flags[i] = true;
    }

    if (*flags[k]) {
        kit::View::animate(
            kArrowTurn,
            [&] {
                for (int i = 0; i < 4; ++i)
                    arrows[i]->setTransform(i == k ? kit::AffineTransform::rotation(std::numbers::pi / 2)
                                                   : kit::AffineTransform::identity());
                restackRows(n);
            },
            [answer = std::weak_ptr<kit::View>(answers[k]), flag = flags[k],
             self = std::weak_ptr<kit::View>(weak_from_this())](bool) {
                // Shown only while its question is still the open one: a tap in
                // the meantime may have closed it or opened another.
                auto panel = self.lock();
                auto view = answer.lock();
                if (panel && view && !*flag)
                    view->hidden = false;
            });
        *flags[k] = false;
    } else {
        answers[k]->hidden = true;
        kit::View::animate(kArrowTurn, [&] {
            arrows[k]->setTransform(kit::AffineTransform::identity());
            restackRows(0);
        });
        *flags[k] = true;
    }

    answers[k]->setFrame(kit::Rect(0, rows[k]->frame().maxY(), w, answerHeight(n)));

    if (auto d = delegate_.lock()) {
        const bool closed = *flags[k];
        const double hn = answerHeight(n);
        switch (n) {
        case 1: d->openQuestion1(closed, hn); break;
        case 2: d->openQuestion2(closed, hn); break;
        case 3: d->openQuestion3(closed, hn); break;
        case 4: d->openQuestion4(closed, hn); break;
        }
    }
}
