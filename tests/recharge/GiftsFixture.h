#pragma once
// Set-up shared by the tests of the gift tab, the introduction tab, the
// questions panel and the explanations: the screen driver, a local test
// service, a signed-in user on demand, and the game detail page opened on a
// scripted game.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "recharge/GameDetailVC.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "support/ScreenAssertions.h"
#include "support/SignedInUser.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace giftstests {

using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;

// Writes the window to $VEXO_KEEP_SHOTS/<name>.png when that is set.
inline void keepShot(ScreenDriver& ui, const std::string& name)
{
    if (const char* dir = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(dir) + "/" + name + ".png");
}

// The colour of the run that covers character `index` of a label's text.
inline kit::Color colourAt(const kit::Label& label, std::size_t index)
{
    for (const auto& run : label.displayText().runs(label.textStyle()))
        if (index >= run.charStart && index < run.charEnd)
            return run.color;
    return kit::Color::clear();
}

// A gift pack as `cardlist` lists it.
inline nlohmann::json pack(const std::string& id, const std::string& name, const std::string& price,
                           const std::string& all = "100", const std::string& got = "25")
{
    return {{"id", id},
            {"plat_cardname", name},
            {"price", price},
            {"cardcontent", name + "：金币x1000，体力x50"},
            {"cardusage", "进入游戏后在设置-礼包兑换中输入兑换码"},
            {"cardcountall", all},
            {"cardcountget", got}};
}

// A game as get_clients_info answers it.
inline nlohmann::json game(nlohmann::json cardlist = nlohmann::json::array(), const std::string& platId = "2")
{
    return {{"cid", "9"},
            {"gamename", "星河战记"},
            {"client_type", "2"},
            {"genre_name", "角色扮演"},
            {"fsize", "120"},
            {"plat_name", "果盘"},
            {"plat_id", platId},
            {"plat_currency", "元宝"},
            {"f_pay_discount", "5.0"},
            {"n_pay_discount", "6.5"},
            {"de_discount", "7.0"},
            {"gameshoot1", ""},
            {"gameshoot2", ""},
            {"gameshoot3", ""},
            {"gamedes", "一款星际题材的角色扮演手游，三大种族，百种舰船，自由组建舰队，征战银河。"},
            {"cardlist", std::move(cardlist)}};
}

class PageTest : public ScreenTest {
protected:
    TestService service;
    std::shared_ptr<GameDetailVC> page;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        screentests::signOutAndClearFlag();
        // The tables that start-up makes.
        DBHelper db;
        db.inittables();
    }
    void TearDown() override
    {
        // Close the client's connections before the service stops.
        kit::HttpClient::shared().cancelAll();
        screentests::signOutAndClearFlag();
    }

    // A user stored in the database and made current.
    static std::shared_ptr<UserModel> signIn()
    {
        auto u = std::make_shared<UserModel>();
        u->username = "13800000000";
        u->auth = "auth-13800000000";
        u->token = "tok-1";
        u->intergral = "500";
        u->autologin = 1;
        return screentests::storeAndSignIn(u);
    }

    // Waits until `api` has been asked `count` times in all and every
    // exchange has ended, then runs the answers' callbacks.
    void settle(const std::string& api, std::size_t count = 1)
    {
        ui.pumpUntil([&] { return service.count(api) >= count && kit::HttpClient::shared().inFlight() == 0; }, 5,
                     "the answer of " + api);
        ui.pump();
    }

    // The page opened on `gameJson` as the root of a navigation controller,
    // once it has built itself.
    std::shared_ptr<GameDetailVC> openPage(const nlohmann::json& gameJson)
    {
        service.on("get_clients_info", Reply::ok(gameJson.dump()));
        page = std::make_shared<GameDetailVC>();
        page->setCid(gameJson.value("cid", "9"));
        ui.setRoot(std::make_shared<BaseNavVC>(page));
        ui.pumpUntil([&] { return page->btnView != nullptr && kit::HttpClient::shared().inFlight() == 0; }, 5,
                     "the game detail page");
        ui.pump();
        return page;
    }
};

}  // namespace giftstests
