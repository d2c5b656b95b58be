#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/ApplicationDelegate.h"
#include "kit/ui/UserNotificationSettings.h"

namespace kit {

class Window;

// The running application: its delegate, its key window, the URLs it opens
// in other apps, its icon badge and its notification registration.
//
// The operating system's side (launching, URLs and notifications arriving,
// activity changes) is played by the entry points under "system events",
// which the runnable app and tests call.
class Application {
public:
    enum class State { Active, Inactive, Background };

    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    State applicationState() const { return state_; }

    // ---- opening other apps --------------------------------------------
    // Records the URL and answers whether an app takes it (canOpenURL).
    bool openURL(const std::string& url);
    // By the URL's scheme: http and https are taken; other schemes only
    // after setCanOpenScheme(scheme, true).
    bool canOpenURL(const std::string& url) const;
    void setCanOpenScheme(const std::string& scheme, bool canOpen);
    const std::vector<std::string>& openedURLs() const { return opened_; }
    // Another app installed for `scheme` (a stand-in played in a sandbox
    // run): the scheme can be opened, and each of its URLs the application
    // opens reaches `app` on the next turn, as the system switches apps.
    using InstalledApp = std::function<void(const std::string& url)>;
    void installApp(const std::string& scheme, InstalledApp app);

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }

    // ---- notifications --------------------------------------------------
    // Asks for a device token; the system answers through
    // deliverDeviceToken or failRemoteRegistration.
    void registerForRemoteNotifications() { ++remoteRegistrations_; }
    int remoteRegistrationCount() const { return remoteRegistrations_; }
    void registerUserNotificationSettings(const UserNotificationSettings& settings) { settings_ = settings; }
    const std::optional<UserNotificationSettings>& userNotificationSettings() const { return settings_; }

    // ---- system events ----------------------------------------------------
    // didFinishLaunching, then the app becomes active.
    bool launch(const nlohmann::json& launchOptions = nullptr);
    // A URL arrives from `sourceApplication`; returns the delegate's answer.
    bool deliverURL(const std::string& url, const std::string& sourceApplication = {},
                    const nlohmann::json& annotation = nullptr);
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    void deliverDeviceToken(const std::string& token);
    void failRemoteRegistration(const std::string& error);
    // Returns the fetch result the delegate reported (if it did).
    std::optional<ApplicationDelegate::FetchResult> deliverRemoteNotification(const nlohmann::json& userInfo);

    // Back to a fresh application (tests).
    void reset();

private:
    Application() = default;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::weak_ptr<Window> keyWindow_;
    State state_ = State::Inactive;
    std::vector<std::string> opened_;
    std::map<std::string, bool> schemes_;
    std::map<std::string, InstalledApp> apps_;
    int badge_ = 0;
    int remoteRegistrations_ = 0;
    std::optional<UserNotificationSettings> settings_;
};

}  // namespace kit
