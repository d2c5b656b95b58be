#pragma once
#include <string>

namespace kit {

// Configuration read from <bundle>/settings.json; each key may be overridden
// by an environment variable VEXO_<KEY IN UPPER CASE> (e.g. service_url ->
// VEXO_SERVICE_URL). Tests may set values directly.
class Settings {
public:
    static std::string get(const std::string& key, const std::string& fallback = "");
    static void set(const std::string& key, const std::string& value);
    static void reload();
};

}  // namespace kit
