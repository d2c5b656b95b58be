#include "service/JsonRead.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"

namespace {

const nlohmann::json* find(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end())
        return nullptr;
    return &*it;
}

}  // namespace

std::string JsonRead::shortestNumber(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc())
        return "0";
    return std::string(buf, res.ptr);
}

const nlohmann::json& JsonRead::member(const nlohmann::json& object, const char* key) {
    static const nlohmann::json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::optional<std::string> JsonRead::textValue(const nlohmann::json& v)
{
    switch (v.type()) {
    case nlohmann::json::value_t::string:
        return v.get_ref<const std::string&>();
    case nlohmann::json::value_t::number_integer:
        return std::to_string(v.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return shortestNumber(v.get<double>());
    case nlohmann::json::value_t::boolean:
        return v.get<bool>() ? "1" : "0";
    default:
        return std::nullopt;
    }
}

std::optional<int32_t> JsonRead::integerValue(const nlohmann::json& v)
{
    constexpr auto lo = std::numeric_limits<int32_t>::min();
    constexpr auto hi = std::numeric_limits<int32_t>::max();
    switch (v.type()) {
    case nlohmann::json::value_t::number_integer: {
        auto n = v.get<std::int64_t>();
        if (n < lo || n > hi)
            return std::nullopt;
        return static_cast<int32_t>(n);
    }
    case nlohmann::json::value_t::number_unsigned: {
        auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(hi))
            return std::nullopt;
        return static_cast<int32_t>(n);
    }
    case nlohmann::json::value_t::number_float: {
        double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d < lo || d > hi)
            return std::nullopt;
        return static_cast<int32_t>(d);
    }
    case nlohmann::json::value_t::string: {
        const std::string& s = v.get_ref<const std::string&>();
        const char* b = s.data();
        const char* e = b + s.size();
        if (b != e && *b == '+')
            ++b;
        if (b == e)
            return std::nullopt;
        int32_t n = 0;
        auto res = std::from_chars(b, e, n);
        if (res.ec != std::errc() || res.ptr != e)
            return std::nullopt;
        // from_chars accepts a leading '-' only; "+-1" must not pass.
        if (b != s.data() && *b == '-')
            return std::nullopt;
        return n;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> JsonRead::text(const nlohmann::json& object, const std::string& key)
{
    const auto* v = find(object, key);
    return v ? textValue(*v) : std::nullopt;
}

std::optional<int32_t> JsonRead::integer(const nlohmann::json& object, const std::string& key)
{
    const auto* v = find(object, key);
    return v ? integerValue(*v) : std::nullopt;
}

std::optional<nlohmann::json> JsonRead::list(const nlohmann::json& object, const std::string& key)
{
    const auto* v = find(object, key);
    if (!v || !v->is_array())
        return std::nullopt;
    // Copying recurses once per level: a list nested deeper than any answer
    // may be (a value built without the parser's cap) is not taken.
    if (kit::BoundedJson::depth(*v) > kit::Limits::maxJsonDepth())
        return std::nullopt;
    return *v;
}
