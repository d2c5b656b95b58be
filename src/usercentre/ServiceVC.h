#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "shell/BaseVC.h"

// Customer service: the header picture with its own back button and the
// platform's contacts, which the screen asks the service for (kefu_info)
// when its view loads. Needs no signed-in user. The navigation bar is
// hidden while it shows.
class ServiceVC : public BaseVC {
public:
    std::string className() const override { return "ServiceVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Requests the contacts.
    void getSevice();
    // Lays out the page: header picture, back button, the two section heads.
    void initSubview();
    // The page's back button: pops the screen.
    void back();

    std::shared_ptr<kit::ScrollView> mainScroll;
    kit::ViewPtr qqView, qunView;
    std::shared_ptr<kit::ImageView> bgImg;
    // The parts of the last "ok" answer.
    nlohmann::json qqAry = nlohmann::json::array();
    nlohmann::json qunAry = nlohmann::json::array();
    nlohmann::json questionDic = nlohmann::json::object();
};
