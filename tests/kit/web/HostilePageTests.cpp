// Pages are outside input: hostile pages against the real engine. A page
// opens another app only through a link the user tapped; its script
// messages reach the handler only from its main frame, within the caps, in a
// form that can be read, and what is refused is logged once per burst; a
// page whose view goes stops at once. Needs a display (run under xvfb-run
// -a); skipped without one.

#include <gtest/gtest.h>
#include <glib.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/net/Loopback.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/ui/Application.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "kit/web/WebEngine.h"
#include "support/RealTimePump.h"

using namespace kit;

namespace {

// Pages on a loopback port, by path; "/redirect" answers with a redirect
// to another app's address.
class Site {
public:
    using Pages = std::map<std::string, std::string>;
    explicit Site(Pages pages = {}) : pages_(std::move(pages)) {
        http_.server.set_keep_alive_max_count(1);  // nothing to wait for when it stops
        http_.server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/redirect") {
                res.set_redirect("mqq://redirected");
                return;
            }
            auto it = pages_.find(req.path);
            if (it == pages_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "text/html; charset=utf-8");
        });
        http_.start();
    }
    // The same server under two origins: 127.0.0.1 and localhost.
    std::string url(const std::string& path) const { return http_.url(path); }
    std::string otherOrigin(const std::string& path) const {
        return "http://localhost:" + std::to_string(http_.port()) + path;
    }

private:
    Pages pages_;
    nettest::HttpServer http_;
};

class Recorder : public WebViewNavigationDelegate, public ScriptMessageHandler {
public:
    bool decidePolicy(WebView&, const WebNavigationAction& action) override {
        asked.push_back(action.url);
        return true;
    }
    void didFinishNavigation(WebView&) override { ++finished; }
    void didReceiveScriptMessage(WebView&, const ScriptMessage& message) override {
        messages.push_back(message.body);
    }
    bool wasAsked(const std::string& url) const { return std::find(asked.begin(), asked.end(), url) != asked.end(); }
    bool heard(const nlohmann::json& body) const {
        return std::find(messages.begin(), messages.end(), body) != messages.end();
    }

    std::vector<std::string> asked;
    int finished = 0;
    std::vector<nlohmann::json> messages;
};

// A page over the whole view; a tap anywhere lands on `body`'s content.
std::string page(const std::string& body, const std::string& script) {
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>hostile</title></head>"
           "<body style='margin:0'>" +
           body + "<script>var post = function (v) { window.webkit.messageHandlers.qqZone.postMessage(v); };\n" +
           script + "</script></body></html>";
}
const std::string kFullPage = "<div id=hit style='position:absolute;left:0;top:0;width:375px;height:667px'></div>";
const std::string kFullLink = "<a id=hit href='%s' style='position:absolute;left:0;top:0;width:375px;height:667px'>x</a>";
std::string fullLink(const std::string& href) {
    std::string html = kFullLink;
    html.replace(html.find("%s"), 2, href);
    return html;
}

class HostilePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::install();
        if (!WebEngine::start())
            GTEST_SKIP() << "no web engine here (" << WebEngine::failure() << "); run under xvfb-run -a";
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);  // real time: pages load in real time
        Application::shared().reset();
        Log::clearRecent();
        window = std::make_shared<Window>(Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        RunLoop::main().reset();
        Application::shared().reset();
    }

    // A web view over the window, its delegate and "qqZone" handler a new
    // recorder.
    std::shared_ptr<WebView> webView(std::shared_ptr<Recorder>& recorder) {
        recorder = std::make_shared<Recorder>();
        auto web = std::make_shared<WebView>(window->bounds());
        web->setNavigationDelegate(recorder);
        web->addScriptMessageHandler(recorder, "qqZone");
        window->addSubview(web);
        return web;
    }
    // Turns the run loop until `done` holds; the limit is reached only by a
    // hang.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 30) {
        return pumpRealTimeUntil(done, seconds);
    }
    // Lines of the log holding `text`.
    static int logLines(const std::string& text) {
        const auto lines = Log::recent();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
    }

    std::shared_ptr<Window> window;
};

// ---- navigations ---------------------------------------------------------------

// Each case is a test of its own, so the cases spread over the cores.
struct LinkCase {
    const char* name;
    const char* what;
    std::string body, script;
    const char* target;  // the address the page goes for
    bool opens;
};
std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.what; }

