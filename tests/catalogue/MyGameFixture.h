#pragma once
// Set-up of the new-games and my-games screens' tests: the screen driver, a
// local test service, the shell or a navigation stack to show a screen in,
// a signed-in user, the expired-sign-in answers, and sample games.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/HallFixture.h"
#include "kit/ui/NavigationController.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "support/SignedInUser.h"

namespace mygametests {

using halltests::game;
using halltests::games;
using nlohmann::json;
using screentests::colourAt;
using screentests::sameColor;
using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;

// Date groups as game_trailer and lastest_online answer them.
inline json dateGroups(const std::vector<std::pair<std::string, json>>& groups)
{
    json out = json::array();
    for (const auto& [dc, list] : groups)
        out.push_back({{"dc", dc}, {"list", list}});
    return out;
}

class MyGamesTest : public halltests::CatalogueTest {
protected:
    static constexpr const char* kPhone = "13800000000";

    // A user stored and made current, as a sign-in leaves it.
    static std::shared_ptr<UserModel> signIn()
    {
        auto u = std::make_shared<UserModel>();
        u->username = kPhone;
        u->auth = "auth-1";
        u->token = "tok-1";
        u->autologin = 1;
        return screentests::storeAndSignIn(u);
    }

    // The answer of an expired sign-in, and the two outcomes of the silent
    // re-login that follows it.
    static Reply noLogin(const std::string& msg = "登录已过期") { return Reply::answer("fail", msg, "\"no_login\""); }
    void reLoginFails() { service.on("login_by_auth", Reply::answer("fail", "认证失败")); }
    void reLoginWorks()
    {
        service.on("login_by_auth", Reply::ok(R"({"username":"13800000000","auth":"auth-1","token":"tok-2"})"));
    }

    // The shell as the app shows it, once the home tab's requests are over.
    std::shared_ptr<KBTabbarController> shell;
    std::shared_ptr<KBTabbarController> showShell()
    {
        shell = ui.show(std::make_shared<KBTabbarController>());
        settle();
        return shell;
    }
    template <class VC>
    std::shared_ptr<VC> rootOfTab(std::size_t index)
    {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[index]);
        return std::dynamic_pointer_cast<VC>(nav->viewControllers().front());
    }

    // The sign-in screen presented over the window's root, if any.
    std::shared_ptr<LoginVC> presentedLogin()
    {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(ui.presentedViewController());
        if (!nav || nav->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<LoginVC>(nav->viewControllers().front());
    }
};

}  // namespace mygametests
