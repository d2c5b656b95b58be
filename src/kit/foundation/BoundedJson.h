#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kit {

// JSON that comes from outside (service answers, pushed payloads, returning
// URLs, data files) is parsed here, with its nesting and its number of
// values capped before anything is built: copying, comparing and printing a
// value recurse once per level, so a value nested a million levels deep
// would overflow the stack long after parsing succeeded; and each value
// costs tens of bytes and an allocation, so four megabytes of "{}," would
// take hundreds of megabytes once built. A text is read once to measure it
// (nothing built, stopping at the first value past a cap) and only then
// built, so time and memory stay a small multiple of its bytes. Nothing
// here throws.
class BoundedJson {
public:
    // The value of `text` (any JSON value, a bare string too), or none when
    // the text is no JSON, nests deeper than `maxDepth` (Limits::maxJsonDepth
    // when negative), holds more than `maxValues` values (every scalar,
    // array and object counts one; Limits::maxJsonValues when 0), or cannot
    // be held in memory. `error` (optional) tells which.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string* error = nullptr,
                                               int maxDepth = -1, std::size_t maxValues = 0);

    // Whether the arrays and objects of `text` nest deeper than `limit`
    // (strings are skipped). Stops at the first level past the limit.
    static bool nestsDeeperThan(std::string_view text, int limit);

    // Nesting depth of a value: 0 for a scalar, 1 for [] or {}, 2 for [[]].
    // Walks without recursion, so any value may be measured.
    static int depth(const nlohmann::json& value);
    // Number of values in `value`, counted as parse() counts them (a
    // scalar is 1, [] is 1, [1,{}] is 3). Walks without recursion.
    static std::size_t count(const nlohmann::json& value);
};

}  // namespace kit
