#pragma once
// Journeys on the real screens against the sandbox's answering logic over
// its sample data, and the steps a user takes on those roads.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/ui/TextField.h"
#include "recharge/GameDetailVC.h"
#include "recharge/PayView.h"
#include "sandbox/Sandbox.h"
#include "support/ServiceBackedTest.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

namespace sandboxroads {

inline const std::string kSampleData = VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json";
inline const std::string kSampleUser = "13800138000";

class SandboxScreenTest : public screentests::ServiceBackedTest {
protected:
    void SetUp() override
    {
        ServiceBackedTest::SetUp();
        std::string error;
        ASSERT_TRUE(sandbox->loadFile(kSampleData, error)) << error;
        auto lines = printed;
        sandbox->setPrinter([lines](const std::string& line) { lines->push_back(line); });
        // The handlers hold the sandbox: the service's threads may still
        // answer while the test is taken down.
        auto answering = sandbox;
        for (const std::string& api : Sandbox::apis())
            service.on(api, [answering](const RecordedRequest& r) {
                return Reply::json(answering->answer(r.api, r.params));
            });
    }

    // The SMS code the sandbox sent last.
    std::string lastCode() const
    {
        return printed->empty() ? std::string() : printed->back().substr(printed->back().size() - 6);
    }

    // On a game's page that has loaded: `quantity` for `account`, checked and
    // paid with gold.
    void payWithGold(GameDetailVC& page, const std::string& account, const std::string& quantity)
    {
        ui.replaceText(page.accText, account);
        ui.dismissKeyboard();
        ui.replaceText(page.moneyText, quantity);
        ui.dismissKeyboard();
        settle();
        ASSERT_TRUE(ui.tap("确认订单"));
        settle();
        ASSERT_NE(page.payView, nullptr);
        // The sheet shows its channels once it has refreshed the user.
        ui.pumpUntil([&] { return page.payView->yeBtn() != nullptr; }, 5, "the sheet's channels");
        ASSERT_TRUE(ui.tap(page.payView->yeBtn()));
        ASSERT_TRUE(ui.tap("确认支付"));
        settle();
    }

    std::shared_ptr<Sandbox> sandbox = std::make_shared<Sandbox>();
    std::shared_ptr<std::vector<std::string>> printed = std::make_shared<std::vector<std::string>>();
};

}  // namespace sandboxroads
