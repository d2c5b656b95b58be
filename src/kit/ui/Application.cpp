#include "kit/ui/Application.h"

#include <cctype>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The scheme of a URL: the letters before the first ':' ("" when none).
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
    }
    return lowerAscii(url.substr(0, colon));
}
}  // namespace

Application& Application::shared() {
    static Application app;
    return app;
}

bool Application::openURL(const std::string& url) {
    opened_.push_back(url);
    const bool taken = canOpenURL(url);
    // Nothing shows on this desktop when another app would open: the
    // person running the app reads it on the terminal.
    Log::tell(std::string(taken ? "another app opens " : "no app opens ") + url);
    if (auto app = apps_.find(schemeOf(url)); taken && app != apps_.end() && app->second)
        RunLoop::main().post([open = app->second, url] { open(url); });
    return taken;
}

bool Application::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    auto it = schemes_.find(scheme);
    if (it != schemes_.end()) return it->second;
    return scheme == "http" || scheme == "https";
}

void Application::setCanOpenScheme(const std::string& scheme, bool canOpen) { schemes_[lowerAscii(scheme)] = canOpen; }

void Application::installApp(const std::string& scheme, InstalledApp app) {
    setCanOpenScheme(scheme, true);
    apps_[lowerAscii(scheme)] = std::move(app);
}

bool Application::launch(const nlohmann::json& launchOptions) {
    auto d = delegate_;
    bool ok = d ? d->didFinishLaunching(*this, launchOptions) : true;
    becomeActive();
    return ok;
}

bool Application::deliverURL(const std::string& url, const std::string& sourceApplication,
                             const nlohmann::json& annotation) {
    auto d = delegate_;
    return d ? d->openURL(*this, url, sourceApplication, annotation) : false;
}

void Application::resignActive() {
    if (state_ != State::Active) return;
    state_ = State::Inactive;
    if (auto d = delegate_) d->willResignActive(*this);
}

void Application::enterBackground() {
    resignActive();
    if (state_ == State::Background) return;
    state_ = State::Background;
    if (auto d = delegate_) d->didEnterBackground(*this);
}

void Application::enterForeground() {
    if (state_ == State::Background) {
        state_ = State::Inactive;
        if (auto d = delegate_) d->willEnterForeground(*this);
    }
    becomeActive();
}

void Application::becomeActive() {
    if (state_ == State::Active) return;
    state_ = State::Active;
    if (auto d = delegate_) d->didBecomeActive(*this);
}

void Application::terminate() {
    if (auto d = delegate_) d->willTerminate(*this);
}

void Application::deliverDeviceToken(const std::string& token) {
    if (auto d = delegate_) d->didRegisterForRemoteNotifications(*this, token);
}

void Application::failRemoteRegistration(const std::string& error) {
    if (auto d = delegate_) d->didFailToRegisterForRemoteNotifications(*this, error);
}

std::optional<ApplicationDelegate::FetchResult> Application::deliverRemoteNotification(const nlohmann::json& userInfo) {
    // The delegate may keep the completion and call it later.
    auto result = std::make_shared<std::optional<ApplicationDelegate::FetchResult>>();
    if (auto d = delegate_) {
        d->didReceiveRemoteNotification(*this, userInfo, [result](ApplicationDelegate::FetchResult r) { *result = r; });
    }
    return *result;
}

void Application::reset() {
    delegate_.reset();
    keyWindow_.reset();
    state_ = State::Inactive;
    opened_.clear();
    schemes_.clear();
    apps_.clear();
    badge_ = 0;
    remoteRegistrations_ = 0;
    settings_.reset();
}

}  // namespace kit
