// The web view stand-in: what it loads, its history, its navigation
// delegate and observers, and script messages from the page.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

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

// ---- with an engine ---------------------------------------------------------
// A page that records what the web view asks of it; the test speaks for the
// engine through `client`.
class FakePage : public WebPage {
public:
    explicit FakePage(WebPageClient& c) : client(c) {}
    void loadURL(const std::string& url) override { calls.push_back("load " + url); }
    void loadHTML(const std::string& html, const std::string& baseURL) override {
        calls.push_back("html " + (baseURL.empty() ? std::string("(none)") : baseURL));
    }
    void reload() override { calls.push_back("reload"); }
    void stop() override { calls.push_back("stop"); }
    void goBack() override { calls.push_back("back"); }
    void goForward() override { calls.push_back("forward"); }
    void addScriptMessageName(const std::string& name) override { calls.push_back("+handler " + name); }
    void removeScriptMessageName(const std::string& name) override { calls.push_back("-handler " + name); }
    void setSize(Size size) override { this->size = size; }
    bool paint(Canvas&, const Rect&) override { return true; }
    void click(Point p) override {
        calls.push_back("click " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    void scroll(Point, double dx, double dy) override { scrolled.x += dx, scrolled.y += dy; }
    // A page without touch handlers: its side hands the drag to the view at
    // the first move past the slop.
    void touch(TouchStage stage, Point p, double time, std::function<void(const TouchAnswer&)> answered) override {
        TouchAnswer answer;
        if (stage == TouchStage::Began) {
            down = p;
            handed = false;
        } else if (stage == TouchStage::Moved && !handed && std::hypot(p.x - down.x, p.y - down.y) >= WebView::touchSlop) {
            handed = true;
            answer.scrollFrom = p;
        }
        answered(answer);
    }

    WebPageClient& client;
    std::vector<std::string> calls;
    Size size;
    Point scrolled;
    Point down;
    bool handed = false;
};

class WebViewPageTest : public WebViewTest {
protected:
    void SetUp() override {
        WebView::setPageFactory([this](WebPageClient& client) {
            auto p = std::make_unique<FakePage>(client);
            page = p.get();
            return p;
        });
        WebViewTest::SetUp();
    }
    void TearDown() override {
        WebView::setPageFactory(nullptr);
        WebViewTest::TearDown();
    }
    // The engine reports a navigation of the page to `url`; true when the
    // web view lets it go.
    bool pageGoes(const std::string& url, WebNavigationAction::Type type, bool user = false) {
        return page->client.pageWillNavigate(WebNavigationAction{url, type}, user);
    }
    // The engine commits `url` as entry `current` of `history`.
    void commit(const std::vector<std::string>& history, long current) {
        std::vector<WebPageClient::HistoryEntry> entries;
        for (const auto& u : history) entries.push_back({u, "title of " + u});
        page->client.pageURLChanged(history[static_cast<std::size_t>(current)]);
        page->client.pageHistoryChanged(entries, current);
    }

    FakePage* page = nullptr;
};

TEST_F(WebViewPageTest, LoadsGoToThePageAndTheDelegateDecidesEachNavigationOnce) {
    auto bridge = std::make_shared<Bridge>();
    web->addScriptMessageHandler(bridge, "qqZone");  // before the page exists
    EXPECT_EQ(page, nullptr);
    web->loadRequest("http://m.test/index.php/Index/about_account");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size, Size(375, 667));
    EXPECT_EQ(page->calls, (std::vector<std::string>{"+handler qqZone", "load http://m.test/index.php/Index/about_account"}));
    EXPECT_EQ(web->url(), "http://m.test/index.php/Index/about_account");
    EXPECT_TRUE(delegate->events.empty());  // the engine says when it starts
    // The engine reports the load the view asked for (its address written
    // its own way): already decided.
    EXPECT_TRUE(pageGoes("http://m.test/index.php/Index/about_account/", WebNavigationAction::Type::Other));
    EXPECT_EQ(delegate->asked.size(), 1u);

    // What the page starts itself is put to the delegate.
    EXPECT_TRUE(pageGoes("http://m.test/steps", WebNavigationAction::Type::LinkActivated, true));
    ASSERT_EQ(delegate->asked.size(), 2u);
    EXPECT_EQ(delegate->asked[1].url, "http://m.test/steps");
    EXPECT_EQ(delegate->asked[1].type, WebNavigationAction::Type::LinkActivated);
    EXPECT_EQ(web->loads().back().url, "http://m.test/steps");
    delegate->allow = false;
    EXPECT_FALSE(pageGoes("http://m.test/elsewhere", WebNavigationAction::Type::Other));
    // A page's repeat of an address the view loaded earlier is the page's own.
    EXPECT_FALSE(pageGoes("http://m.test/index.php/Index/about_account", WebNavigationAction::Type::Other));

    web->removeScriptMessageHandler("qqZone");
    EXPECT_EQ(page->calls.back(), "-handler qqZone");
    web->stopLoading();
    EXPECT_EQ(page->calls.back(), "stop");
}

TEST_F(WebViewPageTest, OnlyATappedLinkHandsAnotherAppsAddressToTheApplication) {
    web->loadRequest("http://m.test/");
    using Type = WebNavigationAction::Type;
    const struct {
        Type type;
        bool user;
        bool opens;
    } cases[] = {
        {Type::LinkActivated, true, true},
        {Type::LinkActivated, false, false},  // a link a script clicked
        {Type::Other, true, false},           // a script (or redirect) set off by a tap
        {Type::Other, false, false},
        {Type::FormSubmitted, true, false},
        {Type::Reload, true, false},
        {Type::BackForward, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.user ? " tapped" : " untapped"));
        Application::shared().reset();
        EXPECT_FALSE(pageGoes("mqqapi://card/show_pslcard?uin=2", c.type, c.user));
        EXPECT_EQ(Application::shared().openedURLs(),
                  c.opens ? std::vector<std::string>{"mqqapi://card/show_pslcard?uin=2"} : std::vector<std::string>{});
    }
    // The app's own loads keep their rule: another app's address is handed
    // on, a text without a scheme fails, neither reaches the page.
    web->loadRequest("mqq://im/chat?uin=3");
    web->loadRequest("&tgid=7880001");
    EXPECT_EQ(Application::shared().openedURLs().back(), "mqq://im/chat?uin=3");
    EXPECT_EQ(delegate->events.back(), "fail unsupported URL");
    EXPECT_EQ(page->calls.back(), "load http://m.test/");
}

