#pragma once
// A screen test whose requests go to a local test service: the service's
// address set, nobody signed in, the database tables that start-up makes;
// at the end the client's connections closed before the service stops.
// With helpers to wait for the exchanges and to keep a drawing of the window.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "service/DBHelper.h"
#include "support/ScreenDriver.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"

namespace screentests {

class ServiceBackedTest : public ScreenTest {
protected:
    TestService service;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        signOutAndClearFlag();
        // The home page's first-run guide has been seen: the screens under
        // test lie in the shell without the guide over them.
        kit::UserDefaults::standard().setString("isFirstOperation", "NO");
        DBHelper db;
        db.inittables();
        db.close();
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        signOutAndClearFlag();
    }

    // Waits until `api` has been asked `count` times in all and every
    // exchange has ended, then runs what is due.
    void settle(const std::string& api, std::size_t count = 1)
    {
        ui.pumpUntil([&] { return service.count(api) >= count && kit::HttpClient::shared().inFlight() == 0; }, 5,
                     "the answer of " + api);
        ui.pump();
    }
    // Waits until `api` has been answered `count` times in all while
    // `held` exchanges stay held by the service (Reply::held), then runs
    // what is due: an answer that comes before a held one.
    void settleWhileHeld(const std::string& api, std::size_t count, std::size_t held = 1)
    {
        ui.pumpUntil([&] { return service.count(api) >= count && kit::HttpClient::shared().inFlight() == held; }, 5,
                     "the answer of " + api);
        ui.pump();
    }
    // Waits until no exchange is under way, then runs what is due.
    void settle()
    {
        ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the exchanges to end");
        ui.pump();
    }

    // Writes the window to <dir>/<name>.png: $VEXO_KEEP_SHOTS when set, else
    // the test's home folder.
    void shot(const std::string& name)
    {
        const char* keep = std::getenv("VEXO_KEEP_SHOTS");
        const std::string dir = keep ? keep : ui.home();
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(ui.shot(dir + "/" + name + ".png")) << name;
    }
};

}  // namespace screentests