const std::vector<LinkCase>& linkCases() {
    static const std::vector<LinkCase> cases = {
        {"TapOnANonLink", "a tap on a non-link whose handler sets the location", kFullPage,
         "hit.onclick = function () { location.href = 'mqq://nonlink'; };", "mqq://nonlink", false},
        {"ScriptMovesAfterATap", "a script that moves a moment after a tap", kFullPage,
         "hit.onclick = function () { setTimeout(function () { location.href = 'mqq://later'; }, 20); };",
         "mqq://later", false},
        {"FormSubmission", "a tap on a button that submits a form to another app",
         "<form action='mqq://form' method=get><button id=hit name=q value=1 "
         "style='position:absolute;left:0;top:0;width:375px;height:667px'>go</button></form>",
         "", "mqq://form?q=1", false},
        {"Redirect", "a tapped link whose page redirects to another app", fullLink("/redirect"), "",
         "mqq://redirected", false},
        {"NoTap", "a page that moves by itself without a tap", "",
         "setTimeout(function () { location.href = 'mqq://self'; }, 20);", "mqq://self", false},
        {"ScriptClicksALink", "a tap's handler that clicks a link of its own", kFullPage,
         "hit.onclick = function () { var a = document.createElement('a'); a.href = 'mqq://synthetic';"
         " document.body.appendChild(a); a.click(); };",
         "mqq://synthetic", false},
        {"ScriptClicksADetachedLink", "a tap's handler that clicks a link of its own, not in the page", kFullPage,
         "hit.onclick = function () { var a = document.createElement('a'); a.href = 'mqq://detached'; a.click(); };",
         "mqq://detached", false},
        {"ScriptSendsALinkAClick", "a tap's handler that sends a link a click event of its own",
         kFullPage + "<a id=a href='mqq://event'>a</a>",
         "hit.onclick = function () { a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, "
         "button: 0, buttons: 1, detail: 1, clientX: 5, clientY: 5})); };",
         "mqq://event", false},
        {"TappedLink", "a link the user tapped", fullLink("mqq://tapped"), "", "mqq://tapped", true},
    };
    return cases;
}

