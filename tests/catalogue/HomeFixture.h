#pragma once
// Set-up of the home page's and the game search's screen tests: the screen
// driver, a local test service that answers the home page's lists by their
// filters, and sample games.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue/HomeVC.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "service/GameModel.h"
#include "shell/KBTabbarController.h"
#include "support/ScreenAssertions.h"
#include "support/ScreenDriver.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"

namespace hometests {

using nlohmann::json;
using screentests::sameColor;
using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;

// `n` games as the service lists them: "<prefix>1", "<prefix>2", ...; the
// first is a first release.
inline json games(int n, const std::string& prefix, const std::string& clientType = "2")
{
    json list = json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back({{"cid", std::to_string(900 + i)},
                        {"gameid", std::to_string(90 + i)},
                        {"gamename", prefix + std::to_string(i)},
                        {"gameicon", ""},
                        {"client_type", clientType},
                        {"is_first", i == 1 ? "1" : "0"},
                        {"genre_name", "角色扮演"},
                        {"i_size", "512"},
                        {"fsize", "512"},
                        {"gameintro", "一句话介绍" + std::to_string(i)},
                        {"i_min_discount", "3.5"},
                        {"f_pay_discount", "3.0"},
                        {"plat_name", "星河平台"}});
    return list;
}

inline Reply listReply(const json& list) { return Reply::ok(list.dump()); }

// The carousels' picture lists.
inline json ads(int n1, int n2, int n3)
{
    auto urls = [](const char* name, int n) {
        json list = json::array();
        for (int i = 1; i <= n; ++i)
            list.push_back(std::string("http://127.0.0.1:9/") + name + "-" + std::to_string(i) + ".png");
        return list;
    };
    return {{"ad1", urls("ad1", n1)}, {"ad2", urls("ad2", n2)}, {"ad3", urls("ad3", n3)}};
}

// A screen test of the catalogue: a local test service, nobody signed in,
// the home page's guide already seen.
class CatalogueTest : public ScreenTest {
protected:
    // The lists that the scripted service answers with: declared before the
    // service, so that they outlive the threads that read them.
    json newest = games(8, "新游");
    json hot = games(3, "热游");
    json h5 = games(12, "页游", "3");
    TestService service;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        screentests::signOutAndClearFlag();
        // The guide has its own tests.
        kit::UserDefaults::standard().setString("isFirstOperation", "NO");
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        screentests::signOutAndClearFlag();
    }
};

class HomeTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // The three lists by their filters, as the service would tell them apart.
        service.on("gamelist", [this](const RecordedRequest& r) {
            if (r.param("client_type") == "3")
                return listReply(h5);
            return listReply(r.param("hot") == "1" ? hot : newest);
        });
        service.on("ad_list", Reply::ok(ads(3, 2, 2).dump()));
    }

    // A user stored and made current, as a sign-in leaves it.
    static void signIn()
    {
        auto u = std::make_shared<UserModel>();
        u->username = "13800000000";
        u->auth = "auth-1";
        u->token = "tok-1";
        u->autologin = 1;
        screentests::storeAndSignIn(u);
    }

    // The shell as the app shows it, and its home page.
    std::shared_ptr<KBTabbarController> shell;
    std::shared_ptr<HomeVC> home;

    std::shared_ptr<HomeVC> showHome()
    {
        shell = ui.show(std::make_shared<KBTabbarController>());
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[0]);
        home = std::dynamic_pointer_cast<HomeVC>(nav->viewControllers().front());
        return home;
    }
    // The home page once its chain has ended (built or not).
    std::shared_ptr<HomeVC> showBuiltHome()
    {
        showHome();
        settle();
        EXPECT_NE(home->headView, nullptr) << "the page was not built";
        return home;
    }

    // Waits until no exchange is under way and the chain has ended.
    void settle()
    {
        ui.pumpUntil([&] { return kit::HttpClient::shared().inFlight() == 0 && !home->chainRunning(); }, 5,
                     "the home page's requests");
        ui.pump();
    }

    // Drags the page, as a user would, until `view` lies wholly between
    // the header and the tab bar.
    void bringIntoView(const kit::ViewPtr& view)
    {
        const double top = 64, bottom = screenH() - 49;
        for (int i = 0; i < 20; ++i) {
            const kit::Rect r = view->convertRectTo(view->bounds(), nullptr);
            if (r.minY() >= top && r.maxY() <= bottom)
                return;
            ui.scroll(home->mainScroll, r.minY() < top ? std::max(-300.0, r.minY() - top - 10)
                                                       : std::min(300.0, r.maxY() - bottom + 10));
            ui.settle(home->mainScroll);  // a drag past an end springs back
        }
    }
    // A long drag down and the page at rest at its top.
    void scrollToTop()
    {
        ui.scroll(home->mainScroll, -2000);
        ui.settle(home->mainScroll);
    }

    // A user's pull-down on the page.
    void pullDown() { ui.pullDown(home->mainScroll, kit::RefreshHeader::kHeight + 10); }
};

}  // namespace hometests
