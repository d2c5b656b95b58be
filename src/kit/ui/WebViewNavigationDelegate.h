#pragma once
#include <string>

namespace kit {

class WebView;
struct WebNavigationAction;

// Hears of a web view's navigations. Every hook is optional; navigations
// are allowed unless decidePolicy answers false.
class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    virtual bool decidePolicy(WebView& web, const WebNavigationAction& action) { return true; }
    virtual void didStartProvisionalNavigation(WebView& web) {}
    virtual void didCommitNavigation(WebView& web) {}
    virtual void didFinishNavigation(WebView& web) {}
    virtual void didFailNavigation(WebView& web, const std::string& error) {}
};

}  // namespace kit
