// The web view stand-in: what it loads, its history, its navigation
// delegate and observers, and script messages from the page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/WebView.h"

using namespace kit;

namespace {

class RecordingDelegate : public WebViewNavigationDelegate {
public:
    bool decidePolicy(WebView&, const WebNavigationAction& action) override {
        asked.push_back(action);
        return allow;
    }
    void didStartProvisionalNavigation(WebView&) override { events.push_back("start"); }
    void didCommitNavigation(WebView&) override { events.push_back("commit"); }
    void didFinishNavigation(WebView& web) override { events.push_back("finish " + web.url()); }
    void didFailNavigation(WebView&, const std::string& error) override { events.push_back("fail " + error); }

    bool allow = true;
    std::vector<WebNavigationAction> asked;
    std::vector<std::string> events;
};

class Bridge : public ScriptMessageHandler {
public:
    void didReceiveScriptMessage(WebView&, const ScriptMessage& message) override { received.push_back(message); }
    std::vector<ScriptMessage> received;
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Application::shared().reset();
        web = std::make_shared<WebView>(Rect(0, 0, 375, 667));
        delegate = std::make_shared<RecordingDelegate>();
        web->setNavigationDelegate(delegate);
    }
    void TearDown() override {
        RunLoop::main().reset();
        Application::shared().reset();
    }

    std::shared_ptr<WebView> web;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(WebViewTest, LoadStartsAtOnceAndFinishesOnTheNextTurn) {
    web->loadRequest("http://m.example.test/index.php/Index/about_account");
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(web->url(), "http://m.example.test/index.php/Index/about_account");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "commit"}));
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].type, WebNavigationAction::Type::Other);

    RunLoop::main().drain();
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->estimatedProgress(), 1.0);
    EXPECT_EQ(delegate->events.back(), "finish http://m.example.test/index.php/Index/about_account");
    ASSERT_EQ(web->loads().size(), 1u);
    EXPECT_EQ(web->loads()[0].url, "http://m.example.test/index.php/Index/about_account");
}

TEST_F(WebViewTest, HistoryGoesBackAndForwardAndDropsForwardEntriesOnANewPage) {
    web->autoFinish = false;
    web->loadRequest("http://a.test/1");
    web->finishLoading("One");
    web->followLink("http://a.test/2");
    web->finishLoading("Two");
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    EXPECT_EQ(web->title(), "Two");

    web->goBack();
    EXPECT_EQ(web->url(), "http://a.test/1");
    EXPECT_EQ(web->title(), "One");  // remembered with the entry
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
    EXPECT_EQ(delegate->asked.back().type, WebNavigationAction::Type::BackForward);
    web->goBack();  // nothing further back
    EXPECT_EQ(web->currentIndex(), 0);

    web->goForward();
    EXPECT_EQ(web->url(), "http://a.test/2");
    web->goBack();
    web->followLink("http://a.test/3");
    EXPECT_EQ(web->backForwardList(), (std::vector<std::string>{"http://a.test/1", "http://a.test/3"}));
    EXPECT_FALSE(web->canGoForward());

    web->reload();
    EXPECT_EQ(web->backForwardList().size(), 2u);
    EXPECT_EQ(web->loads().back().type, WebNavigationAction::Type::Reload);
    EXPECT_EQ(web->loads().back().url, "http://a.test/3");
}

TEST_F(WebViewTest, DelegateCanRefuseANavigation) {
    delegate->allow = false;
    web->loadRequest("http://a.test/1");
    EXPECT_TRUE(web->loads().empty());
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->url(), "");
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(WebViewTest, AddressesOfOtherAppsGoToTheApplication) {
    web->loadRequest("mqq://im/chat?chat_type=wpa&uin=12345&version=1&src_type=web");
    EXPECT_EQ(Application::shared().openedURLs(),
              (std::vector<std::string>{"mqq://im/chat?chat_type=wpa&uin=12345&version=1&src_type=web"}));
    EXPECT_TRUE(web->loads().empty());
    EXPECT_FALSE(web->canGoBack());
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, TextWithoutAnAddressFailsAndOpensNothing) {
    web->loadRequest("&tgid=7880001");  // a game without a download address
    EXPECT_TRUE(Application::shared().openedURLs().empty());
    ASSERT_EQ(web->loads().size(), 1u);
    EXPECT_EQ(web->loads()[0].url, "&tgid=7880001");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail unsupported URL"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, HtmlTextTakesItsTitleAndObserversHearChanges) {
    std::vector<WebView::Property> heard;
    auto id = web->addObserver([&](WebView&, WebView::Property p) { heard.push_back(p); });
    web->loadHTMLString("<html><head><title> 帮助 </title></head><body>x</body></html>");
    EXPECT_EQ(web->url(), "about:blank");
    RunLoop::main().drain();
    EXPECT_EQ(web->title(), "帮助");
    EXPECT_NE(std::find(heard.begin(), heard.end(), WebView::Property::Title), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), WebView::Property::Loading), heard.end());
    EXPECT_EQ(web->loads().at(0).html.substr(0, 6), "<html>");

    web->removeObserver(id);
    heard.clear();
    web->loadRequest("http://a.test/x");
    EXPECT_TRUE(heard.empty());
}

TEST_F(WebViewTest, FailureAndStopEndTheLoad) {
    web->loadRequest("http://a.test/down");
    web->failLoading("The network connection was lost.");
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(delegate->events.back(), "fail The network connection was lost.");
    RunLoop::main().drain();  // the pending finish of that load does nothing now
    EXPECT_EQ(delegate->events.back(), "fail The network connection was lost.");

    web->loadRequest("http://a.test/slow");
    web->stopLoading();
    RunLoop::main().drain();
    EXPECT_FALSE(web->isLoading());
    EXPECT_NE(delegate->events.back(), "finish http://a.test/slow");
}

TEST_F(WebViewTest, ScriptMessagesReachTheHandlerOfTheirName) {
    auto bridge = std::make_shared<Bridge>();
    web->addScriptMessageHandler(bridge, "qqZone");
    EXPECT_TRUE(web->hasScriptMessageHandler("qqZone"));
    EXPECT_TRUE(web->deliverScriptMessage("qqZone", R"({"zone":"123456","key":"abc"})"));
    EXPECT_FALSE(web->deliverScriptMessage("other", "x"));
    ASSERT_EQ(bridge->received.size(), 1u);
    EXPECT_EQ(bridge->received[0].name, "qqZone");
    EXPECT_EQ(bridge->received[0].body.get<std::string>(), R"({"zone":"123456","key":"abc"})");

    // Handlers are held weakly: a released screen gets nothing.
    bridge.reset();
    EXPECT_FALSE(web->hasScriptMessageHandler("qqZone"));
    EXPECT_FALSE(web->deliverScriptMessage("qqZone", "{}"));
}

TEST_F(WebViewTest, ReleasedWebViewFinishesNothing) {
    web->loadRequest("http://a.test/1");
    std::weak_ptr<WebView> weak = web;
    web.reset();
    EXPECT_TRUE(weak.expired());
    RunLoop::main().drain();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "commit"}));
}

}  // namespace
