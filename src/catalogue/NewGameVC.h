#pragma once
#include <string>

#include "shell/BaseVC.h"

// The new-games tab (tab 1 of the shell).
class NewGameVC : public BaseVC {
public:
    std::string className() const override { return "NewGameVC"; }
};
