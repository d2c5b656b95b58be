#include "kit/foundation/Log.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>

namespace kit {

namespace {
std::mutex& mu() {
    static std::mutex m;
    return m;
}
std::deque<std::string>& tail() {
    static std::deque<std::string> t;
    return t;
}
bool& echo() {
    static bool e = std::getenv("VEXO_QUIET") == nullptr;
    return e;
}
}  // namespace

void Log::line(const std::string& text) {
    std::string masked = maskSecrets(text);
    std::lock_guard<std::mutex> lock(mu());
    if (echo()) std::fprintf(stderr, "%s\n", masked.c_str());
    tail().push_back(std::move(masked));
    if (tail().size() > 500) tail().pop_front();
}

void Log::setEcho(bool on) { echo() = on; }

std::vector<std::string> Log::recent() {
    std::lock_guard<std::mutex> lock(mu());
    return {tail().begin(), tail().end()};
}

void Log::clearRecent() {
    std::lock_guard<std::mutex> lock(mu());
    tail().clear();
}

bool Log::contains(const std::string& needle) {
    std::lock_guard<std::mutex> lock(mu());
    for (const auto& l : tail())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

namespace {

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSecretKey(std::string_view raw, bool pairForm) {
    std::string key(raw);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const char* const secretKeys[] = {"auth",     "token",     "code",    "sign",
                                             "orderstr", "order_str", "pay_str", "wx_url"};
    for (const char* k : secretKeys)
        if (key == k) return true;
    // Any password field, whatever its prefix (repassword, renewpwd, ...).
    if (key.find("pwd") != std::string::npos || key.find("password") != std::string::npos) return true;
    // The enciphered request text: the key deciphers it.
    return pairForm && key == "data";
}

// End of the JSON string that starts with the quote at `open` (the index
// after its closing quote, or the text's end).
std::size_t stringEnd(const std::string& s, std::size_t open) {
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return s.size();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "key": value members whose key is secret.
std::string maskJsonMembers(const std::string& s) {
    if (s.find('"') == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            out += s[i++];
            continue;
        }
        const std::size_t end = stringEnd(s, i);
        out.append(s, i, end - i);
        const std::string_view key(s.data() + i + 1, end > i + 1 ? end - i - 2 : 0);
        i = end;
        std::size_t j = i;
        while (j < s.size() && isBlank(s[j])) ++j;
        if (j >= s.size() || s[j] != ':' || !isSecretKey(key, false)) continue;
        ++j;
        while (j < s.size() && isBlank(s[j])) ++j;
        if (j >= s.size() || s[j] == '{' || s[j] == '[' || s.compare(j, 4, "null") == 0) continue;
        std::size_t valueEnd = j;
        if (s[j] == '"') {
            valueEnd = stringEnd(s, j);
        } else {
            while (valueEnd < s.size() && !isBlank(s[valueEnd]) && s[valueEnd] != ',' && s[valueEnd] != '}' &&
                   s[valueEnd] != ']')
                ++valueEnd;
        }
        out.append(s, i, j - i);  // the colon and the blanks around it
        out += "\"***\"";
        i = valueEnd;
    }
    return out;
}

bool endsPairValue(char c) {
    return c == '&' || isBlank(c) || c == '"' || c == '\'' || c == ',' || c == ';' || c == '#' || c == '}' ||
           c == ']';
}

// key=value pairs whose key is secret. The value of any other key is read
// on, so that a secret inside it (a URL's query) is found too.
std::string maskPairs(const std::string& s) {
    if (s.find('=') == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t keyStart = 0;  // start of the run of key characters before i
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '=') {
            out += c;
            if (!isKeyChar(c)) keyStart = i + 1;
            continue;
        }
        out += '=';
        const std::string_view key(s.data() + keyStart, i - keyStart);
        keyStart = i + 1;
        if (key.empty() || !isSecretKey(key, true)) continue;
        std::size_t end = i + 1;
        while (end < s.size() && !endsPairValue(s[end])) ++end;
        out += "***";
        i = end - 1;
        keyStart = end;
    }
    return out;
}

}  // namespace

std::string maskSecrets(const std::string& text) { return maskPairs(maskJsonMembers(text)); }

}  // namespace kit
