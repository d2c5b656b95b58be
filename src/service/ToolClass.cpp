#include "service/ToolClass.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/Utf8.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "service/ServerController.h"
#include "service/TempData.h"

namespace {

ToolClass::Shown& record()
{
    static ToolClass::Shown s;
    return s;
}

constexpr double kToastDuration = 2.0;
// The box of a toast; the window owns it until its fade ends.
class ToastView : public kit::View {
public:
    std::string className() const override { return "ToastView"; }
};

enum class ToastPlace { Bottom, Middle };

void toast(const std::string& text, ToastPlace place)
{
    record().messages.push_back(text);

    auto box = std::make_shared<ToastView>();
    box->backgroundColor = kit::Color::black();
    box->alpha = 1.0;
    box->cornerRadius = 5;
    box->setClipsToBounds(true);
    auto window = kit::Application::shared().keyWindow();
    if (window)
        window->addSubview(box);

    // Measured in a larger font than shown, so the box is looser than the text.
    const kit::Size size = kit::measureText(text, kit::Font::named("HelveticaNeue", 17), 300);
    auto label = std::make_shared<kit::Label>(kit::Rect{10, 5, size.width, size.height});
    label->numberOfLines = 0;
    label->setText(text);
    label->textColor = kit::Color::white();
    label->textAlignment = kit::TextAlignment::Center;
    label->backgroundColor = kit::Color::clear();
    label->font = kit::Font::bold(15);
    box->addSubview(label);

    const kit::Rect screen = kit::Screen::main().bounds();
    const double y = place == ToastPlace::Bottom ? screen.size.height - 100 : (screen.size.height - size.height) / 2;
    box->setFrame({(screen.size.width - size.width - 20) / 2, y, size.width + 20, size.height + 10});

    if (!window)
        return;
    // Fades from opaque to clear over two seconds, then leaves the window.
    std::weak_ptr<ToastView> weak = box;
    kit::View::animate(kToastDuration, [box] { box->alpha = 0; }, [weak](bool) {
        if (auto self = weak.lock())
            self->removeFromSuperview();
    });
}

// The number a hexadecimal scanner reads at the start of `text`: blanks
// skipped, an optional "0x", then hex digits (saturating at the largest
// 32-bit value). None without a digit.
std::optional<std::uint32_t> scanHex(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    const std::size_t digits = i;
    std::uint64_t value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = std::min<std::uint64_t>(value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10), 0xffffffffULL);
    }
    if (i == digits)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Characters [from, from + length) of `text` as an attribute range; none
// when the start lies outside the text.
std::optional<std::pair<std::size_t, std::size_t>> charRange(const std::string& text, unsigned length,
                                                             std::int32_t from)
{
    const std::size_t count = kit::utf8::length(text);
    if (from < 0 || static_cast<std::size_t>(from) >= count)
        return std::nullopt;
    const std::size_t start = static_cast<std::size_t>(from);
    return std::make_pair(start, std::min<std::size_t>(length, count - start));
}

void pad(std::string& out, long value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, width - digits.size(), '0');
    if (value < 0)
        out += '-';
    out += digits;
}

}  // namespace

std::optional<kit::Color> ToolClass::colorWithHexString(const std::string& text)
{
    auto value = scanHex(kit::startsWith(text, "#") ? text.substr(1) : text);
    if (!value)
        return std::nullopt;
    return colorWithHex(*value);
}

kit::Color ToolClass::colorWithHex(std::uint32_t hex) { return kit::Color::fromHex(hex & 0xffffff); }

std::string ToolClass::getjiamiphonenum(const std::string& phone)
{
    const auto at = kit::utf8::offsets(phone);  // character starts, then the end
    const std::size_t count = at.size() - 1;
    std::string out = phone.substr(0, at[std::min<std::size_t>(3, count)]);
    out += "****";
    if (count > 7)
        out += phone.substr(at[7]);
    return out;
}

kit::AttributedString ToolClass::labelColor(const std::string& text, const kit::Color& color, unsigned length,
                                            std::int32_t from)
{
    kit::AttributedString out(text);
    if (auto r = charRange(text, length, from))
        out.addColor(r->first, r->second, color);
    return out;
}

kit::AttributedString ToolClass::labelFont(const std::string& text, const kit::Font& font, unsigned length,
                                           std::int32_t from)
{
    kit::AttributedString out(text);
    if (auto r = charRange(text, length, from))
        out.addFont(r->first, r->second, font);
    return out;
}