class HostileLinkTest : public HostilePageTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(HostileLinkTest, OnlyALinkTheUserTappedOpensAnotherApp) {
    const LinkCase& c = GetParam();
    Site site;
    std::shared_ptr<Recorder> recorder;
    auto web = webView(recorder);
    web->loadHTMLString(page(c.body, c.script + "\npost('ready');"), site.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->heard("ready") && recorder->finished > 0; }));
    window->sendTap(Point(180, 300));
    ASSERT_TRUE(pumpUntil([&] { return recorder->wasAsked(c.target); })) << "the page never went for it";
    // The decision is made when the delegate is asked: whatever the
    // application was handed, it has it now.
    if (c.opens) {
        EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{c.target});
    } else {
        EXPECT_TRUE(Application::shared().openedURLs().empty());
    }
    // A refused page writes its line when its view goes.
    web->removeFromSuperview();
    web.reset();
    EXPECT_EQ(logLines("the page's move to another app refused: no tapped link"), c.opens ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileLinkTest, ::testing::ValuesIn(linkCases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// ---- script messages -------------------------------------------------------------

struct MessageCase {
    const char* name;
    const char* what;
    std::string script;
    std::vector<nlohmann::json> heard;  // before "after"
    const char* logged;                 // the reason in the log line
};
std::ostream& operator<<(std::ostream& out, const MessageCase& c) { return out << c.what; }

const std::vector<MessageCase>& messageCases() {
    static const std::vector<MessageCase> cases = {
        {"PlainValues", "plain values", "post('a'); post({zone: '1', key: 'k'}); post([1, [2]]); post();",
         {"a", nlohmann::json::parse(R"({"zone":"1","key":"k"})"), nlohmann::json::parse("[1,[2]]"), nullptr},
         nullptr},
        {"Huge", "a huge message (100 MB)", "post('x'.repeat(100 * 1000 * 1000));", {}, "dropped: too large"},
        {"JustOverTheCapInUtf8", "a message just over the cap in UTF-8",
         "post('\u4e2d'.repeat(" + std::to_string(WebView::maxScriptMessageBytes / 3) + "));", {},
         "dropped: too large"},
        {"HugeArray", "a huge array", "var a = []; for (var i = 0; i < 3000000; ++i) a.push(i); post(a);", {},
         "dropped: too large"},
        // The page's own script stops at the caps, before it reads on: a
        // getter past them never runs (the page's code would run with the
        // bridge's time, and the text would grow past the cap first).
        {"GetterWithinTheCaps", "a getter within the caps",
         "post({a: 'x', get b() { post('the getter ran'); return 1; }});",
         {"the getter ran", nlohmann::json::parse(R"({"a":"x","b":1})")}, nullptr},
        {"GetterPastTheSizeCap", "a getter after a text that passes the size cap",
         "post({a: 'x'.repeat(" + std::to_string(WebView::maxScriptMessageBytes) +
             "), get b() { post('the getter ran'); return 1; }});",
         {}, "dropped: too large"},
        {"GetterPastTheDepthCap", "a getter deeper than the depth cap",
         "var v = {get g() { post('the getter ran'); return 1; }};"
         "for (var i = 0; i < " + std::to_string(WebView::maxScriptMessageDepth) + "; ++i) v = [v]; post(v);",
         {}, "dropped: too deep"},
        {"Deep", "a deep message (100 000 levels)", "var v = 1; for (var i = 0; i < 100000; ++i) v = [v]; post(v);",
         {}, "dropped: too deep"},
        {"SelfReferencing", "a self-referencing message", "var o = {}; o.self = o; post(o);", {},
         "dropped: unreadable"},
        {"Function", "a function", "post(function () {});", {}, "dropped: unreadable"},
        {"HugeTextPastPostMessage", "a huge text handed to the bridge past postMessage",
         "document.dispatchEvent(new CustomEvent('kit:message', {detail: 'qqZone\\n' + 'x'.repeat(1e8)}));", {},
         "dropped: too large"},
        {"DeepTextPastPostMessage", "a deep text handed to the bridge past postMessage",
         "document.dispatchEvent(new CustomEvent('kit:message', {detail: 'qqZone\\n' + '['.repeat(1000) + "
         "']'.repeat(1000)}));",
         {}, "dropped: too deep"},
        {"NoJsonPastPostMessage", "no JSON text handed to the bridge past postMessage",
         "document.dispatchEvent(new CustomEvent('kit:message', {detail: 'qqZone\\n{x'}));", {},
         "dropped: unreadable"},
        {"ObjectPastPostMessage", "an object handed to the bridge past postMessage",
         "document.dispatchEvent(new CustomEvent('kit:message', {detail: {toString: function () { return "
         "'qqZone\\n1'; }}}));",
         {}, nullptr},
        {"PostMessageReplaced", "postMessage replaced by the page",
         "window.webkit.messageHandlers.qqZone.postMessage = null; "
         "delete window.webkit; window.webkit = {}; post('still');",
         {"still"}, nullptr},
        {"FreshFrame", "a fresh frame's postMessage",
         "var f = document.createElement('iframe'); document.body.appendChild(f);"
         "f.contentWindow.webkit.messageHandlers.qqZone.postMessage('from a fresh frame');",
         {}, "dropped: from a frame inside the page"},
    };
    return cases;
}

class HostileMessageTest : public HostilePageTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(HostileMessageTest, ReachesTheHandlerOnlyFromTheTopFrameWithinTheCapsAndReadable) {
    const MessageCase& c = GetParam();
    Site site;
    std::shared_ptr<Recorder> recorder;
    auto web = webView(recorder);
    // "after" comes a turn later, after what the page's process refused.
    web->loadHTMLString(
        page("", "try {" + c.script + "} catch (e) { post('threw ' + e); }\nsetTimeout(function () { post('after'); });"),
        site.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->heard("after"); }));
    std::vector<nlohmann::json> expected = c.heard;
    expected.push_back("after");
    EXPECT_EQ(recorder->messages, expected);
    // The web view writes what it refused when the burst ends, or when it goes.
    web->removeFromSuperview();
    web.reset();
    if (c.logged) {
        EXPECT_EQ(logLines(c.logged), 1) << c.logged;
    } else {
        EXPECT_EQ(logLines("dropped"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileMessageTest, ::testing::ValuesIn(messageCases()),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// A frame of another origin inside the page posts as well: only the page's
// own messages are heard.
TEST_F(HostilePageTest, AFrameOfAnotherOriginIsNotHeard) {
    const std::string frame = page("", "post('from the frame'); post({frame: true});");
    Site site(Site::Pages{{"/frame", frame}});
    std::shared_ptr<Recorder> recorder;
    auto web = webView(recorder);
    web->loadHTMLString(page("<iframe id=f src='" + site.otherOrigin("/frame") + "'></iframe>",
                             "f.onload = function () { setTimeout(function () { post('after'); }); };"),
                        site.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->heard("after"); }));
    EXPECT_EQ(recorder->messages, std::vector<nlohmann::json>{"after"});
    web.reset();
    window.reset();
    EXPECT_EQ(logLines("dropped: from a frame inside the page (2 times)"), 1);
}

TEST_F(HostilePageTest, ABurstOfMessagesIsTakenInOrderAndItsRefusalsLoggedOnce) {
    std::shared_ptr<Recorder> recorder;
    auto web = webView(recorder);
    Site site;
    // 20 000 small messages, then 200 over the cap, in one go.
    web->loadHTMLString(page("", "for (var i = 0; i < 20000; ++i) post(i);"
                                 "var big = 'x'.repeat(70000); for (var j = 0; j < 200; ++j) post(big);"
                                 "setTimeout(function () { post('after'); });"),
                        site.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->heard("after"); }, 120));
    ASSERT_EQ(recorder->messages.size(), 20001u);
    for (int i = 0; i < 20000; i += 997) EXPECT_EQ(recorder->messages[static_cast<std::size_t>(i)], i);
    web.reset();
    window.reset();
    EXPECT_EQ(logLines("dropped: too large (200 times)"), 1);
    EXPECT_EQ(logLines("dropped"), 1);
}

