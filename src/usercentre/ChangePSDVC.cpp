/*
 * Runs the password-change screen. It lays out three hidden entries with AccountForm, checks that
 * the two new ones agree, and sends the change for the current user. On success the callback signs
 * that user out of the local store and the session, then unwinds the navigation stack to its root.
 * Other answers show their message, after a sign-in screen is presented when the sign-in has
 * expired.
 */
#include "usercentre/ChangePSDVC.h"

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "service/DBHelper.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "shell/LoginVC.h"
#include "shell/UserHelper.h"
#include "usercentre/AccountForm.h"

std::shared_ptr<ChangePSDVC> ChangePSDVC::self()
{
    // Requires the screen to be owned by a shared_ptr, as shared_from_this does; the button target
    // and the weak capture both go through it.
    return std::static_pointer_cast<ChangePSDVC>(shared_from_this());
}

void ChangePSDVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("修改密码");
    initSubView();
}

void ChangePSDVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void ChangePSDVC::initSubView()
{
    // All three entries are passwords: none shows what is typed.
    auto form = AccountForm::build(*view(), 65,
                                   {{"当前密码", 200, kit::KeyboardType::Default, true, "请输入当前密码"},
                                    {"新的密码", 200, kit::KeyboardType::Default, true, "请输入新密码"},
                                    {"再次确认", 200, kit::KeyboardType::Default, true, "请再次新密码"}},
                                   "提交", 170);
    curTextField = form.fields[0];
    newTextField = form.fields[1];
    rnewTextField = form.fields[2];
    form.button->addTarget(self(), &ChangePSDVC::setNewPSD, kit::ControlEvent::TouchUpInside);
}

void ChangePSDVC::setNewPSD()
{
    // Only the two new entries are compared here; the current password is left for the service to
    // check.
    if (newTextField->text() != rnewTextField->text()) {
        ToolClass::showMessage("两次输入的新密码不一致");
        return;
    }
    auto user = TempData::getuserdata();
    // With nobody signed in the request is still sent, with username and token as none.
    const ServerController::Text username = user ? user->username : std::nullopt;
    std::weak_ptr<ChangePSDVC> weak = self();
    ServerController::changePassword(
        username, newTextField->text(), curTextField->text(), user ? user->token : std::nullopt,
        [weak, username](const nlohmann::json& answer) {
            auto vc = weak.lock();
            if (!vc)
                return;
            if (AccountForm::isOk(answer)) {
                // The stored row is signed out and the database closed before the current user is
                // cleared; then the stack unwinds to its root.
                DBHelper db;
                db.logout(username);
                db.close();
                TempData::setuserdata(nullptr);
                ToolClass::showMessage("密码修改成功，请重新登录！");
                if (auto nav = vc->navigationController())
                    nav->popToRoot(true);
                return;
            }
            // An expired sign-in: the sign-in screen at once, on its own.
            if (UserHelper::isNoLogin(answer))
                vc->present(std::make_shared<LoginVC>(), true);
            // After the bare LoginVC (no re-login through UserHelper and no navigation
            // controller), the msg is toasted as for any other refusal.
            AccountForm::showMessage(answer);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}
