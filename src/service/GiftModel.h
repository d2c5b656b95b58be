#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A gift-code offer of a game, or a code the user has claimed.
// Text and list fields are none until set; integer fields are 0 until set.
struct GiftModel {
    std::optional<std::string> id;
    std::optional<std::string> plat_gameid;
    std::optional<std::string> plat_id;
    std::optional<std::string> plat_cardid;
    std::optional<std::string> plat_cardname;
    std::optional<std::string> price;
    std::optional<std::string> cardusage;
    std::optional<std::string> cardcontent;
    std::optional<std::string> cardcountall;
    std::optional<std::string> cardcountget;
    std::optional<std::string> card;
    std::optional<std::string> cardname;
    std::optional<std::string> logtime;
    std::optional<std::string> gamename;
    std::optional<std::string> gameicon;

    // A new record filled from a JSON object by key name, read leniently
    // (see JsonRead); a value that cannot be taken leaves its field unset.
    // Never throws; anything other than an object gives an empty record.
    static std::shared_ptr<GiftModel> modelWithDict(const nlohmann::json& dict);
};
