#include "catalogue/HomeVC.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/WebView.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/TempData.h"

namespace {

// "1.10.2" -> {1, 10, 2}; stops at the first character that is neither a
// digit nor a dot; leading blanks are skipped.
std::vector<unsigned long long> versionParts(const std::string& text)
{
    std::vector<unsigned long long> parts;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    unsigned long long part = 0;
    bool inPart = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Saturate rather than wrap on absurdly long numbers.
            part = part > (~0ULL - 9) / 10 ? ~0ULL : part * 10 + static_cast<unsigned>(c - '0');
            inPart = true;
        } else if (c == '.') {
            if (!inPart && parts.empty())
                break;  // ".5" has no leading number
            parts.push_back(part);
            part = 0;
            inPart = false;
        } else {
            break;
        }
    }
    if (inPart)
        parts.push_back(part);
    return parts;
}

std::vector<std::string> splitPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto bar = text.find('|', start);
        if (bar == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace

void HomeVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    auto self = std::static_pointer_cast<HomeVC>(shared_from_this());
    const double W = kit::Screen::main().bounds().width();

    auto header = std::make_shared<kit::View>(kit::Rect(0, 0, W, 64));
    header->backgroundColor = kit::Color::white();
    view()->addSubview(header);

    logoImg = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(10, 26, 30, 30));
    logoImg->cornerRadius = 15;
    logoImg->masksToBounds = true;
    logoImg->setBackgroundImage(kit::Image::named("qv_head"));
    logoImg->addTarget(self, &HomeVC::to_mine, kit::ControlEvent::TouchUpInside);
    view()->addSubview(logoImg);

    getVersion();
}

void HomeVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true);
    logoImg->setBackgroundImage(kit::Image::named(TempData::getuserdata() ? "qv_head_color" : "qv_head"));
}

void HomeVC::to_mine()
{
    if (auto tabs = tabBarController())
        tabs->setSelectedIndex(4);
}

void HomeVC::getVersion()
{
    std::weak_ptr<HomeVC> weak = std::static_pointer_cast<HomeVC>(shared_from_this());
    ServerController::getVersion(
        [weak](const nlohmann::json& answer) {
            if (auto self = weak.lock())
                self->versionAnswered(answer);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void HomeVC::versionAnswered(const nlohmann::json& answer)
{
    if (JsonRead::text(answer, "state") != "ok")
        return;
    const auto data = answer.value("data", nlohmann::json());
    const auto offered = JsonRead::text(data, "vercode");
    if (!offered || !isNewerVersion(*offered, appVersion()))
        return;

    versionDic = data;
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    // Over the whole shell, tab bar included.
    auto tabs = tabBarController();
    kit::ViewPtr host = tabs ? tabs->view() : view();

    mask = std::make_shared<kit::View>(kit::Rect(0, 0, W, H));
    mask->backgroundColor = kit::Color::black().withAlpha(0.4);
    host->addSubview(mask);

    const auto pieces = splitPieces(JsonRead::text(data, "updateContent").value_or(""));
    const auto n = static_cast<double>(pieces.size());
    updateView = std::make_shared<UpdateView>(kit::Rect(10, (H - (n * 20 + 150)) / 2, W - 20, n * 25 + 160), pieces);
    updateView->cornerRadius = 10;
    updateView->masksToBounds = true;
    updateView->setDelegate(std::static_pointer_cast<UpdateViewDelegate>(
        std::static_pointer_cast<HomeVC>(shared_from_this())));
    host->addSubview(updateView);
}

void HomeVC::updateRightNow()
{
    const auto link = JsonRead::text(versionDic, "appdir");
    if (!link || link->empty())
        return;
    auto web = std::make_shared<kit::WebView>(kit::Rect(0, 0, 0, 0));
    view()->addSubview(web);
    web->loadRequest(*link);
}

std::string HomeVC::appVersion()
{
    return kit::Settings::get("app_version", "1.0");
}

bool HomeVC::isNewerVersion(const std::string& offered, const std::string& running)
{
    auto a = versionParts(offered);
    auto b = versionParts(running);
    const std::size_t n = std::max(a.size(), b.size());
    a.resize(n, 0);
    b.resize(n, 0);
    return a > b;
}
