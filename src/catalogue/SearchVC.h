#pragma once
#include <string>

#include "shell/BaseVC.h"

// The game search. Openers set at most one of flag ("1" from the home page's search box) and gamename (a game's name, searched at once).
class SearchVC : public BaseVC {
public:
    std::string className() const override { return "SearchVC"; }

    std::string flag;
    std::string gamename;
};
