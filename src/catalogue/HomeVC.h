#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/ui/Button.h"
#include "kit/ui/View.h"
#include "shell/BaseVC.h"
#include "shell/UpdateView.h"
#include "shell/UpdateViewDelegate.h"

// The home tab (tab 0 of the shell). Its header carries the avatar, which
// switches to the personal centre (tab 4). When its view loads it asks the
// service for the newest version; a newer one than the running version puts
// the new-version dialog over a dimming mask on the whole shell.
class HomeVC : public BaseVC, public UpdateViewDelegate {
public:
    std::string className() const override { return "HomeVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The avatar: selects the personal-centre tab.
    void to_mine();
    // Asks the service for the newest version (getAppVersion).
    void getVersion();
    // "立即更新": loads the offered version's link in a web view of zero size.
    void updateRightNow() override;

    // The running version: setting "app_version".
    static std::string appVersion();
    // Whether `offered` is a later version than `running`. Both are read as
    // dotted whole numbers ("1.10" is later than "1.9"); each text counts up
    // to its first character that is neither a digit nor a dot, missing
    // parts count as 0 ("1.9" equals "1.9.0"), and a text without a leading
    // number is version 0.
    static bool isNewerVersion(const std::string& offered, const std::string& running);

    // Header avatar; the dialog, its mask and the version answer that
    // opened it (none until the service offers a newer version).
    std::shared_ptr<kit::Button> logoImg;
    std::shared_ptr<UpdateView> updateView;
    kit::ViewPtr mask;
    nlohmann::json versionDic;

private:
    void versionAnswered(const nlohmann::json& answer);
};
