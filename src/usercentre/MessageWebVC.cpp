/*
 * Shows the account-help page in a web view and turns the page's "qqZone" script messages into
 * openings of a QQ group card. viewDidLoad builds the bar buttons and the web view, and makes this
 * screen the web view's script handler and navigation delegate. The title observer is added in
 * viewWillAppear and removed in viewWillDisappear and the destructor, so it is live only while the
 * screen shows. A script message must pass three checks in order: the page's origin must match
 * helpPageURL's, it must follow an unused user tap within tapWindow, and joinZone must find a
 * group number of digits and a printable key.
 */
#include "usercentre/MessageWebVC.h"

#include <algorithm>
#include <cctype>

#include "kit/clients/QQClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "service/JsonRead.h"
#include "service/ToolClass.h"

namespace {

const char* const kScriptName = "qqZone";

// The cast to unsigned char keeps bytes above 0x7f from reaching std::tolower as negative values.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// scheme://host:port of an address, the port written out; "" without a host.
std::string origin(const std::string& address)
{
    const kit::URL url = kit::URL::parse(address);
    const std::string scheme = lower(url.scheme);
    if (url.host.empty() || (scheme != "http" && scheme != "https"))
        return {};
    const int port = url.port > 0 ? url.port : (scheme == "https" ? 443 : 80);
    return scheme + "://" + lower(url.host) + ":" + std::to_string(port);
}

bool allOf(const std::string& s, std::size_t maxLength, int (*accept)(int))
{
    // True only for a text that is not empty, is no longer than maxLength, and has every byte
    // taken by accept.
    return !s.empty() && s.size() <= maxLength &&
           std::all_of(s.begin(), s.end(), [accept](char c) { return accept(static_cast<unsigned char>(c)) != 0; });
}

int isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
// A blank and the visible characters of ASCII.
int isAsciiPrintable(int c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

MessageWebVC::~MessageWebVC()
{
    stopObserving();
    if (web)
        web->removeScriptMessageHandler(kScriptName);
}

std::string MessageWebVC::helpPageURL()
{
    std::string site = kit::Settings::get("mobile_site_url", "http://m.vexo.example");
    // Trailing slashes are cut because the appended path starts with '/'; a setting ending in "//"
    // loses both slashes.
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site + "/index.php/Index/about_account";
}

void MessageWebVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    auto self = std::static_pointer_cast<MessageWebVC>(shared_from_this());

    kit::TextAttributes titleFont;
    titleFont.font = kit::Font::bold(15);
    // weakAction keeps the buttons from holding the screen alive. Only "返回" is shown until back()
    // has gone back once.
    backBtn = kit::BarButtonItem::withTitle("返回", kit::BarButtonItem::Style::Done,
                                           kit::BarButtonItem::weakAction(self, &MessageWebVC::back));
    closeBtn = kit::BarButtonItem::withTitle("关闭", kit::BarButtonItem::Style::Done,
                                            kit::BarButtonItem::weakAction(self, &MessageWebVC::close));
    for (const auto& item : {backBtn, closeBtn}) {
        item->setTintColor(ToolClass::colorWithHex(0x666666));
        item->setTitleTextAttributes(titleFont);
    }
    navigationItem()->setLeftBarButtonItem(backBtn);

    web = std::make_shared<kit::WebView>(view()->bounds());
    web->addScriptMessageHandler(std::static_pointer_cast<kit::ScriptMessageHandler>(self), kScriptName);
    web->setNavigationDelegate(std::static_pointer_cast<kit::WebViewNavigationDelegate>(self));
    view()->addSubview(web);
    web->loadRequest(helpPageURL());
}

void MessageWebVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
    observe();
}

void MessageWebVC::viewWillDisappear(bool animated)
{
    BaseVC::viewWillDisappear(animated);
    stopObserving();
}

// The observers are added each time the screen comes into view and removed
// each time it goes, always in pairs; a title that changed meanwhile is
// taken over when they are added again.
void MessageWebVC::observe()
{
    // Before viewDidLoad there is no web view to observe. A non-empty list means the observer is
    // already in place, so a repeated appearance adds no second one.
    if (!web || !observers_.empty())
        return;
    std::weak_ptr<MessageWebVC> weak = std::static_pointer_cast<MessageWebVC>(shared_from_this());
    observers_.push_back(web->addObserver([weak](kit::WebView& w, kit::WebView::Property p) {
        auto self = weak.lock();
        if (!self)
            return;
        if (p == kit::WebView::Property::Loading)
            kit::Log::line("loading");
        else if (p == kit::WebView::Property::Title)
            self->setTitle(w.title());
    }));
    // The observer hears only later changes, so a title the page set while nothing was observing
    // is copied here.
    if (!web->title().empty())
        setTitle(web->title());
}

void MessageWebVC::stopObserving()
{
    if (web)
        for (auto id : observers_)
            web->removeObserver(id);
    observers_.clear();
}

void MessageWebVC::back()
{
    if (web && web->canGoBack()) {
        web->goBack();
        // After the first step back the close button joins, giving a way out from any depth of
        // history.
        navigationItem()->setLeftBarButtonItems({backBtn, closeBtn});
        return;
    }
    close();
}

void MessageWebVC::close()
{
    if (auto nav = navigationController())
        nav->pop(true);
}

void MessageWebVC::didReceiveScriptMessage(kit::WebView& w, const kit::ScriptMessage& message)
{
    if (message.name != kScriptName)
        return;
    // Both origins must be non-empty; otherwise a page without a host and a setting without a host
    // would match as two empty texts.
    if (origin(w.url()).empty() || origin(w.url()) != origin(helpPageURL())) {
        refused_.note("qqZone ignored: the page is not of the help page's site");
        return;
    }
    // One message is heard for each tap of the user, just after it: a page
    // opens at most one card per tap.
    const kit::WebView::UserTap tap = w.lastUserTap();
    const double since = kit::RunLoop::main().now() - tap.time;
    // The message is refused when there was no tap (number 0), when this tap already led to a
    // message, when the clock reads before the tap, or when more than tapWindow seconds have
    // passed. A tap at 10.0 allows a message until 15.0.
    if (tap.number == 0 || tap.number == usedTap_ || since < 0 || since > tapWindow) {
        refused_.note("qqZone ignored: no tap of the user on the page just before");
        return;
    }
    // The tap is used up before the body is checked, so a malformed body still spends it.
    usedTap_ = tap.number;
    joinZone(message.body);
}

void MessageWebVC::joinZone(const nlohmann::json& body)
{
    nlohmann::json dict = body;
    // A text body is parsed as JSON; a text that does not parse becomes null.
    if (body.is_string())
        dict = ToolClass::dictionaryWithJsonString(body.get<std::string>()).value_or(nullptr);
    const std::string zone = JsonRead::text(dict, "zone").value_or("");
    const std::string key = JsonRead::text(dict, "key").value_or("");
    // zone must be 1 to maxZoneLength ASCII digits, and key 1 to maxKeyLength bytes from blank to
    // '~'. A missing field counts as empty and is refused.
    if (!allOf(zone, maxZoneLength, isAsciiDigit) || !allOf(key, maxKeyLength, isAsciiPrintable)) {
        refused_.note("qqZone ignored: no group number of digits and key of printable characters");
        return;
    }
    kit::Application::shared().openURL(kit::QQClient::groupCardURL(zone, key));
}
