#pragma once
// Set-up of the user-centre screen tests: the screen driver, a local test
// service, the database tables, a signed-in user on demand, screens pushed
// onto a navigation stack as their openers push them, and kept shots.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "shell/LoginVC.h"
#include "support/ScreenAssertions.h"
#include "support/ScreenDriver.h"
#include "support/ServiceBackedTest.h"
#include "support/SignedInUser.h"
#include "support/TestService.h"

namespace usercentretests {

using screentests::sameColor;
using screentests::sameRect;
using screentests::screenH;
using screentests::screenW;

// The colour of the run that covers character `index` of an attributed text.
inline kit::Color colourAt(const kit::AttributedString& text, const kit::TextStyle& style, std::size_t index)
{
    for (const auto& run : text.runs(style))
        if (index >= run.charStart && index < run.charEnd)
            return run.color;
    return kit::Color::clear();
}

class UsercentreTest : public screentests::ServiceBackedTest {
protected:
    std::shared_ptr<kit::NavigationController> nav;

    void TearDown() override
    {
        EXPECT_TRUE(service.protocolErrors().empty()) << ::testing::PrintToString(service.protocolErrors());
        ServiceBackedTest::TearDown();
    }
    using ServiceBackedTest::settle;

    static std::shared_ptr<UserModel> signIn() { return screentests::storeAndSignIn(screentests::sampleUser()); }

    // The sign-in screen, when it is presented in its own navigation
    // controller; else null.
    std::shared_ptr<LoginVC> presentedSignIn() const
    {
        auto presented = std::dynamic_pointer_cast<BaseNavVC>(ui.presentedViewController());
        if (!presented || presented->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<LoginVC>(presented->viewControllers().front());
    }
    // Takes away what is presented.
    void dismissPresented()
    {
        if (auto presented = ui.presentedViewController())
            presented->dismiss(false);
        ui.advance(1);
    }

    // `vc` pushed over a plain screen, as the game detail page pushes it,
    // once its appearance has settled.
    template <class VC>
    std::shared_ptr<VC> push(std::shared_ptr<VC> vc)
    {
        if (!nav)
            nav = ui.showInNavigation(std::make_shared<BaseVC>());
        nav->push(vc, false);
        ui.advance(0.5);
        return vc;
    }

    // Renders the window to $VEXO_KEEP_SHOTS/<name>.png (else the test's
    // home folder) and returns the path.
    std::string keepShot(const std::string& name)
    {
        const char* keep = std::getenv("VEXO_KEEP_SHOTS");
        const std::filesystem::path dir = keep ? keep : ui.home();
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (name + ".png")).string();
        EXPECT_TRUE(ui.shot(path)) << path;
        return path;
    }

    static const std::vector<std::string>& opened() { return kit::Application::shared().openedURLs(); }
};

}  // namespace usercentretests
