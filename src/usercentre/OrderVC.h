#pragma once
#include <string>

#include "shell/BaseVC.h"

// The order, gold and points records of the signed-in user.
class OrderVC : public BaseVC {
public:
    std::string className() const override { return "OrderVC"; }
};
