// A page's script message, from the page to the screen: the web view's
// size and depth checks and parse, then the help page's "qqZone" handler.
// Any text must end in a QQ group card with a group number of digits, or in
// nothing; never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/WebPage.h"
#include "kit/ui/WebView.h"
#include "usercentre/MessageWebVC.h"

namespace {

// Stands in for the engine: keeps the web view's client so that the harness
// can post script messages as a page would.
class Page : public kit::WebPage {
public:
    explicit Page(kit::WebPageClient& c) : client(c) {}
    void loadURL(const std::string& url) override { client.pageURLChanged(url); }
    void loadHTML(const std::string&, const std::string&) override {}
    void reload() override {}
    void stop() override {}
    void goBack() override {}
    void goForward() override {}
    void addScriptMessageName(const std::string&) override {}
    void removeScriptMessageName(const std::string&) override {}
    void setSize(kit::Size) override {}
    bool paint(kit::Canvas&, const kit::Rect&) override { return false; }
    void click(kit::Point) override {}
    void scroll(kit::Point, double, double) override {}
    kit::WebPageClient& client;
};

Page* gPage = nullptr;
std::shared_ptr<MessageWebVC> gScreen;

bool digitsOnly(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    kit::WebView::setPageFactory([](kit::WebPageClient& client) {
        auto page = std::make_unique<Page>(client);
        gPage = page.get();
        return page;
    });
    gScreen = std::make_shared<MessageWebVC>();
    gScreen->view();  // loads the help page into its web view
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!gPage)
        return 0;
    FuzzedDataProvider in(data, size);
    const bool qqZone = in.ConsumeBool();
    const std::string name = qqZone ? std::string("qqZone") : in.ConsumeRandomLengthString(16);
    const std::string body = in.ConsumeRemainingBytesAsString();

    kit::Application::shared().reset();
    gPage->client.pageScriptMessage(name, body);
    kit::RunLoop::main().drain();

    const auto& opened = kit::Application::shared().openedURLs();
    fuzz::require(opened.size() <= 1, "one message opened more than one address");
    if (!opened.empty()) {
        const std::string prefix = "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=";
        fuzz::require(opened[0].rfind(prefix, 0) == 0, "a script message opened an address that is no group card");
        const std::string uin = opened[0].substr(prefix.size(), opened[0].find('&', prefix.size()) - prefix.size());
        fuzz::require(digitsOnly(uin), "a group card for a number that is not digits");
    }
    return 0;
}
