#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kit {
class ViewController;
}
class LoginVC;
class LoginVCDelegate;
struct UserModel;

// Keeps the sign-in alive: refreshes the current user's balances, renews an
// expired sign-in with the stored credential (`auth`) without asking the
// user, and holds the one way screens react when the service says that the
// sign-in has expired. Main thread only.
class UserHelper {
public:
    // Refreshes gold, points, tgid and uid of the current user in the
    // background (get_user_info). The result replaces the current user and
    // its stored row only while the same person is still signed in when the
    // answer arrives; an answer for someone who has since signed out, or
    // for a previous user, is dropped (logged).
    static void getUserInfo();
    // The same; `refreshed` runs once the refreshed record has become the
    // current user (not when the answer is refused or dropped).
    static void getUserInfo(std::function<void()> refreshed);

    // The silent re-login (login_by_auth), synchronous: blocks the main
    // thread until the answer or the transport's time-out. Sends nothing
    // and returns none when nobody is signed in. On "ok" the new user
    // record (autologin 1) is stored under the signed-in phone number and
    // becomes current, and the answer's `is_special` is kept in the user
    // defaults. Returns the parsed answer, or none when none came.
    static std::optional<nlohmann::json> reLogin1();

    // The same re-login through the asynchronous transport; an answer other
    // than "ok" signs the user out.
    static void reLogin();

    // The user of a sign-in or registration answer's `data` (an object):
    // the record with autologin 1 (under `phone` when the data names no
    // user), stored under `phone` and made the current user.
    static std::shared_ptr<UserModel> signInWith(const std::string& phone, const nlohmann::json& data);

    // True for an answer that says the sign-in has expired: `state` is not
    // "ok" and `data` is the text "no_login".
    static bool isNoLogin(const nlohmann::json& answer);

    // How a screen departs from the standard reaction to an expired
    // sign-in.
    struct NoLoginOptions {
        // Told of the outcome of the sign-in screen, if one is presented.
        std::weak_ptr<LoginVCDelegate> delegate;
        // Given to the sign-in screen ("1": cancelling it returns to home).
        std::string flag;
        // False: after a failed re-login only the toast is shown.
        bool presentLogin = true;
        // False: no re-login; the sign-in screen and the toast come at once.
        bool tryReLogin = true;
    };

    enum class NoLoginOutcome {
        NotExpired,  // the answer is not an expired sign-in: the screen's own business
        Renewed,     // the re-login succeeded; nothing is shown, the user repeats the action
        SignInAsked, // the re-login failed: sign-in presented (unless told not to) and msg toasted
    };

    // The expired-sign-in rule for the answer of a request that `screen`
    // made: re-login; when that fails, present a new sign-in screen inside a
    // new navigation controller over `screen` and toast the `msg` of
    // `answer` (not of the re-login's answer).
    static NoLoginOutcome handleNoLogin(const nlohmann::json& answer,
                                        const std::shared_ptr<kit::ViewController>& screen);
    static NoLoginOutcome handleNoLogin(const nlohmann::json& answer,
                                        const std::shared_ptr<kit::ViewController>& screen,
                                        const NoLoginOptions& options);

    // A new sign-in screen as the root of a new navigation controller,
    // presented modally and animated over `screen`. Returns the sign-in
    // screen.
    static std::shared_ptr<LoginVC> presentLogin(const std::shared_ptr<kit::ViewController>& screen,
                                                 std::weak_ptr<LoginVCDelegate> delegate = {},
                                                 const std::string& flag = {});
};
