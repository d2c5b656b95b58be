#pragma once
#include <string>

#include "shell/BaseVC.h"

// The game hall: mobile games, or browser games when flag is "1" (read when the view loads).
class GameVC : public BaseVC {
public:
    std::string className() const override { return "GameVC"; }

    std::string flag;
};
