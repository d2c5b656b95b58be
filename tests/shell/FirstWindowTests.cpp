// The first window a new user sees: a fresh home opens on the first guide
// page, and the window shows it at once, with nothing else happening (no
// pointer, no key, no timer, no answer to wake the loop). The window is a
// real one on the display the tests run on, and the clock is real.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/render/Painter.h"
#include "kit/render/SdlWindow.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "shell/AppDelegate.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace {

TEST(FirstWindow, AFreshHomeShowsItsFirstGuidePageWithoutAnyInput)
{
    ScreenDriver ui;  // a fresh home: the guides are still to be seen
    kit::RunLoop::main().setClock(std::make_shared<kit::RealClock>());
    TestService service;
    kit::Settings::set("service_url", service.url());
    auto app = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(app);
    ASSERT_TRUE(kit::Application::shared().launch());
    ASSERT_TRUE(app->window);
    ASSERT_EQ(app->window->rootViewController()->className(), "FirstVC");

    kit::SdlWindow window(*app->window);
    if (!window.isOpen())
        GTEST_SKIP() << "no window here (" << window.error() << "); the tests run under Xvfb";

    // Another thread watches for the first frame, for as long as only a
    // hang takes, and then ends the window's run (a post wakes the loop).
    std::atomic<bool> sawFrame{false};
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && !sawFrame) {
            sawFrame = window.framesPresented() > 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kit::RunLoop::main().post([&] { window.stop(); });
    });
    window.run();
    watcher.join();
    ASSERT_TRUE(sawFrame) << "the window drew nothing while nothing happened";

    // What it shows is the first guide page, as the painter draws it.
    const kit::Surface whole = kit::Painter::render(*app->window, window.scale());
    ASSERT_EQ(window.frame().width(), whole.width());
    ASSERT_EQ(window.frame().height(), whole.height());
    long differ = 0, black = 0;
    for (int y = 0; y < whole.height(); y += 7)
        for (int x = 0; x < whole.width(); x += 7) {
            differ += window.frame().pixel(x, y) != whole.pixel(x, y);
            black += (window.frame().pixel(x, y) & 0xffffff) == 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_LT(black, (whole.width() / 7) * (whole.height() / 7) / 2) << "a picture, not a black window";
    kit::HttpClient::shared().cancelAll();
}

}  // namespace
