#include "kit/foundation/Log.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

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
    std::lock_guard<std::mutex> lock(mu());
    if (echo()) std::fprintf(stderr, "%s\n", text.c_str());
    tail().push_back(text);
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

std::string maskSecrets(const std::string& text) {
    static const char* secretKeys[] = {"auth", "token", "code", "pwd", "password", "newpwd",
                                       "oldpwd", "sign", "orderstr", "order_str", "data"};
    std::string out;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t amp = text.find('&', i);
        if (amp == std::string::npos) amp = text.size();
        std::string pair = text.substr(i, amp - i);
        std::size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            std::string key = pair.substr(0, eq);
            bool secret = false;
            for (const char* k : secretKeys)
                if (key == k) secret = true;
            // Any password field, whatever its prefix (repassword, renewpwd, ...).
            if (key.find("pwd") != std::string::npos || key.find("password") != std::string::npos) secret = true;
            if (secret) pair = key + "=***";
        }
        out += pair;
        if (amp < text.size()) out += '&';
        i = amp + 1;
    }
    return out;
}

}  // namespace kit
