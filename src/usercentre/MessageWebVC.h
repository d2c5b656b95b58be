#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/LogBurst.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/ScriptMessageHandler.h"
#include "kit/ui/WebView.h"
#include "kit/ui/WebViewNavigationDelegate.h"
#include "shell/BaseVC.h"

// The account-help page of the platform's mobile web site in a web view,
// titled as the page is. "返回" goes back in the page's history, or leaves
// the screen when there is none; once it has gone back, "关闭" stands
// beside it and leaves from any page.
//
// The page may post the script message "qqZone" with {"zone": group
// number, "key": group key} to open that QQ group's card. It is taken only
// from the main frame while the web view shows a page of the help page's
// own origin, only the first after a tap of the user on the page and
// within tapWindow seconds of it, and only with a group number of digits
// and a key of printable characters (both percent-encoded in the card's
// address). What is refused is logged once per burst.
//
// The web view holds this screen weakly (as its navigation delegate, script
// handler and through its observers), so the screen goes when it is popped.
class MessageWebVC : public BaseVC, public kit::ScriptMessageHandler, public kit::WebViewNavigationDelegate {
public:
    std::string className() const override { return "MessageWebVC"; }
    ~MessageWebVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // "返回" and "关闭".
    void back();
    void close();

    void didReceiveScriptMessage(kit::WebView& web, const kit::ScriptMessage& message) override;
    bool decidePolicy(kit::WebView& web, const kit::WebNavigationAction& action) override { return true; }
    // Opens the QQ group card named by a "qqZone" body (a JSON object, or a
    // text holding one); a body without a usable group number and key is
    // logged and dropped.
    void joinZone(const nlohmann::json& body);
    // How long after the user's tap on the page a "qqZone" is taken.
    static constexpr double tapWindow = 5;
    static constexpr std::size_t maxZoneLength = 20;
    static constexpr std::size_t maxKeyLength = 128;

    // The account-help page: the mobile web site (setting
    // "mobile_site_url") with "/index.php/Index/about_account".
    static std::string helpPageURL();

    std::shared_ptr<kit::BarButtonItem> backBtn;
    std::shared_ptr<kit::BarButtonItem> closeBtn;
    std::shared_ptr<kit::WebView> web;

private:
    void observe();
    void stopObserving();
    std::vector<std::uint64_t> observers_;
    std::uint64_t usedTap_ = 0;  // the tap the last message was heard for
    kit::LogBurst refused_;
};
