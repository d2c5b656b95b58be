#include "kit/ui/WebColorSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "kit/ui/Button.h"

namespace kit {

namespace {

constexpr int kColumns = 8;
constexpr double kSwatch = 34, kGap = 8, kMargin = 16;

std::string hexOf(double r, double g, double b) {
    char text[8];
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(r), byte(g), byte(b));
    return text;
}

// A colour of hue `h` (degrees), full saturation, lightness `l`.
std::string fromHue(double h, double l) {
    const double c = (1 - std::abs(2 * l - 1)), x = c * (1 - std::abs(std::fmod(h / 60, 2) - 1)), m = l - c / 2;
    double r = 0, g = 0, b = 0;
    if (h < 60) r = c, g = x;
    else if (h < 120) r = x, g = c;
    else if (h < 180) g = c, b = x;
    else if (h < 240) g = x, b = c;
    else if (h < 300) r = x, b = c;
    else r = c, b = x;
    return hexOf(r + m, g + m, b + m);
}

}  // namespace

const std::vector<std::string>& WebColorSheet::palette() {
    static const std::vector<std::string> colors = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kColumns; ++i) {
            const double white = 1.0 - static_cast<double>(i) / (kColumns - 1);
            list.push_back(hexOf(white, white, white));
        }
        const double hues[kColumns] = {0, 30, 55, 120, 175, 210, 265, 320};
        for (double lightness : {0.8, 0.65, 0.5, 0.35, 0.2})
            for (double hue : hues) list.push_back(fromHue(hue, lightness));
        return list;
    }();
    return colors;
}

namespace {
double panelHeight() {
    const auto rows = static_cast<double>((WebColorSheet::palette().size() + kColumns - 1) / kColumns);
    return WebSheet::kToolbarHeight + kMargin + rows * (kSwatch + kGap) - kGap + kMargin;
}
}  // namespace

WebColorSheet::WebColorSheet(const Rect& window, double pageTop, const std::string& current, Answer answer)
    : WebSheet(frameIn(window, pageTop, panelHeight()), panelHeight()), answer_(std::move(answer)) {
    addToolbar(nullptr);
    const double w = panel()->bounds().width();
    const double gap = std::max(2.0, (w - 2 * kMargin - kColumns * kSwatch) / (kColumns - 1));
    const auto& colors = palette();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const double x = kMargin + static_cast<double>(i % kColumns) * (kSwatch + gap);
        const double y = kToolbarHeight + kMargin + static_cast<double>(i / kColumns) * (kSwatch + kGap);
        auto swatch = std::make_shared<Button>(Rect(x, y, kSwatch, kSwatch));
        swatch->backgroundColor = Color::fromHexString(colors[i]);
        swatch->cornerRadius = kSwatch / 2;
        swatch->borderWidth = colors[i] == current ? 3 : 0.5;
        swatch->borderColor = colors[i] == current ? Color::systemBlue() : Color::fromHex(0xc7c7cc);
        // The sheet holds its swatches: it is there when one is tapped.
        swatch->addTarget([this, color = colors[i]](Control&) { this->answer(color); }, ControlEvent::TouchUpInside);
        swatches_.push_back(swatch);
        panel()->addSubview(swatch);
    }
}

void WebColorSheet::answer(std::optional<std::string> color) {
    auto keep = weak_from_this().lock();
    if (auto answer = std::exchange(answer_, nullptr)) answer(std::move(color));
}

}  // namespace kit
