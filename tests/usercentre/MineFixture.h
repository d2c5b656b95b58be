#pragma once
// Set-up of the personal centre's screen tests and of the screens it opens:
// the screen driver, a local test service, a stored and signed-in user on
// demand, the shell at the personal-centre tab, screens pushed over a plain
// root, and kept shots.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/render/Surface.h"
#include "kit/ui/NavigationController.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "support/ScreenAssertions.h"
#include "support/ScreenDriver.h"
#include "support/ServiceBackedTest.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"
#include "usercentre/MineVC.h"

namespace minetests {

using screentests::sameColor;
using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;

constexpr const char* kPhone = "13812345678";

// Answers a paged list by the page asked for: pages[i] for page i + 1,
// JSON null after them; `held` keeps the answers until the test releases
// the api.
inline TestService::Handler byPage(std::vector<nlohmann::json> pages, bool held = false)
{
    return [pages, held](const RecordedRequest& r) {
        const int page = std::atoi(r.param("page").c_str());
        const nlohmann::json data = page >= 1 && page <= int(pages.size()) ? pages[page - 1] : nlohmann::json();
        const Reply reply = Reply::ok(data.dump());
        return held ? reply.held() : reply;
    };
}

class UserCentreTest : public screentests::ServiceBackedTest {
protected:
    // A user stored in the database (with the credential of the silent
    // re-login) and made current.
    static std::shared_ptr<UserModel> signIn(const std::string& gold = "120", const std::string& points = "860")
    {
        auto u = std::make_shared<UserModel>();
        u->username = kPhone;
        u->auth = "auth-1";
        u->token = "tok-1";
        u->gold = gold;
        u->intergral = points;
        u->uid = 10001;
        u->autologin = 1;
        return screentests::storeAndSignIn(u);
    }

    // The stored user row (empty when there is none).
    static DBHelper::Rows userRows()
    {
        DBHelper db;
        auto rows = db.getUser();
        db.close();
        return rows;
    }

    // The shell with the personal centre selected, once the transition is
    // over and (unless `wait` is false) the balance refresh has ended.
    std::shared_ptr<MineVC> openMine(bool wait = true)
    {
        shell = ui.show(std::make_shared<KBTabbarController>());
        settle();
        shell->setSelectedIndex(4);
        ui.advance(0.5);
        if (wait)
            settle();
        auto tab = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[4]);
        return std::dynamic_pointer_cast<MineVC>(tab->viewControllers().front());
    }

    // The sign-in screen presented inside its own navigation controller
    // (null when there is none).
    std::shared_ptr<LoginVC> presentedLogin()
    {
        auto presented = std::dynamic_pointer_cast<BaseNavVC>(ui.presentedViewController());
        return presented ? std::dynamic_pointer_cast<LoginVC>(presented->viewControllers().front()) : nullptr;
    }

    // `vc` pushed over a plain root screen, once it has appeared.
    template <class VC>
    std::shared_ptr<VC> push(std::shared_ptr<VC> vc)
    {
        nav = std::make_shared<BaseNavVC>(std::make_shared<BaseVC>());
        ui.setRoot(nav);
        nav->push(vc, false);
        ui.advance(0.5);
        return vc;
    }

    // Whether some pixel of the last render inside `rect` (window points)
    // has the colour `rgb`, give or take a few levels (anti-aliased text
    // keeps its colour only in the middle of its strokes).
    bool anyPixelNear(const kit::Rect& rect, std::uint32_t rgb)
    {
        const kit::Surface& s = ui.lastRender();
        const kit::Color want = kit::Color::fromHex(rgb);
        const double scale = s.scale();
        for (int y = int(rect.y() * scale); y < int(rect.maxY() * scale); ++y)
            for (int x = int(rect.x() * scale); x < int(rect.maxX() * scale); ++x) {
                const kit::Color c = s.colorAt(x / scale, y / scale);
                if (std::fabs(c.r - want.r) < 8.0 / 255 && std::fabs(c.g - want.g) < 8.0 / 255 &&
                    std::fabs(c.b - want.b) < 8.0 / 255)
                    return true;
            }
        return false;
    }

    std::shared_ptr<KBTabbarController> shell;
    std::shared_ptr<kit::NavigationController> nav;
};

}  // namespace minetests
