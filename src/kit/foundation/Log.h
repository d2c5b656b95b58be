#pragma once
#include <string>
#include <vector>

namespace kit {

// Log lines go to stderr (when enabled) and to an in-memory tail that tests
// can inspect. Never log secrets: use maskSecrets() on request texts.
class Log {
public:
    static void line(const std::string& text);
    static void setEcho(bool on);
    static std::vector<std::string> recent();
    static void clearRecent();
    static bool contains(const std::string& needle);
};

// Replace values of auth, token, code, pwd/password, sign and payment
// strings in a "k=v&k=v" text with "***".
std::string maskSecrets(const std::string& text);

}  // namespace kit
