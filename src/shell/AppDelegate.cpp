#include "shell/AppDelegate.h"

#include <cctype>

#include "kit/clients/AlipayClient.h"
#include "kit/clients/PushClient.h"
#include "kit/clients/StatisticsClient.h"
#include "kit/clients/WeChatClient.h"
#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/UserNotificationSettings.h"
#include "kit/ui/Window.h"
#include "service/DBHelper.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/FirstVC.h"
#include "shell/KBTabbarController.h"
#include "shell/UserHelper.h"

namespace {

std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Brings back the stored user when it asked to stay signed in, and signs it
// in again (synchronously). Leaves nobody signed in when there is no such
// user or the service does not take the stored credential.
void restoreStoredUser(DBHelper& db)
{
    auto rows = db.getUser();
    if (rows.empty() || rows.front().intForColumn("autologin") != 1) {
        db.close();
        TempData::setuserdata(nullptr);
        return;
    }
    const auto& row = rows.front();
    auto user = std::make_shared<UserModel>();
    user->username = row.stringForColumn("username");
    user->auth = row.stringForColumn("auth");
    user->intergral = row.stringForColumn("intergral");
    user->gold = row.stringForColumn("gold");
    user->tgid = row.intForColumn("tgid");
    user->uid = row.intForColumn("uid");
    user->token = row.stringForColumn("token");
    user->autologin = 1;
    TempData::setuserdata(user);
    db.close();

    auto answer = UserHelper::reLogin1();
    // The row keeps autologin 1, so the next start tries again.
    if (!answer || !answer->is_object() || JsonRead::text(*answer, "state") != "ok")
        TempData::setuserdata(nullptr);
}

}  // namespace

bool AppDelegate::didFinishLaunching(kit::Application& app, const nlohmann::json& launchOptions)
{
    window = std::make_shared<kit::Window>(kit::Screen::main().bounds());
    // Key (not yet visible) at once, so that the network alert of the
    // start-up re-login has a window to show in.
    window->makeKeyWindow();

    auto& defaults = kit::UserDefaults::standard();
    if (defaults.stringForKey("isFirstOpen") == "NO") {
        window->setRootViewController(std::make_shared<KBTabbarController>());
        window->backgroundColor = kit::Color::white();
    } else {
        window->setRootViewController(std::make_shared<FirstVC>());
        // Written at once: a start after the program was killed during the
        // guide pages opens the shell.
        defaults.setString("isFirstOpen", "NO");
        defaults.synchronize();
    }

    {
        DBHelper db;
        db.inittables();
        restoreStoredUser(db);
    }

    kit::WeChatClient::shared().registerApp(kit::Settings::get("wechat_app_id"));

    badge = 0;
    startSdkWith(kit::Settings::get("push_app_id"), kit::Settings::get("push_app_key"),
                 kit::Settings::get("push_app_secret"));
    registerRemoteNotification(app);

    window->makeKeyAndVisible();

    // Taken now, after the re-login: a signed-in user's own channel wins.
    auto& stats = kit::StatisticsClient::shared();
    stats.setLogEnabled(false);
    const std::string channel = ServerController::gettgid();
    auto user = TempData::getuserdata();
    if (!user || user->tgid == 0)
        kit::Log::line("tgid " + channel);
    stats.start(kit::Settings::get("stats_app_key"), channel);
    return true;
}

void AppDelegate::didBecomeActive(kit::Application& app)
{
    badge = 0;
    kit::PushClient::shared().resetBadge();
    app.setApplicationIconBadgeNumber(0);
}

bool AppDelegate::openURL(kit::Application& app, const std::string& address, const std::string& sourceApplication,
                          const nlohmann::json& annotation)
{
    // Another app's bytes: UTF-8 from here on, for the log, the payment
    // clients and the notification's JSON alike.
    const std::string url = kit::validUtf8(address);
    kit::Log::line("url " + url);
    const kit::URL parsed = kit::URL::parse(url);
    if (parsed.host == "safepay") {
        kit::AlipayClient::shared().processOrderWithPaymentResult(
            url, [](const nlohmann::json& result) { kit::Log::line("result = " + kit::jsonText(result)); });
    } else if (parsed.scheme == kit::Settings::get("wechat_app_id")) {
        // WeChat returning after a share: nothing to do.
    } else if (lower(parsed.scheme) == "vexo") {
        kit::NotificationCenter::defaultCenter().post("PayResult", {{"result", url}});
    }
    return true;
}

