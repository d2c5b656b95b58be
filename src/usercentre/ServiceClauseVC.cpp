/*
 * Terms-of-service screen: a web view sized to the view's bounds loads the terms page when the
 * view loads. siteURL builds addresses on the mobile web site for this screen and for others, such
 * as WayVC.
 */
#include "usercentre/ServiceClauseVC.h"

#include "kit/foundation/Settings.h"
#include "kit/ui/NavigationController.h"

void ServiceClauseVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    setTitle("服务条款");
    webView = std::make_shared<kit::WebView>(view()->bounds());
    view()->addSubview(webView);
    // The request is made once per view load. Coming back to the screen does not reload it.
    webView->loadRequest(termsURL());
}

void ServiceClauseVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void ServiceClauseVC::didReceiveMemoryWarning()
{
    BaseVC::didReceiveMemoryWarning();
}

std::string ServiceClauseVC::siteURL(const std::string& path)
{
    std::string site = kit::Settings::get("mobile_site_url", "http://m.vexo.example");
    // Every trailing slash is dropped, so a setting ending in "//" still joins a path that starts
    // with "/" through a single slash.
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site + path;
}

std::string ServiceClauseVC::termsURL() { return siteURL("/index.php/Index/procotol"); }
