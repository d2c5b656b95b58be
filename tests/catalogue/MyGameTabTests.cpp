// The my-games tab as the shell shows it: the controller flag, sign-in and
// the request for the user's games.
#include "catalogue/MyGameVC.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"
#include "shell/ShellTestsCommon.h"

using namespace shelltests;

namespace {

const nlohmann::json kFlag = {{"flag", "1"}};

}  // namespace

class MyGameTabTest : public ServiceScreenTest {
protected:
    std::shared_ptr<LoginVC> presentedLogin()
    {
        auto nav = std::dynamic_pointer_cast<BaseNavVC>(ui.presentedViewController());
        if (!nav)
            return nullptr;
        return std::dynamic_pointer_cast<LoginVC>(nav->viewControllers().front());
    }
};

TEST_F(MyGameTabTest, SignedOutAsksForSignInAndCancellingLeadsHome)
{
    auto shell = showShell();
    ASSERT_TRUE(ui.tap(barOf(shell)->centerBtn));
    ui.advance(1);
    auto login = presentedLogin();
    ASSERT_NE(login, nullptr) << "sign-in presented in its own BaseNavVC";
    EXPECT_EQ(login->flag(), "1");
    EXPECT_EQ(ui.selectedTab(), 2u);

    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(1);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null()) << "the flag is used up";
    EXPECT_EQ(service.count("get_user_clients"), 0u);
}

TEST_F(MyGameTabTest, FlagSendsHomeAlsoWhileSignedIn)
{
    signIn();
    auto shell = showShell();
    TempData::setcontrollerdata(kFlag);
    shell->setSelectedIndex(2);
    ui.advance(1);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    ui.pump();
    EXPECT_EQ(service.count("get_user_clients"), 0u);
}

TEST_F(MyGameTabTest, SignedInReloadsTheGamesEachTimeItShows)
{
    signIn();
    auto shell = showShell();
    shell->setSelectedIndex(2);
    ui.pumpUntil([&] { return service.count("get_user_clients") == 1 && !ui.progressShowing(); });
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(ui.topScreen()->className(), "MyGameVC");
    auto request = service.lastRequest("get_user_clients");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("username"), "13800000000");
    EXPECT_EQ(request->param("token"), "tok-1");

    shell->setSelectedIndex(0);
    shell->setSelectedIndex(2);
    ui.pumpUntil([&] { return service.count("get_user_clients") == 2 && !ui.progressShowing(); });
    EXPECT_TRUE(service.protocolErrors().empty());
}

// Of two screens that consume the flag, only the first one shown acts on it.
TEST_F(MyGameTabTest, OnlyTheFirstConsumerActsOnTheFlag)
{
    auto shell = showShell();
    TempData::setcontrollerdata(kFlag);
    shell->setSelectedIndex(3);  // messages, signed out: takes the flag
    ui.advance(1);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_EQ(ui.presentedViewController(), nullptr);

    shell->setSelectedIndex(2);  // no flag left: sign-in
    ui.advance(1);
    auto login = presentedLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->flag(), "1");
}
