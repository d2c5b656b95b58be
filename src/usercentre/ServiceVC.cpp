/*
 * Customer-service screen. initSubview lays out the header and the two section heads. getSevice
 * asks the server for contacts, keeps the parts of an "ok" answer in qqAry, qunAry and
 * questionDic, and calls addKefu. addKefu rebuilds the rows in rows_ and moves the group head
 * below the contact rows. Each row button's tag gives the index of its entry in those parts. The
 * link, join and join1 actions read them back, and join also checks the signed-in user's total
 * payment with the server first.
 */
#include "usercentre/ServiceVC.h"

#include "kit/clients/QQClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"

namespace {

// A 30-point grey band with a 100-point label at the left and a 0.5-point rule along its top edge.
kit::ViewPtr sectionHead(double y, double W, const std::string& text)
{
    auto head = std::make_shared<kit::View>(kit::Rect(0, y, W, 30));
    head->backgroundColor = ToolClass::colorWithHex(0xf5f5f5);
    auto label = std::make_shared<kit::Label>(kit::Rect(10, 0, 100, 30));
    label->setText(text);
    label->font = kit::Font::system(13);
    label->textColor = ToolClass::colorWithHex(0x1b1b1b);
    head->addSubview(label);
    auto rule = std::make_shared<kit::View>(kit::Rect(0, 0, W, 0.5));
    rule->backgroundColor = ToolClass::colorWithHex(0xe8e8e8);
    head->addSubview(rule);
    return head;
}

// The entry of a list at `index`, or null.
nlohmann::json entry(const nlohmann::json& list, long index)
{
    // Guards both ends: a negative index from a stray tag, and an index past a list that a newer
    // answer shortened.
    if (!list.is_array() || index < 0 || static_cast<std::size_t>(index) >= list.size())
        return nullptr;
    return list[static_cast<std::size_t>(index)];
}

void openGroupCard(const nlohmann::json& group, const char* numKey, const char* keyKey)
{
    const auto num = JsonRead::text(group, numKey);
    // A missing or empty group number opens nothing; only a log line is written.
    if (!num || num->empty()) {
        kit::Log::line("the service named no group");
        return;
    }
    kit::Application::shared().openURL(kit::QQClient::groupCardURL(*num, JsonRead::text(group, keyKey).value_or("")));
}

// An "ok" answer goes on; any other shows its msg.
bool okOrToast(const nlohmann::json& answer)
{
    // A missing "state" compares unequal to "ok", so such an answer fails too, and a toast is
    // shown only when "msg" is present.
    if (JsonRead::text(answer, "state") == "ok")
        return true;
    if (auto msg = JsonRead::text(answer, "msg"))
        ToolClass::showMessage(*msg);
    return false;
}

void presentLogin(kit::ViewController& from)
{
    // The login screen is wrapped in its own navigation controller before it is presented.
    from.present(std::make_shared<BaseNavVC>(std::make_shared<LoginVC>()), true);
}

}  // namespace

std::string ServiceVC::groupName(std::size_t index)
{
    // Past the table this returns an empty string, which addKefu avoids by showing at most
    // kGroupNames groups.
    if (index >= kGroupNames)
        return {};
    // U+2460 CIRCLED DIGIT ONE onwards, written out in UTF-8.
    const unsigned cp = 0x2460 + static_cast<unsigned>(index);
    std::string circled;
    // Three-byte UTF-8, which fits every code point below 0x10000. For index 0, cp is 0x2460,
    // giving bytes 0xE2 (0xE0 | 0x2), 0x91 (0x80 | 0x11) and 0xA0 (0x80 | 0x20).
    circled += static_cast<char>(0xe0 | (cp >> 12));
    circled += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    circled += static_cast<char>(0x80 | (cp & 0x3f));
    return "Vexo★手游折扣" + circled + "群";
}

void ServiceVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    initSubview();
    getSevice();
}

void ServiceVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ServiceVC::initSubview()
{
    auto self = std::static_pointer_cast<ServiceVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    // Starting 20 points above the view and 20 points taller lets the header picture run up under
    // the status bar.
    mainScroll = std::make_shared<kit::ScrollView>(kit::Rect(0, -20, W, H + 20));
    mainScroll->backgroundColor = kit::Color::white();
    view()->addSubview(mainScroll);

    // The height keeps the picture at 1125:675. For W = 375, that is 225 points.
    bgImg = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, W * 675 / 1125));
    bgImg->setImageNamed("qv_home_service_bg");
    mainScroll->addSubview(bgImg);

    auto backBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(15, 26, 30, 30));
    backBtn->setBackgroundImage(kit::Image::named("qv_game_back"));
    backBtn->addTarget(self, &ServiceVC::back, kit::ControlEvent::TouchUpInside);
    mainScroll->addSubview(backBtn);

    qqView = sectionHead(bgImg->frame().maxY(), W, "联系客服");
    mainScroll->addSubview(qqView);
    qunView = sectionHead(qqView->frame().maxY(), W, "玩家QQ群");
    mainScroll->addSubview(qunView);
}

