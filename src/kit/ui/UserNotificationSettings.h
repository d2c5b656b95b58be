#pragma once
#include <string>
#include <vector>

namespace kit {

// What the app asks to be allowed for notifications: the kinds (badge,
// sound, alert) and the categories of actions shown with them.
struct UserNotificationSettings {
    enum Type : unsigned { None = 0, Badge = 1u << 0, Sound = 1u << 1, Alert = 1u << 2 };
    struct Action {
        std::string identifier;
        std::string title;
        bool activatesInBackground = true;
        bool destructive = false;
        bool authenticationRequired = false;
    };
    struct Category {
        std::string identifier;
        std::vector<Action> actions;  // for the default context, in order
    };
    unsigned types = None;
    std::vector<Category> categories;
};

}  // namespace kit
