#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kit {

// The app's log. Every line is passed through maskSecrets() first, so
// request texts and dumped answers can be logged as they are. A line goes
// to an in-memory tail that tests can inspect, to the log file once one is
// set (the app's is <home>/Logs/vexo.log), and to stderr when echo is on.
// Lines may come from any thread.
class Log {
public:
    static void line(const std::string& text);
    // A line for the person running the app (a share sent, another app
    // opened): on stderr unless told lines are silenced, and in the log
    // like any line.
    static void tell(const std::string& text);
    // Which lines show on stderr: every line (`lines`), and the told ones
    // (`told`). Both on unless VEXO_QUIET is set; the app shows the told
    // ones, and every line only with --verbose.
    static void setEcho(bool lines, bool told);
    static void setEcho(bool on) { setEcho(on, on); }

    // Writes the log to `path` from now on: the lines logged so far first,
    // then each line as it comes. The file is readable by its owner only.
    // When it would grow past `maxBytes`, it becomes "<path>.1" (replacing
    // the one before) and a new file starts. Something that is not a file
    // at `path` is set aside. An empty path stops writing to a file.
    // Returns whether the file is open.
    static bool toFile(const std::string& path, std::size_t maxBytes = kDefaultFileBytes);
    static std::string filePath();

    static std::vector<std::string> recent();
    static void clearRecent();
    static bool contains(const std::string& needle);

    static constexpr std::size_t kDefaultFileBytes = 1u << 20;
};

// Replaces the values of secret keys with "***", in every shape a log line
// can carry them:
//   - "k=v" pairs (request texts, URLs): auth=***&token=***; the value runs
//     to the next "&", blank, quote, backslash, comma, ";", "#", "}" or "]";
//   - quoted pairs: sign="***", sign=\"***\" (inside a dumped JSON text),
//     sign='***'; the value runs to its closing quote;
//   - percent-encoded pairs, once or more (return addresses inside a URL):
//     sign%3D***%26, sign%253D***%2526 ("%3d" too); the value runs to the
//     next terminator, raw or encoded;
//   - JSON members (dumped answers): "token":"***"; a number or true/false
//     is replaced by "***" too; an object or array is left to its own keys;
//     the same inside a dumped JSON text: \"token\":\"***\".
// Secret keys: auth, token, code, sign, payment strings (orderstr,
// order_str, pay_str, wx_url) and any key holding "pwd" or "password"
// (case ignored); in the pair form also data, the enciphered request text.
std::string maskSecrets(const std::string& text);

}  // namespace kit
