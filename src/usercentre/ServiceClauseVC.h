#pragma once
#include <memory>
#include <string>

#include "kit/ui/WebView.h"
#include "shell/BaseVC.h"

// The terms of service: the platform's terms page in a web view over the
// whole view, titled "服务条款". It shows the navigation bar each time it
// comes into view (the sign-in screen under it hides the bar).
class ServiceClauseVC : public BaseVC {
public:
    std::string className() const override { return "ServiceClauseVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // The address of the terms page: the platform's mobile web site (setting
    // "mobile_site_url") with the path "/index.php/Index/procotol".
    static std::string termsURL();
    // A page of the platform's mobile web site: the setting
    // "mobile_site_url" (trailing slashes dropped) followed by `path`.
    static std::string siteURL(const std::string& path);

    std::shared_ptr<kit::WebView> webView;
};
