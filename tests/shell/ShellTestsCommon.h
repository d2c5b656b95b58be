#pragma once
// Shared set-up of the shell's screen tests: the screen driver, a local test
// service that the transport posts to, and a signed-out state.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Screen.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/KBTabbar.h"
#include "shell/KBTabbarController.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace shelltests {

inline double screenW() { return kit::Screen::main().bounds().width(); }
inline double screenH() { return kit::Screen::main().bounds().height(); }

// A screen test whose requests go to a local test service.
class ServiceScreenTest : public ScreenTest {
protected:
    TestService service;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
        // The home page's first-run guide has been seen: the shell's screens
        // are under test, not the guide over them.
        kit::UserDefaults::standard().setString("isFirstOperation", "NO");
    }
    void TearDown() override
    {
        // Close the client's connections before the service stops, so that it
        // does not wait for an exchange left open.
        kit::HttpClient::shared().cancelAll();
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
    }

    static std::shared_ptr<UserModel> signIn()
    {
        auto user = std::make_shared<UserModel>();
        user->username = "13800000000";
        user->token = "tok-1";
        user->autologin = 1;
        TempData::setuserdata(user);
        return user;
    }

    // The shell as the window's root, once the home tab's version question
    // has been answered.
    std::shared_ptr<KBTabbarController> showShell()
    {
        auto shell = ui.show(std::make_shared<KBTabbarController>());
        settleVersion();
        return shell;
    }
    void settleVersion(std::size_t count = 1)
    {
        ui.pumpUntil([&] { return service.count("getAppVersion") >= count && !ui.progressShowing(); }, 5,
                     "the version question");
        ui.pump();
    }
    static std::shared_ptr<KBTabbar> barOf(const std::shared_ptr<KBTabbarController>& shell)
    {
        return std::dynamic_pointer_cast<KBTabbar>(shell->tabBar());
    }
};

}  // namespace shelltests
