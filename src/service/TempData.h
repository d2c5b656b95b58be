#pragma once
#include <memory>

#include <nlohmann/json.hpp>

#include "service/UserModel.h"

// The process-wide sign-in state: the current user (null = signed out) and
// the one-shot controller flag {"flag": "1"} that a cancelled sign-in or the
// payment failure screen leaves for the next screen that consumes it.
// Nothing here is persisted. Main thread only.
//
// Dictionaries are nlohmann::json values; JSON null stands for none.
class TempData {
public:
    static TempData& sharedview();

    // The controller flag: {"flag": "1"} or null.
    static nlohmann::json getcontrollerdata();
    static void setcontrollerdata(const nlohmann::json& data);

    // The current user, or null when nobody is signed in. The user is
    // replaced as a whole: holders of an earlier record keep it unchanged.
    static std::shared_ptr<UserModel> getuserdata();
    static void setuserdata(std::shared_ptr<UserModel> user);

    static nlohmann::json geteditpassworddata();
    static void seteditpassworddata(const nlohmann::json& data);

    TempData(const TempData&) = delete;
    TempData& operator=(const TempData&) = delete;

private:
    TempData() = default;

    nlohmann::json controllerdata;
    std::shared_ptr<UserModel> model;
    nlohmann::json editpassworddata;
};
