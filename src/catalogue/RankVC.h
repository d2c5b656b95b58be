#pragma once
#include <string>

#include "shell/BaseVC.h"

// The hot-games ranking.
class RankVC : public BaseVC {
public:
    std::string className() const override { return "RankVC"; }
};
