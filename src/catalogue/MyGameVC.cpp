#include "catalogue/MyGameVC.h"

#include <memory>

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TabBarController.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"

namespace {

bool controllerFlagSet()
{
    const auto flag = TempData::getcontrollerdata();
    return flag.is_object() && flag.contains("flag") && flag["flag"] == "1";
}

}  // namespace

void MyGameVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);

    if (controllerFlagSet()) {
        TempData::setcontrollerdata(nullptr);
        if (auto tabs = tabBarController())
            tabs->setSelectedIndex(0);
        return;
    }
    if (TempData::getuserdata()) {
        getMyGame();
        return;
    }
    auto login = std::make_shared<LoginVC>();
    login->setFlag("1");
    present(std::make_shared<BaseNavVC>(login), true);
}

void MyGameVC::getMyGame()
{
    const auto user = TempData::getuserdata();
    if (!user)
        return;
    ServerController::getMyGame(user->username, user->token, nullptr,
                                [](const std::string& error) { kit::Log::line("error " + error); });
}
