#pragma once
// Set-up of the game detail page's screen tests: the screen driver, a local
// test service, a stored and signed-in user on demand, and the page pushed
// onto a navigation stack on a scripted game.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "recharge/GameDetailVC.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "support/ScreenAssertions.h"
#include "support/SignedInUser.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace rechargetests {

using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;
using screentests::sameColor;

// The colour of the run that covers character `index` of a label's text.
inline kit::Color colourAt(const kit::Label& label, std::size_t index)
{
    for (const auto& run : label.displayText().runs(label.textStyle()))
        if (index >= run.charStart && index < run.charEnd)
            return run.color;
    return kit::Color::clear();
}

// The size of the font of the run that covers character `index`.
inline double fontSizeAt(const kit::Label& label, std::size_t index)
{
    for (const auto& run : label.displayText().runs(label.textStyle()))
        if (index >= run.charStart && index < run.charEnd)
            return run.font.size;
    return 0;
}

// A game as get_clients_info answers it: a mobile game of provider 1.
inline nlohmann::json game(const std::string& clientType = "2")
{
    return {{"cid", "9"},
            {"gamename", "星河战记"},
            {"client_type", clientType},
            {"genre_name", "角色扮演"},
            {"fsize", "120"},
            {"gameicon", ""},
            {"plat_name", "Kivra"},
            {"plat_id", "1"},
            {"plat_currency", "元宝"},
            {"f_pay_discount", "8.5"},
            {"n_pay_discount", "9.2"},
            {"de_discount", "9.5"},
            {"download_url", "http://127.0.0.1:1/down?g=9"},
            {"cardlist", nlohmann::json::array()}};
}

// Accounts as get_history_account lists them: "account01", "account02", ...
inline nlohmann::json accounts(int n)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "account%02d", i);
        list.push_back({{"plat_username", name}, {"plat_id", "1"}});
    }
    return list;
}

class RechargeTest : public ScreenTest {
protected:
    TestService service;
    std::shared_ptr<GameDetailVC> page;
    std::shared_ptr<kit::NavigationController> nav;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        screentests::signOutAndClearFlag();
        DBHelper db;  // the tables that start-up makes
        db.inittables();
        db.close();
    }
    void TearDown() override
    {
        // Close the client's connections before the service stops.
        kit::HttpClient::shared().cancelAll();
        screentests::signOutAndClearFlag();
    }

    // A user stored in the database (with the credential of the silent
    // re-login) and made current.
    static std::shared_ptr<UserModel> signIn()
    {
        auto u = std::make_shared<UserModel>();
        u->username = "13800000000";
        u->auth = "auth-1";
        u->token = "tok-1";
        u->gold = "300";
        u->autologin = 1;
        return screentests::storeAndSignIn(u);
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

    // The page pushed onto a navigation stack over a plain root screen, on
    // `gameJson`, once it has built itself.
    std::shared_ptr<GameDetailVC> openPage(const nlohmann::json& gameJson = game())
    {
        service.on("get_clients_info", Reply::ok(gameJson.dump()));
        nav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(nav);
        page = std::make_shared<GameDetailVC>();
        page->setCid(gameJson.value("cid", "9"));
        nav->push(page, false);
        ui.advance(0.5);
        ui.pumpUntil([&] { return page->btnView != nullptr && kit::HttpClient::shared().inFlight() == 0; }, 5,
                     "the game detail page");
        ui.pump();
        return page;
    }

    // Types `text` into the quantity field and leaves it (the end-of-editing
    // rule runs).
    void enterQuantity(const std::string& text)
    {
        ui.replaceText(page->moneyText, text);
        ui.dismissKeyboard();
    }
    void enterAccount(const std::string& text)
    {
        ui.replaceText(page->accText, text);
        ui.dismissKeyboard();
    }

    // Account and quantity typed and priced (is_first_pay answered with
    // `firstPay`), ready for "确认订单".
    void priceOrder(const std::string& account = "player01", const std::string& quantity = "100",
                    const std::string& firstPay = R"({"is_first_pay":1})")
    {
        service.on("is_first_pay", Reply::ok(firstPay));
        enterAccount(account);
        const std::size_t before = service.count("is_first_pay");
        enterQuantity(quantity);
        settle("is_first_pay", before + 1);
    }

    // Writes the window to <dir>/<name>.png: $VEXO_KEEP_SHOTS when set, else
    // the test's home folder. Returns the path.
    std::string shot(const std::string& name)
    {
        const char* keep = std::getenv("VEXO_KEEP_SHOTS");
        const std::string dir = keep ? keep : ui.home();
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/" + name + ".png";
        EXPECT_TRUE(ui.shot(path)) << path;
        return path;
    }
};

}  // namespace rechargetests
