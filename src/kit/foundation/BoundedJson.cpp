#include "kit/foundation/BoundedJson.h"

#include <new>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/Limits.h"

namespace kit {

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

std::optional<nlohmann::json> BoundedJson::parse(std::string_view text, std::string* error, int maxDepth) {
    auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (maxDepth < 0) maxDepth = Limits::maxJsonDepth();
    // The lexer and this scan agree on where strings start and end, so for
    // every prefix that parses, the scan sees the same nesting as the parser.
    if (nestsDeeperThan(text, maxDepth))
        return fail("nested deeper than " + std::to_string(maxDepth) + " levels");
    try {
        nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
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

}  // namespace kit
