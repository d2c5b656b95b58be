#include "kit/foundation/Settings.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace kit {

namespace {
struct Store {
    bool loaded = false;
    std::map<std::string, std::string> file;
    std::map<std::string, std::string> overrides;
};
Store& store() {
    static Store s;
    return s;
}

void load() {
    Store& s = store();
    s.loaded = true;
    s.file.clear();
    std::ifstream in(Paths::bundle() + "/settings.json");
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        Log::line("settings.json is not a JSON object; using defaults");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_string())
            s.file[it.key()] = it.value().get<std::string>();
        else if (!it.value().is_null())
            s.file[it.key()] = it.value().dump();
    }
}
}  // namespace

std::string Settings::get(const std::string& key, const std::string& fallback) {
    Store& s = store();
    if (auto it = s.overrides.find(key); it != s.overrides.end()) return it->second;
    // VEXO_ and the key in capitals (ASCII), built on the stack: every
    // request reads a few settings.
    char env[96] = "VEXO_";
    if (key.size() < sizeof env - 5) {
        std::size_t n = 5;
        for (char c : key) env[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        env[n] = '\0';
        if (const char* v = std::getenv(env); v && *v) return v;
    }
    if (!s.loaded) load();
    if (auto it = s.file.find(key); it != s.file.end()) return it->second;
    return fallback;
}

void Settings::set(const std::string& key, const std::string& value) { store().overrides[key] = value; }

void Settings::reload() {
    store().overrides.clear();
    load();
}

}  // namespace kit
