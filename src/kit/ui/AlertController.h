#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/AlertAction.h"
#include "kit/ui/ViewController.h"

namespace kit {

class Button;
class Label;

// An alert (a card in the middle of the screen) or an action sheet (a list
// at the bottom), presented with present() over a dimmed screen; the
// presenting screen stays in view and hears no appearance calls. A tap on
// an action's button dismisses the alert, then runs the action's handler.
// A tap beside an action sheet counts as its cancel action, if it has one.
class AlertController : public ViewController {
public:
    enum class Style { Alert, ActionSheet };

    AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style);
    static std::shared_ptr<AlertController> create(std::optional<std::string> title,
                                                   std::optional<std::string> message, Style style) {
        return std::make_shared<AlertController>(std::move(title), std::move(message), style);
    }
    std::string className() const override { return "AlertController"; }

    const std::optional<std::string>& alertTitle() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    Style preferredStyle() const { return style_; }

    void addAction(const AlertActionPtr& action);
    const std::vector<AlertActionPtr>& actions() const { return actions_; }
    // In the order shown: for an alert of two actions the cancel action comes
    // first (left); otherwise cancel actions come last.
    std::vector<AlertActionPtr> displayedActions() const;

    // What a user's tap on the button titled `title` does. False when there
    // is no such enabled action or the alert was already answered.
    bool tapAction(const std::string& title);
    std::shared_ptr<Button> buttonForAction(const std::string& title) const;

    void loadView() override;
    bool animateOverScreen(bool appearing, double duration) override;

private:
    void choose(const AlertActionPtr& action);
    void tappedOutside();

    std::optional<std::string> title_, message_;
    Style style_;
    std::vector<AlertActionPtr> actions_;
    std::vector<std::pair<AlertActionPtr, std::shared_ptr<Button>>> buttons_;
    bool answered_ = false;
};

}  // namespace kit
