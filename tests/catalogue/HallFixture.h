#pragma once
// Set-up of the catalogue list screens' tests (game hall, ranking, server
// table): the screen driver, a local test service, a navigation stack the
// screen is pushed onto as the home page pushes it, and sample games.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "support/ScreenAssertions.h"
#include "support/ServiceBackedTest.h"

namespace halltests {

using screentests::colourAt;
using screentests::sameColor;
using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;

// A game offer as the service lists it.
inline nlohmann::json game(const std::string& cid, const std::string& name, const std::string& clientType = "2")
{
    return {{"cid", cid},
            {"gameid", cid},
            {"gamename", name},
            {"client_type", clientType},
            {"genre_name", "角色扮演"},
            {"fsize", "512"},
            {"i_size", "480"},
            {"gameicon", ""},
            {"gameintro", name + "的简介"},
            {"plat_name", "星河平台"},
            {"plat_color", "#36b37e"},
            {"f_pay_discount", "3.5"},
            {"i_min_discount", "4.0"}};
}

// `n` games named "游戏<first>", "游戏<first + 1>", ... with cids from `first`.
inline nlohmann::json games(int n, int first = 1, const std::string& clientType = "2")
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = first; i < first + n; ++i)
        list.push_back(game(std::to_string(i), "游戏" + std::to_string(i), clientType));
    return list;
}

// The screen pushed onto a navigation stack as the home page pushes it.
class CatalogueTest : public screentests::ServiceBackedTest {
protected:
    std::shared_ptr<kit::NavigationController> nav;

    // `vc` pushed over a plain root screen, with the tab bar hidden.
    template <class VC>
    std::shared_ptr<VC> open(std::shared_ptr<VC> vc)
    {
        nav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(nav);
        vc->setHidesBottomBarWhenPushed(true);
        nav->push(vc, false);
        ui.advance(0.5);
        return vc;
    }
};

}  // namespace halltests
