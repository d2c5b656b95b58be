#pragma once
// Shared set-up of the service-layer tests: a fresh home folder, the app's
// settings, a signed-out state, the real clock on the main run loop, and a
// local test service that the transport posts to.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "service/HTTP.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "support/TestService.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace servicetests {

// Runs the main loop until `done` is true or `seconds` of real time passed.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 5.0)
{
    auto& loop = kit::RunLoop::main();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        loop.runOnce(0.01);
    }
    return true;
}

// The key window the toasts, the indicator and the alerts show on.
inline std::shared_ptr<kit::Window>& testWindow()
{
    static std::shared_ptr<kit::Window> w;
    return w;
}

// What the user sees of the transport: the indicator, the toast boxes on
// the key window and the alerts presented over its root.
inline bool indicatorVisible() { return kit::ProgressHUD::isVisible(); }
inline std::string indicatorText() { return kit::ProgressHUD::status(); }
inline std::vector<std::string> toastsOnScreen()
{
    std::vector<std::string> texts;
    if (!testWindow())
        return texts;
    for (const auto& v : testWindow()->subviews())
        if (v->className() == "ToastView" && !v->subviews().empty())
            texts.push_back(v->subviews().front()->accessibleText());
    return texts;
}
inline std::size_t toastCount() { return toastsOnScreen().size(); }
inline std::string lastToast()
{
    auto t = toastsOnScreen();
    return t.empty() ? std::string() : t.back();
}
inline std::vector<std::shared_ptr<kit::AlertController>> alertsOnScreen()
{
    std::vector<std::shared_ptr<kit::AlertController>> alerts;
    auto vc = testWindow() ? testWindow()->rootViewController() : nullptr;
    while (vc && (vc = vc->presentedViewController()))
        if (auto a = std::dynamic_pointer_cast<kit::AlertController>(vc))
            alerts.push_back(a);
    return alerts;
}
inline std::size_t alertCount() { return alertsOnScreen().size(); }
// Clears what is on screen between the cases of one test.
inline void clearScreen()
{
    ToolClass::resetShown();
    kit::ProgressHUD::dismiss();
    if (!testWindow())
        return;
    auto subviews = testWindow()->subviews();
    for (const auto& v : subviews)
        if (v->className() == "ToastView")
            v->removeFromSuperview();
    if (auto root = testWindow()->rootViewController(); root && root->presentedViewController())
        root->dismiss(false);
}

// A fresh home and bundle = the app's assets; nothing signed in.
class FreshHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Log::setEcho(false);
        home_ = kit::Paths::makeTempHome("vexo-service");
        kit::Paths::setBundle(VEXO_ASSETS_DIR);
        kit::Settings::reload();
        kit::UserDefaults::standard().clear();
        kit::RunLoop::main().reset();
        kit::RunLoop::main().setClock(std::make_shared<kit::RealClock>());
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
        testWindow() = std::make_shared<kit::Window>(kit::Screen::main().bounds());
        testWindow()->setRootViewController(std::make_shared<kit::ViewController>());
        testWindow()->makeKeyAndVisible();
        clearScreen();
        HTTP::setTimeout(40);
        kit::Log::clearRecent();
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        kit::RunLoop::main().reset();
        TempData::setuserdata(nullptr);
        clearScreen();
        testWindow().reset();
        kit::UserDefaults::standard().clear();
        kit::Paths::setBundle(VEXO_ASSETS_DIR);
        kit::Settings::reload();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    std::string home_;
};

// FreshHome plus a test service that the transport posts to.
class WithService : public FreshHome {
protected:
    void SetUp() override
    {
        FreshHome::SetUp();
        service_ = std::make_unique<TestService>();
        kit::Settings::set("service_url", service_->url());
    }
    void TearDown() override
    {
        EXPECT_TRUE(service_->protocolErrors().empty())
            << ::testing::PrintToString(service_->protocolErrors());
        service_.reset();
        FreshHome::TearDown();
    }
    TestService& service() { return *service_; }
    std::unique_ptr<TestService> service_;
};

}  // namespace servicetests
