#pragma once
#include <functional>
#include <memory>
#include <string>

namespace kit {

// One button of an alert or action sheet.
class AlertAction {
public:
    enum class Style { Default, Cancel, Destructive };
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, Style style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<AlertAction> create(const std::string& title, Style style, Handler handler = nullptr) {
        return std::make_shared<AlertAction>(title, style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    Style style() const { return style_; }
    const Handler& handler() const { return handler_; }
    bool enabled = true;

private:
    std::string title_;
    Style style_;
    Handler handler_;
};

using AlertActionPtr = std::shared_ptr<AlertAction>;

}  // namespace kit
