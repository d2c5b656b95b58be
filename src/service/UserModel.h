#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// The signed-in user.
// Text and list fields are none until set; integer fields are 0 until set.
struct UserModel {
    std::optional<std::string> intergral;
    std::optional<std::string> gold;
    int32_t autologin = 0;  // 1 = sign in again at start-up
    std::optional<std::string> token;
    int32_t tgid = 0;  // the user's own channel id; 0 = none
    int32_t uid = 0;
    std::optional<std::string> username;  // phone number
    std::optional<std::string> auth;  // credential of the silent re-login

    // A new record filled from a JSON object by key name, read leniently
    // (see JsonRead); a value that cannot be taken leaves its field unset.
    // Never throws; anything other than an object gives an empty record.
    static std::shared_ptr<UserModel> modelWithDict(const nlohmann::json& dict);
};
