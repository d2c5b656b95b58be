#pragma once
#include <string>
#include <vector>

// Utilities shared by the screens and the transport. Main thread only.
class ToolClass {
public:
    // A toast near the bottom of the key window: white bold text on a black
    // rounded box that fades out over 2 s and removes itself. Returns at
    // once; without a key window it is never seen.
    static void showMessage(const std::string& text);
    // The progress indicator (no mask, the screen stays usable) with a
    // status text, and hiding it.
    static void showStatus(const std::string& status);
    static void statusDismiss();
    // Presents, over the key window's top controller, an alert with one
    // button that only closes it.
    static void showAlert(const std::string& title, const std::string& message,
                          const std::string& button);

    // A record of what was asked to show (toasts, indicator, alerts), kept
    // whether or not a window shows it, for tests and the screen driver.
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