// ---- a page whose view goes --------------------------------------------------------

// The engine's web processes that are children of this one, and their CPU
// time in clock ticks (0 once gone).
std::set<int> webProcesses() {
    std::set<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && line.substr(open + 1, close - open - 1).rfind("WebKitWebProces", 0) == 0 &&
            state != 'Z')
            found.insert(std::stoi(name));
    }
    return found;
}
long cpuTicks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}
// The process is gone, or dying: ended, exiting, or SIGKILL delivered and
// waiting to be taken.
bool endedOrKilled(int pid) {
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 9 && rest >> field; ++i)
            if (i == 9 && (std::stoul(field) & 0x4)) return true;  // PF_EXITING
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool any = false;
    while (std::getline(status, line)) {
        any = true;
        if (line.rfind("State:", 0) == 0 && (line.find('Z') != line.npos || line.find('X') != line.npos)) return true;
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            const unsigned long long pending = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
            if (pending & (1ull << (SIGKILL - 1))) return true;
        }
    }
    return !any;
}

TEST_F(HostilePageTest, APageSpinningInScriptStopsWhenItsViewGoesAndOtherPagesRunOn) {
    Site site;
    // A page that lives on: it answers each tap.
    std::shared_ptr<Recorder> living;
    auto other = webView(living);
    other->loadHTMLString(page(kFullPage, "hit.onclick = function () { post('tap'); }; post('ready');"),
                          site.url("/other"));
    ASSERT_TRUE(pumpUntil([&] { return living->heard("ready"); }));
    const std::set<int> before = webProcesses();

    std::shared_ptr<Recorder> recorder;
    auto web = webView(recorder);
    web->loadHTMLString(page("", "post('spinning'); setTimeout(function () { for (;;) {} }, 0);"), site.url("/"));
    ASSERT_TRUE(pumpUntil([&] { return recorder->heard("spinning"); }));
    // Its process is the new one that keeps a core busy.
    std::map<int, long> start;
    for (int pid : webProcesses())
        if (!before.count(pid)) start[pid] = cpuTicks(pid);
    int spinning = 0;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& [pid, ticks] : start)
            if (cpuTicks(pid) > ticks + 20) spinning = pid;
        return spinning != 0;
    }));

    web->removeFromSuperview();
    web.reset();
    // The engine's view goes in the engine's first idle turn, whatever else
    // is ready: before any idle of lower priority.
    bool idled = false;
    g_idle_add_full(
        G_PRIORITY_LOW, [](gpointer flag) -> gboolean { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; },
        &idled, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return idled; }));
    EXPECT_TRUE(endedOrKilled(spinning)) << "the page's process runs on after its view went";
    EXPECT_TRUE(pumpUntil([&] { return !webProcesses().count(spinning); }));
    EXPECT_TRUE(pumpUntil([] { return WebEngine::pages() == 1; }));

    // The other page is untouched.
    window->bringSubviewToFront(other);
    window->sendTap(Point(100, 100));
    EXPECT_TRUE(pumpUntil([&] { return living->heard("tap"); }));
    for (int pid : before) EXPECT_FALSE(endedOrKilled(pid)) << pid;
}

}  // namespace
