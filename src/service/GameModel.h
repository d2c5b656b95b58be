#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// One game on one provider platform, as the service lists it.
// Text and list fields are none until set; integer fields are 0 until set.
struct GameModel {
    std::optional<std::string> gameid;
    std::optional<std::string> gamename;
    std::optional<std::string> gameicon;
    std::optional<std::string> is_first;
    std::optional<std::string> is_hot;
    std::optional<std::string> a_size;
    std::optional<std::string> i_size;
    std::optional<std::string> a_min_discount;
    std::optional<std::string> i_min_discount;
    std::optional<std::string> online_time;
    std::optional<std::string> genre_name;
    std::optional<std::string> gamedes;
    std::optional<std::string> gameintro;
    std::optional<std::string> client_type;  // "2" mobile game, "3" browser (H5) game
    std::optional<std::string> cid;
    std::optional<std::string> f_pay_discount;
    std::optional<std::string> fsize;
    std::optional<std::string> plat_color;
    std::optional<std::string> plat_name;
    std::optional<std::string> plat_id;
    std::optional<std::string> gameshoot1;
    std::optional<std::string> gameshoot2;
    std::optional<std::string> gameshoot3;
    std::optional<std::string> uid;
    std::optional<std::string> selected;  // "1" when among the user's own games
    std::optional<std::string> n_pay_discount;
    std::optional<std::string> demarcation;
    std::optional<std::string> de_discount;
    std::optional<std::string> download_url;
    std::optional<std::string> plat_currency;
    std::optional<nlohmann::json> cardlist;  // gift offers: an array of objects for GiftModel
    std::optional<std::string> appointment;  // "0" not reserved, anything else reserved
    std::optional<std::string> servername;
    std::optional<std::string> begintime;

    // A new record filled from a JSON object by key name, read leniently
    // (see JsonRead); a value that cannot be taken leaves its field unset.
    // Never throws; anything other than an object gives an empty record.
    static std::shared_ptr<GameModel> modelWithDict(const nlohmann::json& dict);
};
