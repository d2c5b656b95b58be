// The companion payment app of a sandbox run: it does nothing (no timer, no
// wake-up) until the app opens it, then takes that payment after the time a
// person takes to pay, and returns.

#include <gtest/gtest.h>

#include "kit/clients/CompanionPayClient.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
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

}  // namespace