kit::Size ToolClass::getSpaceLabelHeight(const std::string& text, const kit::Font& font, double width,
                                         double space)
{
    kit::TextStyle style;
    style.font = font;
    style.color = kit::Color::black();
    style.alignment = kit::TextAlignment::Left;
    style.lineBreakMode = kit::LineBreakMode::CharWrap;
    style.numberOfLines = 0;
    style.lineSpacing = space;
    style.kerning = 1.5;
    kit::Size size = kit::textEngine().measure(kit::AttributedString(text), style, width);
    size.height = std::min(size.height, 1000.0);
    return size;
}

void ToolClass::showMessage(const std::string& text) { toast(text, ToastPlace::Bottom); }

void ToolClass::showMessage1(const std::string& text) { toast(text, ToastPlace::Middle); }

void ToolClass::showStatus(const std::string& status)
{
    record().statusVisible = true;
    record().statusText = status;
    kit::ProgressHUD::show(status);
}

void ToolClass::statusDismiss()
{
    record().statusVisible = false;
    kit::ProgressHUD::dismiss();
}

void ToolClass::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    record().alerts.push_back({title, message, button});
    auto window = kit::Application::shared().keyWindow();
    auto top = window ? window->topViewController() : nullptr;
    if (!top) {
        kit::Log::line("alert not shown (no window): " + title);
        return;
    }
    auto alert = kit::AlertController::create(title, message, kit::AlertController::Style::Alert);
    alert->addAction(kit::AlertAction::create(button, kit::AlertAction::Style::Cancel));
    top->present(alert, true);
}

std::shared_ptr<kit::AlertController> ToolClass::alert(const std::string& message)
{
    auto alert = kit::AlertController::create("提示", message, kit::AlertController::Style::Alert);
    alert->addAction(kit::AlertAction::create("确认", kit::AlertAction::Style::Cancel));
    return alert;
}

std::int32_t ToolClass::getCurrentTime()
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::time(nullptr)));
}

std::string ToolClass::getDateFromTimestamp(std::int64_t seconds, const std::string& format)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\'') {  // quoted text; '' is a quote
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            const std::size_t close = format.find('\'', i + 1);
            const std::size_t stop = close == std::string::npos ? format.size() : close;
            out += format.substr(i + 1, stop - i - 1);
            i = close == std::string::npos ? stop : close + 1;
            continue;
        }
        std::size_t n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        const int w = static_cast<int>(n);
        switch (c) {
        case 'y': {
            const long year = tm.tm_year + 1900L;
            if (n == 2)
                pad(out, ((year % 100) + 100) % 100, 2);
            else
                pad(out, year, w);
            break;
        }
        case 'M': pad(out, tm.tm_mon + 1, std::min(w, 2)); break;
        case 'd': pad(out, tm.tm_mday, w); break;
        case 'H': pad(out, tm.tm_hour, w); break;
        case 'h': pad(out, tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, w); break;
        case 'm': pad(out, tm.tm_min, w); break;
        case 's': pad(out, tm.tm_sec, w); break;
        default: out.append(n, c); break;
        }
        i += n;
    }
    return out;
}

std::shared_ptr<kit::ViewController> ToolClass::getCurrentVC()
{
    auto window = kit::Application::shared().keyWindow();
    if (!window)
        return nullptr;
    if (!window->subviews().empty())
        if (auto vc = window->subviews().front()->owningViewController())
            return vc;
    return window->rootViewController();
}

std::string ToolClass::dictionaryToJson(const nlohmann::json& dict)
{
    return kit::jsonText(dict, 2);
}

std::optional<nlohmann::json> ToolClass::dictionaryWithJsonString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // The text comes from a web page: nesting is capped like the service's answers.
    std::string error;
    auto value = kit::BoundedJson::parse(*text, &error);
    if (!value)
        kit::Log::line("json解析失败：" + error);
    return value;
}

std::string ToolClass::gettgid()
{
    if (auto user = TempData::getuserdata(); user && user->tgid != 0)
        return std::to_string(user->tgid);
    // Nobody signed in with a channel of their own: the request layer gives
    // the packaged id.
    std::string id = ServerController::gettgid();
    kit::Log::line("tgid " + id);
    return id;
}

const ToolClass::Shown& ToolClass::shown() { return record(); }

void ToolClass::resetShown() { record() = {}; }
