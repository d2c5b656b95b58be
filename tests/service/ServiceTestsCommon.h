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
#include "service/HTTP.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "support/TestService.h"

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

// What the user sees of the transport.
inline bool indicatorVisible() { return ToolClass::shown().statusVisible; }
inline std::string indicatorText() { return ToolClass::shown().statusText; }
inline std::size_t toastCount() { return ToolClass::shown().messages.size(); }
inline std::string lastToast()
{
    const auto& m = ToolClass::shown().messages;
    return m.empty() ? std::string() : m.back();
}
inline std::size_t alertCount() { return ToolClass::shown().alerts.size(); }
inline ToolClass::Shown::Alert lastAlert()
{
    const auto& a = ToolClass::shown().alerts;
    return a.empty() ? ToolClass::Shown::Alert{} : a.back();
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
        ToolClass::resetShown();
        HTTP::setTimeout(40);
        kit::Log::clearRecent();
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        kit::RunLoop::main().reset();
        TempData::setuserdata(nullptr);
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
