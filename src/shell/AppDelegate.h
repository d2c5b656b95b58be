#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kit/clients/PushClientDelegate.h"
#include "kit/ui/ApplicationDelegate.h"

namespace kit {
class Window;
}

// The application's delegate: start-up (first screen, local database,
// restoring and re-signing the stored user, the outside clients), returning
// payment URLs, pushed messages and the badge count. Lives for the whole
// process; must be owned by a shared_ptr (the push client holds it weakly).
class AppDelegate : public kit::ApplicationDelegate,
                    public kit::PushClientDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    // The application's window.
    std::shared_ptr<kit::Window> window;
    // Remote notifications since the program last became active.
    int32_t badge = 0;

    // ---- application ---------------------------------------------------------
    bool didFinishLaunching(kit::Application& app, const nlohmann::json& launchOptions) override;
    void willResignActive(kit::Application& app) override {}
    void didEnterBackground(kit::Application& app) override {}
    void willEnterForeground(kit::Application& app) override {}
    void didBecomeActive(kit::Application& app) override;
    void willTerminate(kit::Application& app) override {}
    // "safepay" results go to the Alipay client; the app's own scheme
    // "vexo" posts "PayResult" with {"result": url}. Answers true for every
    // URL. Bytes of the URL that are not UTF-8 are taken as U+FFFD.
    bool openURL(kit::Application& app, const std::string& url, const std::string& sourceApplication,
                 const nlohmann::json& annotation) override;
    void didRegisterForRemoteNotifications(kit::Application& app, const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(kit::Application& app, const std::string& error) override;
    void didReceiveRemoteNotification(kit::Application& app, const nlohmann::json& userInfo,
                                      std::function<void(FetchResult)> completion) override;

    // Starts the push client with this delegate.
    void startSdkWith(const std::string& appID, const std::string& appKey, const std::string& appSecret);

    // ---- push client ------------------------------------------------------------
    void didRegisterClient(const std::string& clientId) override;
    // Stores a message payload (a JSON object with text `title` and `msg`,
    // optional `add_time` and `page_type`) in table msg, then acknowledges
    // it (90001) and posts "getMessage". Anything else is logged and
    // neither stored nor acknowledged.
    void didReceivePayload(const std::string& payload, const std::string& taskId, const std::string& msgId,
                           bool offLine, const std::string& appId) override;
    void didSendMessage(const std::string& messageId, int result) override;

    void registerRemoteNotification(kit::Application& app);

    static constexpr int kFeedbackAction = 90001;
};
