#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// A stored pushed message as the message list shows it.
// Text and list fields are none until set; integer fields are 0 until set.
struct MsgModel {
    int32_t isExpand = 0;  // column isExtend
    int32_t add_time = 0;  // column date, Unix seconds
    int32_t mid = 0;
    std::optional<std::string> msg;  // column content; HTML when page_type is 0
    std::optional<std::string> title;
    int32_t isDelete = 0;
    int32_t read = 0;
    int32_t page_type = 0;

    // A new record filled from a JSON object by key name, read leniently
    // (see JsonRead); a value that cannot be taken leaves its field unset.
    // Never throws; anything other than an object gives an empty record.
    static std::shared_ptr<MsgModel> modelWithDict(const nlohmann::json& dict);
};
