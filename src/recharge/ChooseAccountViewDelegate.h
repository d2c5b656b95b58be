#pragma once
#include <nlohmann/json_fwd.hpp>

// What the account list tells the page: the account dictionary of the row
// that was tapped or long-pressed.
class ChooseAccountViewDelegate {
public:
    virtual ~ChooseAccountViewDelegate() = default;
    virtual void chooseAccount(const nlohmann::json& account) = 0;
    virtual void deleteAccount(const nlohmann::json& account) = 0;
};
