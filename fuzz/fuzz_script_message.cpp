// A page's script message, from the page to the screen: the web view's
// size, depth and form checks and parse, then the help page's "qqZone"
// handler with its rule of one message per tap of the user, just after it.
// The input says how often the user taps the page, how long after the page
// posts, how many messages, under which name and what they hold; and how
// many the page's process refused. Any text must end in at most one QQ group
// card per tap (none without a tap or after the tap's time), with a group
// number of digits and a percent-encoded key, or in nothing; never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/QuietPage.h"
#include "kit/ui/WebPage.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "usercentre/MessageWebVC.h"

namespace {

// Stands in for the engine: keeps the web view's client so that the harness
// can post script messages as a page would.
class Page : public kittest::QuietPage {
public:
    explicit Page(kit::WebPageClient& c) : client(c) {}
    void loadURL(const std::string& url) override { client.pageURLChanged(url); }
    bool paint(kit::Canvas&, const kit::Rect&) override { return false; }
    kit::WebPageClient& client;
};

// The page of the screen of the input under way.
Page* gPage = nullptr;

bool digitsOnly(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Letters, digits, "-._~" and "%" with two hexadecimal digits.
bool percentEncoded(const std::string& s)
{
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain)
            continue;
        if (c != '%' || i + 2 >= s.size() || !hex(s[i + 1]) || !hex(s[i + 2]))
            return false;
        i += 2;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    kit::RunLoop::main().setClock(std::make_shared<kit::ManualClock>());
    kit::WebView::setPageFactory([](kit::WebPageClient& client) {
        auto page = std::make_unique<Page>(client);
        gPage = page.get();
        return page;
    });
    return 0;
}

namespace {

// What one input does with the help page: returns the addresses it opened.
std::vector<std::string> play(FuzzedDataProvider& in, int taps, double wait)
{
    const int posts = in.ConsumeIntegralInRange(1, 3);
    const std::size_t refused = in.ConsumeIntegralInRange<std::size_t>(0, 3);
    const bool qqZone = in.ConsumeBool();
    const std::string name = qqZone ? std::string("qqZone") : in.ConsumeRandomLengthString(16);
    const std::string why = in.ConsumeRandomLengthString(24);
    const std::string body = in.ConsumeRemainingBytesAsString();

    // A screen and window of its own for each input, gone at its end with
    // all they hold (so that libFuzzer's leak check after each input finds
    // every allocation of the input freed).
    auto screen = std::make_shared<MessageWebVC>();
    auto window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    window->addSubview(screen->view());  // loads the help page into its web view
    window->makeKeyAndVisible();
    if (!gPage)
        return {};
    for (int i = 0; i < taps; ++i)
        window->sendTap(kit::Point(187, 400));
    kit::RunLoop::main().advance(wait);
    if (refused)
        gPage->client.pageDroppedScriptMessages(name, refused, why);
    for (int i = 0; i < posts; ++i)
        gPage->client.pageScriptMessage(name, body);
    kit::RunLoop::main().drain();
    gPage = nullptr;
    return kit::Application::shared().openedURLs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    FuzzedDataProvider in(data, size);
    const int taps = in.ConsumeIntegralInRange(0, 2);
    const double wait = in.ConsumeIntegralInRange(0, 80) / 8.0;  // up to 10 s
    const std::vector<std::string> opened = play(in, taps, wait);
    // What the screen left to the run loop (the end of its bursts of
    // refusals) runs, and the lines written go.
    kit::RunLoop::main().advance(60);
    kit::Application::shared().reset();
    kit::Log::clearRecent();

    fuzz::require(opened.size() <= (taps > 0 ? 1u : 0u), "more group cards than taps of the user");
    fuzz::require(opened.empty() || wait <= MessageWebVC::tapWindow, "a group card long after the tap");
    if (!opened.empty()) {
        const std::string prefix = "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=";
        fuzz::require(opened[0].rfind(prefix, 0) == 0, "a script message opened an address that is no group card");
        const auto uinEnd = opened[0].find('&', prefix.size());
        const std::string uin = opened[0].substr(prefix.size(), uinEnd - prefix.size());
        fuzz::require(digitsOnly(uin), "a group card for a number that is not digits");
        const std::string keyPrefix = "&key=", suffix = "&card_type=group&source=external";
        fuzz::require(opened[0].compare(uinEnd, keyPrefix.size(), keyPrefix) == 0 &&
                          opened[0].size() >= uinEnd + keyPrefix.size() + suffix.size() &&
                          opened[0].compare(opened[0].size() - suffix.size(), suffix.size(), suffix) == 0,
                      "a group card's address of another shape");
        const std::string key = opened[0].substr(uinEnd + keyPrefix.size(),
                                                 opened[0].size() - suffix.size() - uinEnd - keyPrefix.size());
        fuzz::require(!key.empty() && percentEncoded(key), "a group key that is not percent-encoded");
    }
    return 0;
}
