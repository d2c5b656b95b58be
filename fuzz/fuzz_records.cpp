// Records built from answer JSON, as the screens build them: every record
// class from the value, from each item of an array, from `data` and from the
// `list` arrays inside it, and the gifts of each game's cardlist.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "kit/foundation/BoundedJson.h"
#include "kit/foundation/Limits.h"
#include "service/GameModel.h"
#include "service/GenreModel.h"
#include "service/GiftModel.h"
#include "service/JsonRead.h"
#include "service/MsgModel.h"
#include "service/OrderModel.h"
#include "service/UserModel.h"

using nlohmann::json;

namespace {

void buildAll(const json& dict)
{
    auto game = GameModel::modelWithDict(dict);
    if (game->cardlist) {
        fuzz::require(kit::BoundedJson::depth(*game->cardlist) <= kit::Limits::maxJsonDepth(),
                      "a cardlist deeper than the cap was taken");
        for (const json& gift : *game->cardlist)
            GiftModel::modelWithDict(gift);
    }
    UserModel::modelWithDict(dict);
    GenreModel::modelWithDict(dict);
    MsgModel::modelWithDict(dict);
    OrderModel::modelWithDict(dict);
    if (dict.is_object())
        for (const auto& [key, value] : dict.items()) {
            JsonRead::textValue(value);
            JsonRead::integerValue(value);
        }
}

void buildFrom(const json& value)
{
    if (value.is_array()) {
        for (const json& item : value)
            buildAll(item);
    } else {
        buildAll(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    // Reached by inputs of a few kilobytes.
    kit::Settings::set("max_json_values", "1000");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    const std::string text = fuzz::text(data, size);
    json value;
    if (auto capped = kit::BoundedJson::parse(text)) {
        fuzz::require(kit::BoundedJson::count(*capped) <= kit::Limits::maxJsonValues(),
                      "a value over the budget was built");
        value = std::move(*capped);
    } else {
        // The records guard themselves too: a value that came in without the
        // parser's cap (nlohmann parses and destroys without recursing).
        value = json::parse(text, nullptr, false);
        if (value.is_discarded())
            return 0;
    }
    buildFrom(value);
    if (value.is_object()) {
        if (auto d = value.find("data"); d != value.end()) {
            buildFrom(*d);
            if (d->is_object())
                if (auto list = d->find("list"); list != d->end())
                    buildFrom(*list);
        }
    }
    return 0;
}
