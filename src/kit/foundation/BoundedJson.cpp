#include "kit/foundation/BoundedJson.h"

#include <new>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Limits.h"

namespace kit {

namespace {

using nlohmann::json;

// A first reading of the text that builds nothing: it counts the values and
// the nesting as the parser meets them and stops at the first one past a
// cap, so that only a text within both is ever built into a value. Its cost
// is one pass over the bytes read; its memory one token.
class Gauge {
public:
    enum class Stop { None, NotJson, TooDeep, TooMany };

    Gauge(int maxDepth, std::size_t maxValues) : maxDepth_(maxDepth), maxValues_(maxValues) {}

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(json::number_integer_t) { return value(); }
    bool number_unsigned(json::number_unsigned_t) { return value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return value(); }
    bool string(json::string_t&) { return value(); }
    bool binary(json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(); }
    bool key(json::string_t&) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const json::exception&) {
        if (stop_ == Stop::None) stop_ = Stop::NotJson;
        return false;
    }

    Stop stop() const { return stop_; }

private:
    bool value() {
        if (++values_ <= maxValues_) return true;
        stop_ = Stop::TooMany;
        return false;
    }
    bool open() {
        if (++depth_ > maxDepth_) {
            stop_ = Stop::TooDeep;
            return false;
        }
        return value();
    }
    bool close() {
        --depth_;
        return true;
    }

    int maxDepth_;
    std::size_t maxValues_;
    int depth_ = 0;
    std::size_t values_ = 0;
    Stop stop_ = Stop::None;
};

}  // namespace

bool BoundedJson::nestsDeeperThan(std::string_view text, int limit) {
    int level = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++level > limit) return true;
            break;
        case ']':
        case '}':
            if (level > 0) --level;
            break;
        default: break;
        }
    }
    return false;
}

std::optional<nlohmann::json> BoundedJson::parse(std::string_view text, std::string* error, int maxDepth,
                                                 std::size_t maxValues) {
    auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (maxDepth < 0) maxDepth = Limits::maxJsonDepth();
    if (maxValues == 0) maxValues = Limits::maxJsonValues();
    try {
        Gauge gauge(maxDepth, maxValues);
        if (!json::sax_parse(text.begin(), text.end(), &gauge)) {
            switch (gauge.stop()) {
            case Gauge::Stop::TooDeep: return fail("nested deeper than " + std::to_string(maxDepth) + " levels");
            case Gauge::Stop::TooMany: return fail("holds more than " + std::to_string(maxValues) + " values");
            default: return fail("not JSON");
            }
        }
        nlohmann::json value = json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded()) return fail("not JSON");
        return value;
    } catch (const std::bad_alloc&) {
        return fail("too large to hold in memory");
    } catch (const std::exception& e) {
        return fail(std::string("not JSON: ") + e.what());
    }
}

int BoundedJson::depth(const nlohmann::json& value) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> todo{{&value, 0}};
    while (!todo.empty()) {
        auto [v, level] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        ++level;
        if (level > deepest) deepest = level;
        for (const auto& child : *v) todo.emplace_back(&child, level);
    }
    return deepest;
}

std::size_t BoundedJson::count(const nlohmann::json& value) {
    std::size_t n = 0;
    std::vector<const nlohmann::json*> todo{&value};
    while (!todo.empty()) {
        const nlohmann::json* v = todo.back();
        todo.pop_back();
        ++n;
        if (v->is_structured())
            for (const auto& child : *v) todo.push_back(&child);
    }
    return n;
}

}  // namespace kit