TEST_F(WebViewPageTest, StateAndHistoryFollowTheEngine) {
    std::vector<WebView::Property> heard;
    web->addObserver([&](WebView&, WebView::Property p) { heard.push_back(p); });
    web->loadRequest("http://m.test/1");
    page->client.pageDidStart();
    page->client.pageLoadingChanged(true);
    page->client.pageProgressChanged(0.4);
    commit({"http://m.test/1"}, 0);
    page->client.pageDidCommit();
    page->client.pageTitleChanged("One");
    page->client.pageDidFinish();
    page->client.pageLoadingChanged(false);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "commit", "finish http://m.test/1"}));
    EXPECT_EQ(web->url(), "http://m.test/1");
    EXPECT_EQ(web->title(), "One");
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->estimatedProgress(), 0.4);
    for (auto p : {WebView::Property::Loading, WebView::Property::Title, WebView::Property::EstimatedProgress,
                   WebView::Property::URL})
        EXPECT_NE(std::find(heard.begin(), heard.end(), p), heard.end());
    EXPECT_FALSE(web->canGoBack());

    // A link in the page: the engine's history grows.
    EXPECT_TRUE(pageGoes("http://m.test/2", WebNavigationAction::Type::LinkActivated, true));
    commit({"http://m.test/1", "http://m.test/2"}, 1);
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    EXPECT_EQ(delegate->asked.back().url, "http://m.test/1");
    EXPECT_EQ(delegate->asked.back().type, WebNavigationAction::Type::BackForward);
    EXPECT_EQ(page->calls.back(), "back");
    EXPECT_TRUE(pageGoes("http://m.test/1", WebNavigationAction::Type::BackForward));
    const auto asked = delegate->asked.size();
    commit({"http://m.test/1", "http://m.test/2"}, 0);
    EXPECT_EQ(delegate->asked.size(), asked);
    EXPECT_TRUE(web->canGoForward());
    EXPECT_EQ(web->backForwardList(), (std::vector<std::string>{"http://m.test/1", "http://m.test/2"}));
    web->goForward();
    EXPECT_EQ(page->calls.back(), "forward");
    web->reload();
    EXPECT_EQ(page->calls.back(), "reload");

    page->client.pageDidFail("cancelled");
    EXPECT_EQ(delegate->events.back(), "fail cancelled");
}

