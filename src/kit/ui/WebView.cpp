#include "kit/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"

namespace kit {

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text of the first <title> element, if any.
std::optional<std::string> htmlTitle(const std::string& html) {
    const std::string l = lower(html);
    auto open = l.find("<title");
    if (open == std::string::npos) return std::nullopt;
    auto start = l.find('>', open);
    if (start == std::string::npos) return std::nullopt;
    auto end = l.find("</title", start);
    if (end == std::string::npos) return std::nullopt;
    std::string t = html.substr(start + 1, end - start - 1);
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    t.erase(t.begin(), std::find_if(t.begin(), t.end(), notSpace));
    t.erase(std::find_if(t.rbegin(), t.rend(), notSpace).base(), t.end());
    return t;
}
}  // namespace

WebView::WebView() = default;

WebView::WebView(const Rect& frame) : View(frame) {}

WebView::~WebView() = default;

bool WebView::hasScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

bool WebView::isWebAddress(const std::string& url) {
    if (!hasScheme(url)) return false;
    auto colon = url.find(':');
    const std::string scheme = lower(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about" || scheme == "data";
}

void WebView::loadRequest(const std::string& url) { navigate(url, {}, WebNavigationAction::Type::Other, HistoryOp::Push); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    navigate(baseURL.empty() ? std::string("about:blank") : baseURL, html, WebNavigationAction::Type::Other,
             HistoryOp::Push);
}

void WebView::followLink(const std::string& url) {
    navigate(url, {}, WebNavigationAction::Type::LinkActivated, HistoryOp::Push);
}

void WebView::reload() {
    if (index_ < 0) return;
    const Entry e = entries_[static_cast<std::size_t>(index_)];
    navigate(e.url, e.html, WebNavigationAction::Type::Reload, HistoryOp::Stay);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    const Entry e = entries_[static_cast<std::size_t>(index_ - 1)];
    navigate(e.url, e.html, WebNavigationAction::Type::BackForward, HistoryOp::Back);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    const Entry e = entries_[static_cast<std::size_t>(index_ + 1)];
    navigate(e.url, e.html, WebNavigationAction::Type::BackForward, HistoryOp::Forward);
}

void WebView::stopLoading() {
    if (!navigation_) return;
    navigation_ = 0;
    setLoading(false);
}

void WebView::navigate(const std::string& url, const std::string& html, WebNavigationAction::Type type,
                       HistoryOp op) {
    std::weak_ptr<View> weak = weak_from_this();
    if (auto d = navigationDelegate()) {
        if (!d->decidePolicy(*this, WebNavigationAction{url, type})) return;
        if (weak.expired()) return;
    }
    if (!isWebAddress(url)) {
        if (hasScheme(url)) {
            // Not a page: the system hands the address to the app that takes it.
            Application::shared().openURL(url);
            return;
        }
        // No address at all: the load is recorded and fails.
        loads_.push_back(Load{url, html, type});
        if (auto d = navigationDelegate()) d->didFailNavigation(*this, "unsupported URL");
        return;
    }
    loads_.push_back(Load{url, html, type});
    switch (op) {
    case HistoryOp::Push:
        if (index_ + 1 < static_cast<long>(entries_.size())) entries_.resize(static_cast<std::size_t>(index_ + 1));
        entries_.push_back(Entry{url, html, {}});
        index_ = static_cast<long>(entries_.size()) - 1;
        break;
    case HistoryOp::Back:
        --index_;
        break;
    case HistoryOp::Forward:
        ++index_;
        break;
    case HistoryOp::Stay:
        break;
    }
    const std::uint64_t id = nextNavigation_++;
    navigation_ = id;
    setProgress(0.1);
    setLoading(true);
    if (auto d = navigationDelegate()) d->didStartProvisionalNavigation(*this);
    if (weak.expired() || navigation_ != id) return;
    notify(Property::URL);
    setTitle(entries_[static_cast<std::size_t>(index_)].title);
    if (auto d = navigationDelegate()) d->didCommitNavigation(*this);
    if (weak.expired() || navigation_ != id || !autoFinish) return;
    RunLoop::main().post([weak, id] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (self && self->navigation_ == id) self->finishLoading();
    });
}

void WebView::finishLoading(std::optional<std::string> title) {
    if (!navigation_) return;
    navigation_ = 0;
    auto& entry = entries_[static_cast<std::size_t>(index_)];
    if (!title && !entry.html.empty()) title = htmlTitle(entry.html);
    if (title) entry.title = *title;
    setTitle(entry.title);
    setProgress(1.0);
    setLoading(false);
    if (auto d = navigationDelegate()) d->didFinishNavigation(*this);
}

void WebView::failLoading(const std::string& error) {
    if (!navigation_) return;
    navigation_ = 0;
    setLoading(false);
    if (auto d = navigationDelegate()) d->didFailNavigation(*this, error);
}

std::string WebView::url() const {
    if (index_ < 0) return {};
    return entries_[static_cast<std::size_t>(index_)].url;
}

std::vector<std::string> WebView::backForwardList() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.url);
    return out;
}

void WebView::addScriptMessageHandler(std::weak_ptr<ScriptMessageHandler> handler, const std::string& name) {
    handlers_[name] = std::move(handler);
}

void WebView::removeScriptMessageHandler(const std::string& name) { handlers_.erase(name); }

bool WebView::hasScriptMessageHandler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it != handlers_.end() && !it->second.expired();
}

bool WebView::deliverScriptMessage(const std::string& name, const nlohmann::json& body) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    auto handler = it->second.lock();
    if (!handler) return false;
    auto keep = weak_from_this().lock();
    handler->didReceiveScriptMessage(*this, ScriptMessage{name, body});
    return true;
}

std::uint64_t WebView::addObserver(Observer observer) {
    const std::uint64_t id = nextObserver_++;
    observers_.emplace_back(id, std::make_shared<Observer>(std::move(observer)));
    return id;
}

void WebView::removeObserver(std::uint64_t id) {
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void WebView::notify(Property p) {
    auto observers = observers_;  // an observer may remove itself
    for (auto& [id, obs] : observers) {
        bool live = std::any_of(observers_.begin(), observers_.end(), [id = id](const auto& o) { return o.first == id; });
        if (live && *obs) (*obs)(*this, p);
    }
}

void WebView::setLoading(bool on) {
    if (loading_ == on) return;
    loading_ = on;
    notify(Property::Loading);
}

void WebView::setTitle(const std::string& title) {
    if (title_ == title) return;
    title_ = title;
    notify(Property::Title);
}

void WebView::setProgress(double p) {
    if (progress_ == p) return;
    progress_ = p;
    notify(Property::EstimatedProgress);
}

}  // namespace kit
