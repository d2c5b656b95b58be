#include "kit/foundation/UserDefaults.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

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
    if (it->is_number()) return it->dump();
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
    if (it->is_number()) return it->get<long long>();
    if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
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
    // Write to a temporary file and rename, so a crash never leaves half a file.
    const std::string path = filePath();
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) {
            Log::line("user defaults: cannot write " + tmp);
            return false;
        }
        out << values_.dump(2);
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

void UserDefaults::reload() {
    values_ = nlohmann::json::object();
    std::ifstream in(filePath());
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_object())
        values_ = std::move(j);
    else
        Log::line("user defaults: unreadable file ignored");
}

void UserDefaults::clear() {
    values_ = nlohmann::json::object();
    std::error_code ec;
    std::filesystem::remove(filePath(), ec);
}

}  // namespace kit
