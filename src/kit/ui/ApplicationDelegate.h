#pragma once
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kit {

class Application;

// The app's side of the application: launch, activity changes, URLs that
// open the app, remote notifications. Every hook is optional.
class ApplicationDelegate {
public:
    enum class FetchResult { NewData, NoData, Failed };

    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application& app, const nlohmann::json& launchOptions) { return true; }
    virtual void willResignActive(Application& app) {}
    virtual void didEnterBackground(Application& app) {}
    virtual void willEnterForeground(Application& app) {}
    virtual void didBecomeActive(Application& app) {}
    virtual void willTerminate(Application& app) {}
    // A URL opened the app (from another app or the system).
    virtual bool openURL(Application& app, const std::string& url, const std::string& sourceApplication,
                         const nlohmann::json& annotation) {
        return false;
    }
    // The device token (raw bytes) or the reason registration failed.
    virtual void didRegisterForRemoteNotifications(Application& app, const std::string& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotifications(Application& app, const std::string& error) {}
    virtual void didReceiveRemoteNotification(Application& app, const nlohmann::json& userInfo,
                                              std::function<void(FetchResult)> completion) {
        if (completion) completion(FetchResult::NoData);
    }
};

}  // namespace kit
