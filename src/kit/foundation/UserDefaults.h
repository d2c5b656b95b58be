#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kit {

// Key/value store kept as a JSON file in the Preferences folder.
// Writes are held in memory until synchronize() (or destruction).
class UserDefaults {
public:
    static UserDefaults& standard();

    std::optional<std::string> stringForKey(const std::string& key) const;
    nlohmann::json objectForKey(const std::string& key) const;  // null if absent
    bool boolForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;

    void setObject(const std::string& key, const nlohmann::json& value);
    void setString(const std::string& key, const std::string& value) { setObject(key, value); }
    void removeObjectForKey(const std::string& key);

    bool synchronize();
    // Re-read from the file at Paths (used at start and by tests).
    void reload();
    // Drop everything in memory and on disk.
    void clear();

private:
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace kit
