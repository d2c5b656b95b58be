#pragma once
#include <string>

#include "shell/BaseVC.h"

// The my-games tab (tab 2 of the shell, under the raised centre button).
// Each time it is about to appear: a controller flag left by a cancelled
// sign-in sends the user back to the home tab; otherwise a signed-in user's
// games are reloaded, and a signed-out user is asked to sign in (a
// cancelled sign-in then leads back to the home tab).
class MyGameVC : public BaseVC {
public:
    std::string className() const override { return "MyGameVC"; }

    void viewWillAppear(bool animated) override;
    // Asks the service for the signed-in user's games (get_user_clients).
    void getMyGame();
};
