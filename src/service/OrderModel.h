#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// One entry of the order, gold or points records.
// Text and list fields are none until set; integer fields are 0 until set.
struct OrderModel {
    std::optional<std::string> create_time;
    std::optional<std::string> orderid;
    std::optional<std::string> paytype_name;
    std::optional<std::string> plat_username;
    std::optional<std::string> remark;
    std::optional<std::string> total;
    std::optional<std::string> logtime;
    std::optional<std::string> amount;
    std::optional<std::string> status;
    std::optional<std::string> balance;
    std::optional<std::string> type_name;
    std::optional<std::string> status_type;

    // A new record filled from a JSON object by key name, read leniently
    // (see JsonRead); a value that cannot be taken leaves its field unset.
    // Never throws; anything other than an object gives an empty record.
    static std::shared_ptr<OrderModel> modelWithDict(const nlohmann::json& dict);
};
