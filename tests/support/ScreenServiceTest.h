#pragma once
// A screen test whose requests go to a local test service: the service's
// address set, nobody signed in, the tables that start-up makes; the
// client's connections are closed before the service stops.
#include <string>

#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "service/DBHelper.h"
#include "support/ScreenDriver.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"

namespace screentests {

class ScreenServiceTest : public ScreenTest {
protected:
    TestService service;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        signOutAndClearFlag();
        DBHelper db;
        db.inittables();
        db.close();
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        signOutAndClearFlag();
    }

    // Waits until no exchange is under way any more, then runs what is due.
    void settle()
    {
        ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the exchanges to end");
        ui.pump();
    }
    // Waits until `api` has been asked `count` times and every exchange has
    // ended.
    void settle(const std::string& api, std::size_t count = 1)
    {
        ui.pumpUntil([&] { return service.count(api) >= count && kit::HttpClient::shared().inFlight() == 0; }, 5,
                     "the answer of " + api);
        ui.pump();
    }
};

}  // namespace screentests
