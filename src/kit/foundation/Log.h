#pragma once
#include <string>
#include <vector>

namespace kit {

// Log lines go to stderr (when enabled) and to an in-memory tail that tests
// can inspect. Every line is passed through maskSecrets() first, so request
// texts and dumped answers can be logged as they are.
class Log {
public:
    static void line(const std::string& text);
    static void setEcho(bool on);
    static std::vector<std::string> recent();
    static void clearRecent();
    static bool contains(const std::string& needle);
};

// Replaces the values of secret keys with "***", in both forms a log line
// can carry them:
//   - "k=v" pairs (request texts, URLs): auth=***&token=***; the value runs
//     to the next "&", blank, quote, comma, ";", "#", "}" or "]";
//   - JSON members (dumped answers): "token":"***"; a number or true/false
//     is replaced by "***" too; an object or array is left to its own keys.
// Secret keys: auth, token, code, sign, payment strings (orderstr,
// order_str, pay_str, wx_url) and any key holding "pwd" or "password"
// (case ignored); in the pair form also data, the enciphered request text.
std::string maskSecrets(const std::string& text);

}  // namespace kit
