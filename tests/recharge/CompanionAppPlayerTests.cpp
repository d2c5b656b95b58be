// The companion payment app of a sandbox run: it does nothing (no timer, no
// wake-up) until the app opens it, then takes that payment after the time a
// person takes to pay, and returns.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/clients/CompanionPayClient.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/ApplicationDelegate.h"
#include "recharge/CompanionAppPlayer.h"
#include "support/ScreenDriver.h"

namespace {

class CompanionAppPlayerTest : public ::testing::Test {
protected:
    ScreenDriver ui;
};

TEST_F(CompanionAppPlayerTest, NothingRunsUntilTheAppOpensItThenItPaysAndReturns)
{
    auto& loop = kit::RunLoop::main();
    auto& app = kit::Application::shared();
    auto& companion = kit::CompanionPayClient::shared();
    CompanionAppPlayer::start("1");
    EXPECT_EQ(loop.pendingTimers(), 0u);
    app.openURL("http://example.test/");
    ui.advance(5);
    EXPECT_EQ(loop.pendingTimers(), 0u) << "another app's address is nothing to it";

    ASSERT_TRUE(app.canOpenURL("VUZERAZ://info=42&w&vexo"));
    app.openURL("VUZERAZ://info=42&w&vexo");
    ui.pump();
    EXPECT_TRUE(companion.payments().empty()) << "a person takes a while to pay";
    ui.advance(1);
    ASSERT_EQ(companion.payments().size(), 1u);
    EXPECT_EQ(companion.payments()[0].orderNo, "42");
    EXPECT_FALSE(companion.hasPendingPayment()) << "paid (status 1: not paid) and returned";
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// Started again with another status (as each journey test of one run
// starts it), it answers each address with the later status, once: the
// earlier start neither answers nor lends its status, also for an address
// opened while it still played.
TEST_F(CompanionAppPlayerTest, StartedAgainWithAnotherStatusItAnswersWithTheLaterStatusOnly)
{
    struct Returns : kit::ApplicationDelegate {
        std::vector<std::string> urls;
        bool openURL(kit::Application&, const std::string& url, const std::string&, const nlohmann::json&) override
        {
            urls.push_back(url);
            return true;
        }
    };
    auto returns = std::make_shared<Returns>();
    auto& app = kit::Application::shared();
    app.setDelegate(returns);
    auto& companion = kit::CompanionPayClient::shared();

    CompanionAppPlayer::start("0");
    CompanionAppPlayer::start("1", 2.0);
    app.openURL("VUZERAZ://info=7&w&vexo");
    ui.advance(1);
    EXPECT_TRUE(returns->urls.empty()) << "the later start's time to pay";
    ui.advance(1);
    ui.pumpUntil([&] { return !returns->urls.empty(); }, 5, "the return");
    ui.advance(5);
    EXPECT_EQ(returns->urls, (std::vector<std::string>{"vexo:///status=1"}));
    EXPECT_EQ(companion.payments().size(), 1u);

    // An address opened while the earlier start played, then a new start.
    returns->urls.clear();
    app.openURL("VUZERAZ://info=8&w&vexo");
    CompanionAppPlayer::start("2");
    app.openURL("VUZERAZ://info=9&w&vexo");
    ui.advance(3);
    ui.pump();
    EXPECT_EQ(returns->urls, (std::vector<std::string>{"vexo:///status=2"}));
    ASSERT_FALSE(companion.payments().empty());
    EXPECT_EQ(companion.payments().back().orderNo, "9");
    EXPECT_EQ(kit::RunLoop::main().pendingTimers(), 0u);
}

}  // namespace
