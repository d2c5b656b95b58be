#pragma once
#include <string>

#include "shell/BaseVC.h"

// How to trust the developer certificate: the platform's help page in a web
// view and, under it, "点我去信任", which opens the device-management
// settings, or from system version 10 on the download of the app's
// provisioning profile.
class WayVC : public BaseVC {
public:
    std::string className() const override { return "WayVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // "点我去信任".
    void to_xr();

    // The help page: "/index.php/Index/yanzhen" on the platform's mobile
    // web site.
    static std::string helpURL();
    // The settings page of device management (systems before 10), and the
    // provisioning profile on the file download host (setting
    // "file_download_url").
    static std::string settingsURL();
    static std::string profileURL();
};
