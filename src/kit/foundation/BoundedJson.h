#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kit {

// JSON that comes from outside (service answers, pushed payloads, returning
// URLs, data files) is parsed here, with its nesting capped before anything
// is built: copying, comparing and printing a value recurse once per level,
// so a value nested a million levels deep would overflow the stack long
// after parsing succeeded. Nothing here throws.
class BoundedJson {
public:
    // The value of `text` (any JSON value, a bare string too), or none when
    // the text is no JSON, nests deeper than `maxDepth` (Limits::maxJsonDepth
    // when negative), or cannot be held in memory. `error` (optional) tells
    // which.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string* error = nullptr,
                                               int maxDepth = -1);

    // Whether the arrays and objects of `text` nest deeper than `limit`
    // (strings are skipped). Stops at the first level past the limit.
    static bool nestsDeeperThan(std::string_view text, int limit);

    // Nesting depth of a value: 0 for a scalar, 1 for [] or {}, 2 for [[]].
    // Walks without recursion, so any value may be measured.
    static int depth(const nlohmann::json& value);
};

}  // namespace kit
