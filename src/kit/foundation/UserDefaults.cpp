#include "kit/foundation/UserDefaults.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {
std::string filePath() { return Paths::preferences() + "/defaults.json"; }
}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults* d = [] {
        auto* u = new UserDefaults();
        u->reload();
        return u;
    }();
    return *d;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number()) return jsonText(*it);
    if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
    return std::nullopt;
}

nlohmann::json UserDefaults::objectForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nlohmann::json() : *it;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const auto s = it->get<std::string>();
        return s == "1" || s == "YES" || s == "yes" || s == "true";
    }
    return false;
}

long long UserDefaults::integerForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    // The file is outside input: a number out of range is clamped, never
    // converted blindly.
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_unsigned()) return static_cast<long long>(std::min<std::uint64_t>(it->get<std::uint64_t>(), LLONG_MAX));
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!(d == d)) return 0;
        if (d >= 9.2e18) return LLONG_MAX;
        if (d <= -9.2e18) return LLONG_MIN;
        return static_cast<long long>(d);
    }
    if (it->is_string()) return std::strtoll(it->get<std::string>().c_str(), nullptr, 10);
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    return 0;
}

void UserDefaults::setObject(const std::string& key, const nlohmann::json& value) {
    if (value.is_null())
        values_.erase(key);
    else
        values_[key] = value;
}

void UserDefaults::removeObjectForKey(const std::string& key) { values_.erase(key); }

bool UserDefaults::synchronize() {
    // The file holds the user's identifiers: readable by its owner only,
    // written whole or not at all, and on the disk once written.
    const std::string text = jsonText(values_, 2);
    return LocalFiles::writeFile(filePath(), text, LocalFiles::Write::Durable);
}

void UserDefaults::reload() {
    values_ = nlohmann::json::object();
    const std::string path = filePath();
    const LocalFiles::Contents file = LocalFiles::readFile(path, Limits::maxAnswerBytes());
    if (file.outcome == LocalFiles::Outcome::Missing) return;
    std::string why = file.why;
    if (file.outcome == LocalFiles::Outcome::Read) {
        // A file an older version left readable to others is closed up
        // (never through a link, and only when it is the user's own); one
        // with another name too is no file of the app's: it is set aside,
        // and the app starts with fresh defaults.
        if (!LocalFiles::closeUp(path)) return;
        std::string error;
        auto j = BoundedJson::parse(file.bytes, &error);
        if (j && j->is_object()) {
            values_ = std::move(*j);
            return;
        }
        why = j ? "is not a JSON object" : "is not readable JSON (" + error + ")";
    }
    // Kept for whoever wants to look; the app starts with fresh defaults.
    LocalFiles::setAside(path, why);
}

void UserDefaults::clear() {
    values_ = nlohmann::json::object();
    std::error_code ec;
    std::filesystem::remove(filePath(), ec);
}

}  // namespace kit
