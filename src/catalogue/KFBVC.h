#pragma once
#include <string>

#include "shell/BaseVC.h"

// The server-opening table of today and tomorrow.
class KFBVC : public BaseVC {
public:
    std::string className() const override { return "KFBVC"; }
};
