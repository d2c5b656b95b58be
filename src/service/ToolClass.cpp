#include "service/ToolClass.h"

#include <memory>

#include "kit/foundation/Log.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextEngine.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace {

ToolClass::Shown& record()
{
    static ToolClass::Shown s;
    return s;
}

// The box of a toast.
class ToastView : public kit::View {
public:
    std::string className() const override { return "ToastView"; }
};

}  // namespace

void ToolClass::showMessage(const std::string& text)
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
    box->setFrame({(screen.size.width - size.width - 20) / 2, screen.size.height - 100, size.width + 20,
                   size.height + 10});

    kit::View::animate(
        2.0, [box] { box->alpha = 0; }, [box](bool) { box->removeFromSuperview(); });
}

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

const ToolClass::Shown& ToolClass::shown() { return record(); }

void ToolClass::resetShown() { record() = {}; }
