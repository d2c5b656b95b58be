#pragma once
// Set-up shared by the tests of the order popups and the payment result
// screens: the screen driver, a local test service that the transport posts
// to, a stored and signed-in user, and a plain host screen for popups.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace popuptests {

inline double screenW() { return kit::Screen::main().bounds().width(); }
inline double screenH() { return kit::Screen::main().bounds().height(); }

// Writes what the screen shows to $VEXO_KEEP_SHOTS/<name>.png when that is set.
inline void keepShot(ScreenDriver& ui, const std::string& name)
{
    if (const char* dir = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(dir) + "/" + name + ".png");
}

// The colour of the first run that covers character `index` of a label's text.
inline kit::Color colourAt(const kit::Label& label, std::size_t index)
{
    for (const auto& run : label.displayText().runs(label.textStyle()))
        if (index >= run.charStart && index < run.charEnd)
            return run.color;
    return kit::Color::clear();
}

// Frames computed from centres and bounds may differ in the last bits.
inline ::testing::AssertionResult sameRect(const kit::Rect& a, const kit::Rect& b)
{
    const double e = 1e-6;
    if (std::abs(a.minX() - b.minX()) < e && std::abs(a.minY() - b.minY()) < e && std::abs(a.width() - b.width()) < e &&
        std::abs(a.height() - b.height()) < e)
        return ::testing::AssertionSuccess();
    auto str = [](const kit::Rect& r) {
        return "(" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + ", " + std::to_string(r.width()) +
               ", " + std::to_string(r.height()) + ")";
    };
    return ::testing::AssertionFailure() << str(a) << " is not " << str(b);
}

// Colours of a render agree to a few levels of 255.
inline bool near(const kit::Color& a, const kit::Color& b, double tol = 3.0 / 255)
{
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class PopupScreenTest : public ScreenTest {
protected:
    TestService service;

    void SetUp() override
    {
        kit::Settings::set("service_url", service.url());
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
    }
    void TearDown() override
    {
        // Close the client's connections before the service stops.
        kit::HttpClient::shared().cancelAll();
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
    }

    // A user stored in the database and made current.
    static std::shared_ptr<UserModel> signIn(const std::string& phone = "13800000000",
                                             const std::string& token = "tok-1", const std::string& gold = "1")
    {
        auto u = std::make_shared<UserModel>();
        u->username = phone;
        u->auth = "auth-" + phone;
        u->token = token;
        u->gold = gold;
        u->intergral = "2";
        u->autologin = 1;
        DBHelper db;
        db.inittables();
        db.loginWithUsername(phone, *u);
        TempData::setuserdata(u);
        return u;
    }

    // A plain screen as the window's root, to hold popups over a mask.
    kit::ViewPtr showHost()
    {
        auto host = ui.show(std::make_shared<kit::ViewController>());
        host->view()->backgroundColor = kit::Color::fromHex(0xeeeeee);
        return host->view();
    }
    // The page's 40 % black mask over the whole screen.
    static kit::ViewPtr addMask(const kit::ViewPtr& host)
    {
        auto mask = kit::make<kit::View>(kit::Rect(0, 0, screenW(), screenH()));
        mask->backgroundColor = kit::Color::black().withAlpha(0.4);
        host->addSubview(mask);
        return mask;
    }

    // Waits until `api` has been asked `count` times in all and every
    // exchange has ended, then runs the answers' callbacks.
    void settle(const std::string& api, std::size_t count = 1)
    {
        ui.pumpUntil(
            [&] { return service.count(api) >= count && kit::HttpClient::shared().inFlight() == 0; }, 5,
            "the answer of " + api);
        ui.pump();
    }
};

}  // namespace popuptests
