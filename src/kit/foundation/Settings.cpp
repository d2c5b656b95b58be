#include "kit/foundation/Settings.h"

#include <cstdlib>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"

namespace kit {

namespace {
// The settings are read before any cap is known: caps of their own.
constexpr std::size_t kMaxFileBytes = 1u << 20;
constexpr int kMaxFileDepth = 16;
constexpr std::size_t kMaxFileValues = 10000;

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
    // Part of the bundle, not of the home folder: a broken file is left
    // where it is and the defaults hold.
    const LocalFiles::Contents file = LocalFiles::readFile(Paths::bundle() + "/settings.json", kMaxFileBytes);
    if (file.outcome == LocalFiles::Outcome::Missing) return;
    std::optional<nlohmann::json> parsed;
    if (file.outcome == LocalFiles::Outcome::Read)
        parsed = BoundedJson::parse(file.bytes, nullptr, kMaxFileDepth, kMaxFileValues);
    if (!parsed || !parsed->is_object()) {
        Log::line("settings.json " + (file.why.empty() ? std::string("is not a JSON object") : file.why) +
                  "; using defaults");
        return;
    }
    const nlohmann::json& j = *parsed;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_string())
            s.file[it.key()] = it.value().get<std::string>();
        else if (!it.value().is_null())
            s.file[it.key()] = jsonText(it.value());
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