void AppDelegate::didRegisterForRemoteNotifications(kit::Application& app, const std::string& deviceToken)
{
    static const char* hex = "0123456789abcdef";
    std::string token;
    token.reserve(deviceToken.size() * 2);
    for (unsigned char c : deviceToken) {
        token += hex[c >> 4];
        token += hex[c & 0x0F];
    }
    kit::Log::line("\n>>>[DeviceToken Success]:" + token + "\n\n");
    kit::PushClient::shared().registerDeviceToken(token);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(kit::Application& app, const std::string& error)
{
    kit::Log::line("远程通知注册失败 " + error);
}

void AppDelegate::didReceiveRemoteNotification(kit::Application& app, const nlohmann::json& userInfo,
                                               std::function<void(FetchResult)> completion)
{
    badge += 1;
    kit::PushClient::shared().setBadge(badge);
    app.setApplicationIconBadgeNumber(badge);
    if (completion)
        completion(FetchResult::NoData);
}

void AppDelegate::startSdkWith(const std::string& appID, const std::string& appKey, const std::string& appSecret)
{
    auto& push = kit::PushClient::shared();
    push.start(appID, appKey, appSecret, std::static_pointer_cast<kit::PushClientDelegate>(shared_from_this()));
    push.setBackgroundEnabled(true);
    push.setLocationEnabled(true, true);
}

void AppDelegate::didRegisterClient(const std::string& reported)
{
    // Kept in the user defaults' JSON: UTF-8 like every text there.
    const std::string clientId = kit::validUtf8(reported);
    kit::UserDefaults::standard().setString("clientId", clientId);
    kit::Log::line("clientId " + clientId);
}

void AppDelegate::didReceivePayload(const std::string& payload, const std::string& taskId,
                                    const std::string& msgId, bool offLine, const std::string& appId)
{
    const nlohmann::json message = kit::BoundedJson::parse(payload).value_or(nlohmann::json());
    if (!message.is_object()) {
        kit::Log::line("push payload is not a JSON object; ignored (task " + taskId + ")");
        return;
    }
    auto title = message.find("title");
    auto text = message.find("msg");
    if (title == message.end() || !title->is_string() || text == message.end() || !text->is_string()) {
        kit::Log::line("push payload without text title and msg; ignored (task " + taskId + ")");
        return;
    }

    // Delivered at least once: a message that comes again (the app was
    // ended after storing it, before acknowledging it) is stored once, and
    // acknowledged again.
    DBHelper db;
    const DBHelper::Stored stored = db.addPushedMessage(msgId, title->get<std::string>(), text->get<std::string>(),
                                                        JsonRead::integer(message, "add_time").value_or(0),
                                                        JsonRead::integer(message, "page_type").value_or(0));
    db.close();
    if (stored == DBHelper::Stored::Failed) {
        kit::Log::line("push payload could not be stored; not acknowledged (task " + taskId + ")");
        return;
    }

    kit::PushClient::shared().sendFeedback(kFeedbackAction, taskId, msgId);
    if (stored == DBHelper::Stored::Again) {
        kit::Log::line("push message " + msgId + " is stored already; acknowledged again (task " + taskId + ")");
        return;
    }
    kit::NotificationCenter::defaultCenter().post("getMessage", {{"msg", "1"}});
}

void AppDelegate::didSendMessage(const std::string& messageId, int result)
{
    kit::Log::line("Received sendmessage:" + messageId + " result:" + std::to_string(result));
}

void AppDelegate::registerRemoteNotification(kit::Application& app)
{
    kit::UserNotificationSettings::Action one;
    one.identifier = "ACTION_ONE";
    one.title = "取消";
    one.activatesInBackground = true;
    one.destructive = false;
    one.authenticationRequired = false;
    kit::UserNotificationSettings::Action two = one;
    two.identifier = "ACTION_TWO";
    two.title = "回复";

    kit::UserNotificationSettings settings;
    settings.types = kit::UserNotificationSettings::Badge | kit::UserNotificationSettings::Sound |
                     kit::UserNotificationSettings::Alert;
    settings.categories.push_back({"ACTIONABLE", {one, two}});

    app.registerForRemoteNotifications();
    app.registerUserNotificationSettings(settings);
}
