#pragma once
// A clean world for the keyboard's tests: a phone-sized window on the
// manual clock, the keyboard manager as it starts, a way to wait for the
// engine with a limit only a hang reaches, and pages the test speaks for.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/QuietPage.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "support/RealTimePump.h"

namespace kittest {

class KeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Renderer::install();
        kit::RunLoop::main().reset();
        kit::RunLoop::main().setClock(std::make_shared<kit::ManualClock>());
        kit::Application::shared().reset();
        kit::KeyboardManager::shared().reset();
        window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    }
    void TearDown() override {
        if (window) window->endEditing(true);
        window.reset();
        kit::WebView::setPageFactory(nullptr);
        kit::KeyboardManager::shared().reset();
        kit::RunLoop::main().reset();
        kit::Application::shared().reset();
    }
    // Turns the run loop until `done` holds.
    static bool pumpUntil(const std::function<bool()>& done, double limit = 20) { return pumpRealTimeUntil(done, limit); }

    // A page that says what the test tells it to, as the engine would; its
    // field loses the focus when the web view ends its editing.
    struct SpokenPage : QuietPage {
        explicit SpokenPage(kit::WebPageClient& c) : client(c) {}
        void endEditing() override {
            ++blurs;
            client.pageInputFocusChanged(false);
        }
        kit::WebPageClient& client;
        int blurs = 0;
    };
    // Web views get spoken pages from now on; `page` is the last one made.
    void speakForPages() {
        kit::WebView::setPageFactory([this](kit::WebPageClient& client) {
            auto p = std::make_unique<SpokenPage>(client);
            page = p.get();
            return p;
        });
    }
    // A plain screen as the window's root, shown.
    std::shared_ptr<kit::ViewController> showScreen() {
        auto screen = std::make_shared<kit::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        return screen;
    }

    std::shared_ptr<kit::Window> window;
    SpokenPage* page = nullptr;
};

}  // namespace kittest
