#pragma once
// A phone-sized window with a web view running a real page in the engine
// (it needs a display: run under xvfb-run -a; without one the tests skip).
// The page speaks to the test through the handler "events": each string it
// posts is kept, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ScriptMessageHandler.h"
#include "kit/ui/WebView.h"
#include "kit/web/KeyboardFixture.h"
#include "kit/web/WebEngine.h"

namespace kittest {

class PageEvents : public kit::ScriptMessageHandler {
public:
    void didReceiveScriptMessage(kit::WebView&, const kit::ScriptMessage& message) override {
        if (message.body.is_string()) got.push_back(message.body.get<std::string>());
    }
    std::vector<std::string> got;
};

class PageFixture : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        if (!kit::WebEngine::start())
            GTEST_SKIP() << "no web engine here (" << kit::WebEngine::failure() << "); run under xvfb-run -a";
        auto root = showScreen();
        web = std::make_shared<kit::WebView>(kit::Rect(0, 64, 375, 603));
        root->view()->addSubview(web);
        web->addScriptMessageHandler(events, "events");
    }
    void TearDown() override {
        web.reset();
        KeyboardFixture::TearDown();
    }

    // A page of the test's own (its title says "ready" once it is), in
    // place of the one before (whose title said so as well).
    void showPage(const std::string& html) {
        web->loadHTMLString("<title>-</title>", "about:blank");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "-"; })) << web->title();
        web->loadHTMLString(html, "http://127.0.0.1/");
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "ready"; })) << web->title();
        events->got.clear();
    }
    // The page at `url` (its title says "ready" once it is up).
    void showURL(const std::string& url) {
        web->loadRequest(url);
        ASSERT_TRUE(pumpUntil([&] { return web->title() == "ready"; })) << web->title();
        events->got.clear();
    }
    // How many of the notes so far are `note`.
    std::size_t count(const std::string& note) const {
        return static_cast<std::size_t>(std::count(events->got.begin(), events->got.end(), note));
    }

public:
    // A point of the page in the window (the page lies under a 64-point strip).
    kit::Point at(double x, double y) const { return kit::Point(x, y + 64); }
    void tap(double x, double y) { window->sendTap(at(x, y)); }
    void longPress(double x, double y) { window->sendLongPress(at(x, y), 0.8); }
    void drag(double x0, double y0, double x1, double y1, int steps) {
        window->sendDrag(at(x0, y0), at(x1, y1), steps);
    }
    // Turns the run loop for `seconds` of real time, as the page's timers run.
    void pumpFor(double seconds, const std::function<void()>& meanwhile = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        pumpUntil([&] {
            if (meanwhile) meanwhile();
            return std::chrono::steady_clock::now() >= end;
        });
    }
    void waitFor(const std::string& event) {
        EXPECT_TRUE(pumpUntil([&] {
            for (const auto& e : events->got)
                if (e == event) return true;
            return false;
        })) << event << ": " << ::testing::PrintToString(events->got);
    }

protected:
    std::shared_ptr<kit::WebView> web;
    std::shared_ptr<PageEvents> events = std::make_shared<PageEvents>();
};

}  // namespace kittest
