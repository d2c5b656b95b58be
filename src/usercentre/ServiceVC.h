#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/WebView.h"
#include "shell/BaseVC.h"

// Customer service: the header picture with its own back button and the
// platform's contacts, which the screen asks the service for (kefu_info)
// once, when its view loads: the newcomer question group, the VIP
// customer-service QQ numbers (each opens a QQ chat) and the player QQ
// groups, the newest first. Joining a player group needs a signed-in user
// who has paid 3 or more in total (get_user_info); the newcomer group needs
// no sign-in. The navigation bar is hidden while it shows.
class ServiceVC : public BaseVC {
public:
    std::string className() const override { return "ServiceVC"; }

    // Player groups get their names from a table of this many.
    static constexpr std::size_t kGroupNames = 20;
    // "Vexo★手游折扣①群" .. "Vexo★手游折扣⑳群" for index 0 .. 19.
    static std::string groupName(std::size_t index);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Requests the contacts.
    void getSevice();
    // Lays out the page: header picture, back button, the two section heads.
    void initSubview();
    // The contact rows of the last "ok" answer.
    void addKefu();
    // The page's back button: pops the screen.
    void back();

    // Rows: a VIP contact ("联系我", tag 100 + index), the newcomer group
    // ("马上加入") and a player group ("已满" or "我要加入", tag 1000 + index).
    kit::ViewPtr createKefu(const std::string& num, const std::string& name, long tag);
    kit::ViewPtr createKefu1(const nlohmann::json& question);
    kit::ViewPtr createQQ(const std::string& name, long tag);

    // Button actions.
    void link(kit::Control& sender);
    void join(kit::Control& sender);
    void join1();

    std::shared_ptr<kit::ScrollView> mainScroll;
    kit::ViewPtr qqView, qunView;
    std::shared_ptr<kit::ImageView> bgImg;
    // The parts of the last "ok" answer.
    nlohmann::json qqAry = nlohmann::json::array();
    nlohmann::json qunAry = nlohmann::json::array();
    nlohmann::json questionDic = nlohmann::json::object();

private:
    kit::ViewPtr row(double y, const std::string& icon, const std::string& text, double labelWidth);
    std::shared_ptr<kit::Button> rowButton(const kit::ViewPtr& row, double x, double width, const std::string& title,
                                           std::uint32_t colour);
    // The rows of the last addKefu (replaced by the next).
    std::vector<kit::ViewPtr> rows_;
    // The zero-size web view that hands chats to the QQ app.
    std::shared_ptr<kit::WebView> chatView_;
};
