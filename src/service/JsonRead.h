#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Lenient reading of the service's JSON answers into record fields. Nothing
// here throws: a value that cannot be taken yields none.
class JsonRead {
public:
    // A string as it is; a number in its shortest decimal form (105, 9.5);
    // true/false as "1"/"0". Objects, arrays, null or a missing key: none.
    // `object` that is not a JSON object: none.
    static std::optional<std::string> text(const nlohmann::json& object, const std::string& key);
    // A number's integer part, or a text holding a whole decimal number
    // ("12", "-3"), if it fits in 32 bits. Anything else: none.
    static std::optional<int32_t> integer(const nlohmann::json& object, const std::string& key);
    // An array, copied. Anything else, or an array nested deeper than
    // Limits::maxJsonDepth(): none.
    static std::optional<nlohmann::json> list(const nlohmann::json& object, const std::string& key);

    // The value under `key` of a JSON object, as it is; null when the key is
    // absent or `object` is no object.
    static const nlohmann::json& member(const nlohmann::json& object, const char* key);

    // The same rules applied to a single value.
    static std::optional<std::string> textValue(const nlohmann::json& value);
    static std::optional<int32_t> integerValue(const nlohmann::json& value);

    // Shortest decimal text that reads back as the same double.
    static std::string shortestNumber(double value);
};
