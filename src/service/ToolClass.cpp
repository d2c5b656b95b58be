#include "service/ToolClass.h"

namespace {
ToolClass::Shown& state()
{
    static ToolClass::Shown s;
    return s;
}
}  // namespace

void ToolClass::showMessage(const std::string& text) { state().messages.push_back(text); }

void ToolClass::showStatus(const std::string& status)
{
    state().statusVisible = true;
    state().statusText = status;
}

void ToolClass::statusDismiss() { state().statusVisible = false; }

void ToolClass::showAlert(const std::string& title, const std::string& message, const std::string& button)
{
    state().alerts.push_back({title, message, button});
}

const ToolClass::Shown& ToolClass::shown() { return state(); }

void ToolClass::resetShown() { state() = {}; }
