#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A game genre; genre_id "0" stands for all genres.
// Text and list fields are none until set; integer fields are 0 until set.
struct GenreModel {
    std::optional<std::string> genre_id;
    std::optional<std::string> genre_name;

    // A new record filled from a JSON object by key name, read leniently
    // (see JsonRead); a value that cannot be taken leaves its field unset.
    // Never throws; anything other than an object gives an empty record.
    static std::shared_ptr<GenreModel> modelWithDict(const nlohmann::json& dict);
};
