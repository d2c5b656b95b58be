#include "kit/ui/ProgressHUD.h"

#include <algorithm>
#include <numbers>

#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
std::shared_ptr<ProgressHUD>& slot() {
    static std::shared_ptr<ProgressHUD> hud;
    return hud;
}

constexpr double kRingSize = 28;
constexpr double kMinSide = 100;
constexpr double kPadding = 16;
}  // namespace

ProgressHUD::ProgressHUD() {
    backgroundColor = Color::fromWhite(0.94, 0.95);
    cornerRadius = 14;
    userInteractionEnabled = false;
    label_ = std::make_shared<Label>();
    label_->font = Font::system(15);
    label_->textColor = Color::fromWhite(0.2);
    label_->textAlignment = TextAlignment::Center;
    label_->numberOfLines = 0;
    addSubview(label_);
}

std::string ProgressHUD::accessibleText() const { return label_->text(); }

void ProgressHUD::setStatus(const std::string& status) {
    label_->setText(status);
    const Rect screen = Screen::main().bounds();
    Size text = status.empty() ? Size(0, 0) : label_->sizeThatFits(Size(200, 0));
    double w = std::max(kMinSide, text.width + 2 * kPadding);
    double h = std::max(kMinSide, kPadding * 2 + kRingSize + (status.empty() ? 0 : 8 + text.height) + 8);
    setFrame(Rect((screen.width() - w) / 2, (screen.height() - h) / 2, w, h));
    double ringBottom = status.empty() ? (h + kRingSize) / 2 : kPadding + 4 + kRingSize;
    label_->setFrame(Rect(kPadding, ringBottom + 8, w - 2 * kPadding, text.height));
}

void ProgressHUD::draw(Canvas& canvas, const Rect& dirty) {
    const Rect b = bounds();
    const bool hasText = !label_->text().empty();
    const double cy = hasText ? kPadding + 4 + kRingSize / 2 : b.height() / 2;
    Path ring;
    ring.arc(Point(b.width() / 2, cy), kRingSize / 2, 0, 1.5 * std::numbers::pi, true);
    ShapeStyle style;
    style.stroke = Color::fromWhite(0.2);
    style.lineWidth = 2.5;
    style.lineCap = LineCap::Round;
    canvas.drawPath(ring, style);
}

void ProgressHUD::show(const std::string& status) {
    auto& hud = slot();
    if (!hud) hud = std::make_shared<ProgressHUD>();
    hud->setStatus(status);
    auto window = Application::shared().keyWindow();
    if (!window) {
        hud->removeFromSuperview();
        return;
    }
    if (hud->superview() != window) {
        hud->removeFromSuperview();
        window->addSubview(hud);
    } else {
        window->bringSubviewToFront(hud);
    }
}

void ProgressHUD::dismiss() {
    auto& hud = slot();
    if (!hud) return;
    hud->removeFromSuperview();
    hud.reset();
}

bool ProgressHUD::isVisible() {
    auto& hud = slot();
    return hud && hud->superview() && hud->window();
}

std::string ProgressHUD::status() {
    auto& hud = slot();
    return hud ? hud->label_->text() : std::string();
}

std::shared_ptr<ProgressHUD> ProgressHUD::current() { return slot(); }

}  // namespace kit
