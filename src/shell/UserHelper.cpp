#include "shell/UserHelper.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "service/DBHelper.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"

namespace {

bool stateIsOk(const nlohmann::json& answer)
{
    return answer.is_object() && JsonRead::text(answer, "state") == "ok";
}

std::string clientIdOrZero()
{
    return kit::UserDefaults::standard().stringForKey("clientId").value_or("0");
}

// The `is_special` of a sign-in answer's data, kept for the game lists; an
// answer without one removes the stored value.
void keepIsSpecial(const nlohmann::json& data)
{
    auto& defaults = kit::UserDefaults::standard();
    auto it = data.find("is_special");
    if (it == data.end() || it->is_null())
        defaults.removeObjectForKey("is_special");
    else
        defaults.setObject("is_special", *it);
}

// Applies an "ok" answer of the re-login: the new record replaces the
// signed-in user `before`, in the database and as the current user.
void applyReLogin(const nlohmann::json& answer, const UserModel& before)
{
    const nlohmann::json& data = JsonRead::member(answer, "data");
    if (!data.is_object()) {
        kit::Log::line("relogin answer without user data; keeping the current user");
        return;
    }
    keepIsSpecial(data);
    auto user = UserModel::modelWithDict(data);
    user->autologin = 1;
    // The row and every user-scoped request need the phone number and the
    // credential; an answer that leaves them out keeps the ones we had.
    if (!user->username)
        user->username = before.username;
    if (!user->auth)
        user->auth = before.auth;
    DBHelper db;
    db.changeUserInfo(before.username, *user);
    TempData::setuserdata(user);
    db.close();
}

}  // namespace

std::optional<nlohmann::json> UserHelper::reLogin1()
{
    auto current = TempData::getuserdata();
    if (!current)
        return std::nullopt;
    const UserModel before = *current;
    auto answer = ServerController::synchronousLogin(before.username, before.auth,
                                                     kit::UserDefaults::standard().stringForKey("deviceId"),
                                                     clientIdOrZero());
    if (!answer)
        return std::nullopt;
    if (stateIsOk(*answer))
        applyReLogin(*answer, before);
    return answer;
}

void UserHelper::reLogin()
{
    auto current = TempData::getuserdata();
    if (!current)
        return;
    const UserModel before = *current;
    ServerController::testLogin(
        before.username, before.auth, kit::UserDefaults::standard().stringForKey("deviceId"), clientIdOrZero(),
        [before](const nlohmann::json& answer) {
            kit::Log::line("relogin " + kit::jsonText(answer));  // the log masks its secrets
            auto now = TempData::getuserdata();
            if (!now || now->username != before.username) {
                kit::Log::line("relogin answer for a user who is no longer signed in; dropped");
                return;
            }
            if (stateIsOk(answer))
                applyReLogin(answer, before);
            else
                TempData::setuserdata(nullptr);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void UserHelper::getUserInfo() { getUserInfo(nullptr); }

void UserHelper::getUserInfo(std::function<void()> refreshed)
{
    auto current = TempData::getuserdata();
    if (!current)
        return;
    const std::optional<std::string> phone = current->username;
    ServerController::getUserInfo(
        current->username, current->token,
        [phone, refreshed](const nlohmann::json& answer) {
            if (!stateIsOk(answer))
                return;
            const nlohmann::json& data = JsonRead::member(answer, "data");
            if (!data.is_object()) {
                kit::Log::line("user info answer without data; nothing changed");
                return;
            }
            // The answer belongs to the user who was signed in when it was
            // asked for. When that user has signed out, or someone else has
            // signed in, it must not bring the old user back nor touch the
            // other user's row.
            auto now = TempData::getuserdata();
            if (!now || now->username != phone) {
                kit::Log::line("user info answer for a user who is no longer signed in; dropped");
                return;
            }
            // Phone number, credential and token are the signed-in user's
            // current ones (a re-login may have renewed the token meanwhile).
            auto user = std::make_shared<UserModel>();
            user->username = now->username;
            user->auth = now->auth;
            user->token = now->token;
            user->intergral = JsonRead::text(data, "intergral");
            user->gold = JsonRead::text(data, "gold");
            user->tgid = JsonRead::integer(data, "tgid").value_or(0);
            user->uid = JsonRead::integer(data, "uid").value_or(0);
            user->autologin = 1;
            DBHelper db;
            db.changeUserInfo(phone, *user);
            TempData::setuserdata(user);
            db.close();
            if (refreshed)
                refreshed();
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

std::shared_ptr<UserModel> UserHelper::signInWith(const std::string& phone, const nlohmann::json& data)
{
    auto user = UserModel::modelWithDict(data);
    user->autologin = 1;
    if (!user->username)
        user->username = phone;
    DBHelper db;
    db.loginWithUsername(phone, *user);
    TempData::setuserdata(user);
    db.close();
    return user;
}

bool UserHelper::isNoLogin(const nlohmann::json& answer)
{
    if (!answer.is_object() || stateIsOk(answer))
        return false;
    auto it = answer.find("data");
    return it != answer.end() && it->is_string() && it->get<std::string>() == "no_login";
}

UserHelper::NoLoginOutcome UserHelper::handleNoLogin(const nlohmann::json& answer,
                                                     const std::shared_ptr<kit::ViewController>& screen)
{
    return handleNoLogin(answer, screen, NoLoginOptions{});
}

UserHelper::NoLoginOutcome UserHelper::handleNoLogin(const nlohmann::json& answer,
                                                     const std::shared_ptr<kit::ViewController>& screen,
                                                     const NoLoginOptions& options)
{
    if (!isNoLogin(answer))
        return NoLoginOutcome::NotExpired;
    if (options.tryReLogin) {
        auto relogin = reLogin1();
        if (relogin && stateIsOk(*relogin))
            return NoLoginOutcome::Renewed;
    }
    if (options.presentLogin && screen)
        presentLogin(screen, options.delegate, options.flag);
    if (auto msg = JsonRead::text(answer, "msg"))
        ToolClass::showMessage(*msg);
    return NoLoginOutcome::SignInAsked;
}

std::shared_ptr<LoginVC> UserHelper::presentLogin(const std::shared_ptr<kit::ViewController>& screen,
                                                  std::weak_ptr<LoginVCDelegate> delegate, const std::string& flag)
{
    auto login = std::make_shared<LoginVC>();
    login->setDelegate(std::move(delegate));
    if (!flag.empty())
        login->setFlag(flag);
    auto nav = std::make_shared<BaseNavVC>(login);
    if (!screen)
        return login;
    // A failed silent re-login may have left the transport's network alert
    // over the screen. The sign-in screen goes under it: the alert is taken
    // down, the sign-in screen presented and the same alert put back on top,
    // so the user reads the alert first and then finds the sign-in screen.
    auto base = screen->rootAncestor();
    auto alert = std::dynamic_pointer_cast<kit::AlertController>(base ? base->presentedViewController() : nullptr);
    if (alert)
        base->dismiss(false);
    screen->present(nav, true);
    if (alert)
        nav->present(alert, false);
    return login;
}
