#pragma once
#include <string>
#include <vector>

// Utilities shared by the screens and the transport.
class ToolClass {
public:
    // A toast near the bottom of the screen; returns at once.
    static void showMessage(const std::string& text);
    // The progress indicator (no mask) with a status text, and hiding it.
    static void showStatus(const std::string& status);
    static void statusDismiss();
    // Presents a one-button alert that only closes itself.
    static void showAlert(const std::string& title, const std::string& message,
                          const std::string& button);

    // What the indicator, the toasts and the alerts show, recorded until the
    // UI kit draws them.
    struct Shown {
        bool statusVisible = false;
        std::string statusText;
        std::vector<std::string> messages;
        struct Alert {
            std::string title, message, button;
        };
        std::vector<Alert> alerts;
    };
    static const Shown& shown();
    static void resetShown();
};