TEST_F(WebViewPageTest, ScriptMessagesAreCheckedBeforeTheHandlerSeesThem) {
    auto bridge = std::make_shared<Bridge>();
    web->addScriptMessageHandler(bridge, "qqZone");
    web->loadHTMLString("<p>x</p>");
    EXPECT_EQ(page->calls.back(), "html (none)");

    const struct {
        std::string json;
        bool delivered;
        nlohmann::json body;
    } cases[] = {
        {R"("{\"zone\":\"610203040\",\"key\":\"k\"}")", true, R"({"zone":"610203040","key":"k"})"},
        {R"({"zone":1})", true, nlohmann::json{{"zone", 1}}},
        {"null", true, nullptr},  // postMessage() with nothing
        {"", false, nullptr},
        {"{not json", false, nullptr},
        {std::string(40, '[') + std::string(40, ']'), false, nullptr},
        {"\"" + std::string(WebView::maxScriptMessageBytes, 'a') + "\"", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 40));
        bridge->received.clear();
        page->client.pageScriptMessage("qqZone", c.json);
        ASSERT_EQ(bridge->received.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(bridge->received[0].body, c.body);
        }
    }
    // Brackets inside strings are text, not nesting.
    page->client.pageScriptMessage("qqZone", "\"" + std::string(40, '[') + "\"");
    EXPECT_EQ(bridge->received.size(), 1u);
}

TEST_F(WebViewPageTest, RefusedMessagesAreLoggedOnceWhenTheBurstEnds) {
    auto bridge = std::make_shared<Bridge>();
    web->addScriptMessageHandler(bridge, "qqZone");
    web->loadRequest("http://m.test/");
    auto lines = [](const std::string& text) {
        const auto all = kit::Log::recent();
        return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    };
    kit::Log::clearRecent();
    const std::string big = "\"" + std::string(WebView::maxScriptMessageBytes, 'a') + "\"";
    for (int i = 0; i < 5000; ++i) {
        page->client.pageScriptMessage("qqZone", big);
        RunLoop::main().advance(0.1);  // a steady drip is one burst
    }
    page->client.pageDroppedScriptMessages("qqZone", 300, "too large");  // what the page's process refused
    page->client.pageDroppedScriptMessages("qqZone", 2, "unreadable");
    EXPECT_EQ(lines("dropped"), 0);
    RunLoop::main().advance(1);
    EXPECT_EQ(lines("web view: script message to qqZone dropped: too large (5300 times)"), 1);
    EXPECT_EQ(lines("web view: script message to qqZone dropped: unreadable (2 times)"), 1);
    EXPECT_EQ(lines("dropped"), 2);

    // The next burst has a line of its own; one that is cut short by the
    // view's going is written then.
    page->client.pageScriptMessage("qqZone", "{x");
    web.reset();
    EXPECT_EQ(lines("web view: script message to qqZone dropped: unreadable"), 2);
    EXPECT_TRUE(bridge->received.empty());
}

TEST_F(WebViewPageTest, TheUsersTapsOnThePageAreCountedAndTimed) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->addSubview(web);
    window->makeKeyAndVisible();
    EXPECT_EQ(web->lastUserTap().number, 0u);
    web->loadRequest("http://m.test/game");
    window->sendTap(Point(100, 100));
    const double first = RunLoop::main().now();
    EXPECT_EQ(web->lastUserTap().number, 1u);
    EXPECT_EQ(web->lastUserTap().time, first);
    RunLoop::main().advance(3);
    window->sendDrag(Point(100, 500), Point(100, 300));  // a drag is no tap
    EXPECT_EQ(web->lastUserTap().number, 1u);
    window->sendTap(Point(100, 100));
    EXPECT_EQ(web->lastUserTap().number, 2u);
    EXPECT_EQ(web->lastUserTap().time, first + 3);
}

TEST_F(WebViewPageTest, ATapClicksThePageAndADragScrollsIt) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    web->setFrame(Rect(0, 64, 375, 603));
    window->addSubview(web);
    window->makeKeyAndVisible();
    web->loadRequest("http://m.test/game");
    EXPECT_EQ(page->size, Size(375, 603));

    window->sendTap(Point(100, 164));
    EXPECT_EQ(page->calls.back(), "click 100,100");
    window->sendDrag(Point(100, 500), Point(100, 300));
    // The finger went up: the page shows what lies below, from where the
    // finger went past the slop (its first move, 20 points up) on.
    EXPECT_NEAR(page->scrolled.y, 180, 0.01);
    EXPECT_NEAR(page->scrolled.x, 0, 0.01);
    EXPECT_EQ(page->calls.back(), "click 100,100");  // a drag is no click

    web->setFrame(Rect(0, 0, 200, 100));
    EXPECT_EQ(page->size, Size(200, 100));

    // Under a navigation bar the page lies below it: touches land in the
    // page's own points.
    web->setFrame(Rect(0, 0, 375, 667));
    web->setSystemInset(EdgeInsets(64, 0, 0, 0));
    EXPECT_EQ(page->size, Size(375, 603));
    window->sendTap(Point(100, 164));
    EXPECT_EQ(page->calls.back(), "click 100,100");
    web->wheel(Point(100, 300), 0, 40);
    EXPECT_NEAR(page->scrolled.y, 220, 0.01);
}

}  // namespace
