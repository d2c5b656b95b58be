#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/ScriptMessageHandler.h"
#include "kit/ui/View.h"
#include "kit/ui/WebNavigationAction.h"
#include "kit/ui/WebViewNavigationDelegate.h"

namespace kit {

// An embedded browser that runs no page: it keeps what it was asked to
// load, its back-forward history, its loading state and title, and tells
// its navigation delegate and observers as a browser would.
//
// A navigation (load, reload, back, forward, a followed link) first asks
// the delegate's decidePolicy. An address whose scheme is not a web scheme
// (http, https, file, about, data) is no page: it goes to the application's
// URL opening (which hands it to the app that takes it), as the system does;
// a text without any scheme fails to load (didFailNavigation).
// A page starts loading at once (didStartProvisionalNavigation,
// didCommitNavigation) and, with autoFinish, finishes on the next turn of
// the run loop; a test may finish or fail it itself first. Script messages
// come in through deliverScriptMessage, as a page's script would post them.
class WebView : public View {
public:
    enum class Property { Loading, Title, EstimatedProgress, URL };
    using Observer = std::function<void(WebView&, Property)>;

    // One started load.
    struct Load {
        std::string url;   // the address, or the base address of an HTML text
        std::string html;  // the HTML text, for loadHTMLString
        WebNavigationAction::Type type = WebNavigationAction::Type::Other;
    };

    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void reload();
    void stopLoading();
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<long>(entries_.size()); }
    void goBack();
    void goForward();

    // The page shown (or being loaded).
    std::string url() const;
    const std::string& title() const { return title_; }
    bool isLoading() const { return loading_; }
    double estimatedProgress() const { return progress_; }

    // Every load started, in order (reloads included).
    const std::vector<Load>& loads() const { return loads_; }
    // The back-forward list's addresses and the current position in it.
    std::vector<std::string> backForwardList() const;
    long currentIndex() const { return index_; }

    void setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<WebViewNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }

    // Script message handlers by name (held weakly).
    void addScriptMessageHandler(std::weak_ptr<ScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandler(const std::string& name);
    bool hasScriptMessageHandler(const std::string& name) const;
    // A page's script posts `body` under `name`; false when no live handler
    // takes that name.
    bool deliverScriptMessage(const std::string& name, const nlohmann::json& body);

    // Observers of loading, title, progress and address (key-value style).
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t id);

    // ---- the page's side -------------------------------------------------
    // Finishes the load under way; `title` is the page's title (for an HTML
    // text, its <title> unless given).
    void finishLoading(std::optional<std::string> title = std::nullopt);
    void failLoading(const std::string& error);
    // The user follows a link in the page.
    void followLink(const std::string& url);
    bool autoFinish = true;

    // True for http, https, file, about and data addresses.
    static bool isWebAddress(const std::string& url);
    // True when the text starts with a scheme ("letters:").
    static bool hasScheme(const std::string& url);

private:
    struct Entry {
        std::string url;
        std::string html;
        std::string title;
    };
    enum class HistoryOp { Push, Back, Forward, Stay };
    void navigate(const std::string& url, const std::string& html, WebNavigationAction::Type type, HistoryOp op);
    void setLoading(bool on);
    void setTitle(const std::string& title);
    void setProgress(double p);
    void notify(Property p);

    std::vector<Entry> entries_;
    long index_ = -1;
    std::vector<Load> loads_;
    std::string title_;
    bool loading_ = false;
    double progress_ = 0;
    std::uint64_t navigation_ = 0;   // the load under way, 0 when none
    std::uint64_t nextNavigation_ = 1;
    std::weak_ptr<WebViewNavigationDelegate> delegate_;
    std::map<std::string, std::weak_ptr<ScriptMessageHandler>> handlers_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers_;
    std::uint64_t nextObserver_ = 1;
};

}  // namespace kit