void ServiceVC::getSevice()
{
    // A weak reference keeps the request from holding the screen alive. If the screen is gone when
    // the answer arrives, the answer is dropped.
    std::weak_ptr<ServiceVC> weak = std::static_pointer_cast<ServiceVC>(shared_from_this());
    ServerController::getService(
        [weak](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self || !okOrToast(answer))
                return;
            const nlohmann::json data = answer.is_object() ? answer.value("data", nlohmann::json()) : nlohmann::json();
            // Parts missing or of another kind count as empty.
            auto part = [&](const char* key, bool object) {
                // "qq" and "zone" must be arrays and "question_zone" an object, so addKefu can
                // index and size them without further checks.
                if (data.is_object() && data.contains(key) && (object ? data[key].is_object() : data[key].is_array()))
                    return data[key];
                return object ? nlohmann::json::object() : nlohmann::json::array();
            };
            self->qqAry = part("qq", false);
            self->qunAry = part("zone", false);
            self->questionDic = part("question_zone", true);
            self->addKefu();
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void ServiceVC::addKefu()
{
    const double W = kit::Screen::main().bounds().width();
    // Removing the previous rows first keeps a second answer from stacking a new set over the old
    // one.
    for (auto& r : rows_)
        r->removeFromSuperview();
    rows_.clear();

    // Layout from the contact head's bottom B with n contacts: the newcomer row at B + 10, contact
    // j at B + 50 + 40j, and the group head at B + 60 + 40n. For n = 2, that is B + 50, B + 90 and
    // B + 140, 10 points under the last row.
    const double B = qqView->frame().maxY();
    rows_.push_back(createKefu1(questionDic));
    rows_.back()->setFrame(kit::Rect(0, B + 10, W, 40));

    const std::size_t n = qqAry.size();
    for (std::size_t j = 0; j < n; ++j) {
        const auto& contact = qqAry[j];
        rows_.push_back(createKefu(JsonRead::text(contact, "num").value_or(""),
                                   JsonRead::text(contact, "name").value_or(""), static_cast<long>(j)));
        rows_.back()->setFrame(kit::Rect(0, B + 50 + 40.0 * j, W, 40));
    }

    qunView->setFrame(kit::Rect(0, B + 60 + 40.0 * n, W, 30));

    // The newest group (the last of the answer) on top. Only the groups
    // that the name table covers are shown.
    const std::size_t m = std::min(qunAry.size(), kGroupNames);
    const double groupsTop = qunView->frame().maxY() + 10;
    for (std::size_t k = 0; k < m; ++k) {
        // Counting down from m − 1 puts the highest index, the newest group, in the top row. With
        // m = 3, rows 0, 1 and 2 show groups 2, 1 and 0.
        const std::size_t i = m - 1 - k;
        rows_.push_back(createQQ(groupName(i), static_cast<long>(i)));
        rows_.back()->setFrame(kit::Rect(0, groupsTop + 40.0 * k, W, 40));
    }

    for (auto& r : rows_)
        mainScroll->addSubview(r);
    // The header height plus 140 covers the section heads, the newcomer row and the gaps. Each
    // contact or group row adds 40.
    mainScroll->setContentSize(kit::Size(0, bgImg->frame().height() + 140 + 40.0 * (n + m)));
}

kit::ViewPtr ServiceVC::row(double y, const std::string& icon, const std::string& text, double labelWidth)
{
    const double W = kit::Screen::main().bounds().width();
    auto view = std::make_shared<kit::View>(kit::Rect(0, y, W, 40));
    auto image = std::make_shared<kit::ImageView>(kit::Rect(10, 10, 20, 20));
    image->setImageNamed(icon);
    view->addSubview(image);
    auto label = std::make_shared<kit::Label>(kit::Rect(40, 5, labelWidth, 30));
    label->setText(text);
    label->font = kit::Font::system(14);
    label->textColor = ToolClass::colorWithHex(0x666666);
    view->addSubview(label);
    return view;
}

std::shared_ptr<kit::Button> ServiceVC::rowButton(const kit::ViewPtr& row, double x, double width,
                                                  const std::string& title, std::uint32_t colour)
{
    auto button = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(x, 5, width, 30));
    button->setTitle(title);
    button->setTitleColor(ToolClass::colorWithHex(colour));
    button->titleLabel()->font = kit::Font::system(15);
    button->cornerRadius = 5;
    button->borderWidth = 1;
    button->borderColor = ToolClass::colorWithHex(colour);
    row->addSubview(button);
    return button;
}

kit::ViewPtr ServiceVC::createKefu1(const nlohmann::json& question)
{
    const double W = kit::Screen::main().bounds().width();
    // A missing "z_num" leaves the label as the bare prefix.
    auto view = row(0, "qv_home_xsqun", "新手疑问解答：" + JsonRead::text(question, "z_num").value_or(""), W - 130);
    auto button = rowButton(view, W - 80, 70, "马上加入", 0x77a7ff);
    button->addTarget(std::static_pointer_cast<ServiceVC>(shared_from_this()), &ServiceVC::join1,
                      kit::ControlEvent::TouchUpInside);
    return view;
}

kit::ViewPtr ServiceVC::createKefu(const std::string& num, const std::string& name, long tag)
{
    const double W = kit::Screen::main().bounds().width();
    auto view = row(0, "qv_home_qq", "VIP客服" + std::to_string(tag + 1) + "：" + name, W - 130);
    auto button = rowButton(view, W - 80, 70, "联系我", 0x77a7ff);
    // The 100 offset keeps contact tags apart from the 1000-based group tags. link subtracts it
    // again.
    button->tag = 100 + tag;
    button->addTarget(std::static_pointer_cast<ServiceVC>(shared_from_this()), &ServiceVC::link,
                      kit::ControlEvent::TouchUpInside);
    return view;
}

kit::ViewPtr ServiceVC::createQQ(const std::string& name, long tag)
{
    const double W = kit::Screen::main().bounds().width();
    auto view = row(0, "qv_home_qun", name, 200);
    // Only the group at the last index of the answer is joinable-looking: red "我要加入". The rest are
    // grey "已满", though every one is still bound to join.
    const bool newest = static_cast<std::size_t>(tag) + 1 == qunAry.size();
    auto button = rowButton(view, W - 100, 90, newest ? "我要加入" : "已满", newest ? 0xff5151 : 0xe8e8e8);
    button->tag = 1000 + tag;
    button->addTarget(std::static_pointer_cast<ServiceVC>(shared_from_this()), &ServiceVC::join,
                      kit::ControlEvent::TouchUpInside);
    return view;
}

void ServiceVC::link(kit::Control& sender)
{
    const auto num = JsonRead::text(entry(qqAry, sender.tag - 100), "num");
    if (!num || num->empty())
        return;
    // A page of no size hands the chat over to the QQ app.
    if (chatView_)
        chatView_->removeFromSuperview();
    chatView_ = std::make_shared<kit::WebView>(kit::Rect(0, 0, 0, 0));
    view()->addSubview(chatView_);
    chatView_->loadRequest(kit::QQClient::chatURL(*num));
}

void ServiceVC::join1()
{
    openGroupCard(questionDic, "z_num", "z_key");
}

void ServiceVC::join(kit::Control& sender)
{
    // With no stored user, the login screen opens and no server request is made.
    const auto user = TempData::getuserdata();
    if (!user) {
        presentLogin(*this);
        return;
    }
    // The index is taken from the tag before the request, so the answer handler needs no reference
    // to the button.
    const long index = sender.tag - 1000;
    std::weak_ptr<ServiceVC> weak = std::static_pointer_cast<ServiceVC>(shared_from_this());
    ServerController::getUserInfo(
        user->username, user->token,
        [weak, index](const nlohmann::json& answer) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!okOrToast(answer)) {
                // A failed answer whose data reads "no_login" opens the login screen, after any
                // message okOrToast showed.
                if (JsonRead::text(answer, "data") == "no_login")
                    presentLogin(*self);
                return;
            }
            const nlohmann::json data = answer.value("data", nlohmann::json());
            // The total-payment text is parsed with kit::leadingDouble. A paid total of 2.5 gets
            // the message, and 3 or more opens the group card.
            const double totalPay = kit::leadingDouble(JsonRead::text(data, "total_pay").value_or(""));
            if (totalPay >= 3.0)
                openGroupCard(entry(self->qunAry, index), "zone_num", "zone_key");
            else
                ToolClass::showMessage("成为充值用户，即可加群。");
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void ServiceVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}
