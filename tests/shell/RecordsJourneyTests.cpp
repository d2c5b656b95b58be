// A journey on the real screens against the sandbox's answering logic: the
// sample user signs in from the personal centre, pays a recharge with gold
// on a game's page, and finds the payment in the order, gold and points
// records, with the balance lowered in the personal centre.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/SegmentedControl.h"
#include "recharge/GameDetailVC.h"
#include "service/TempData.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "SandboxRoad.h"
#include "support/ScreenAssertions.h"
#include "usercentre/MineVC.h"
#include "usercentre/OrderCell.h"
#include "usercentre/OrderVC.h"

using namespace sandboxroads;

namespace {

class RecordsJourneyTest : public SandboxScreenTest {
protected:
    // The first row of the records list shown, once its first page is in.
    std::shared_ptr<OrderCell> firstRecord(const std::shared_ptr<OrderVC>& records)
    {
        settle();
        return std::dynamic_pointer_cast<OrderCell>(records->orderTableview->cellForRowAtIndexPath({0, 0}));
    }

    void choose(const std::shared_ptr<OrderVC>& records, long segment)
    {
        ui.tapAt(records->segment->convertRectTo(records->segment->rectForSegment(segment), nullptr).center());
    }
};

}  // namespace

namespace {

// The sample user's token after a code sign-in to `sandbox` (loaded with
// the sample data).
std::string signInSampleUser(Sandbox& sandbox)
{
    std::string code;
    sandbox.setPrinter([&](const std::string& line) { code = line.substr(line.size() - 6); });
    sandbox.answer("get_code", {{"username", kSampleUser}});
    const auto answer =
        nlohmann::json::parse(sandbox.answer("login_by_code", {{"username", kSampleUser}, {"code", code}}));
    sandbox.setPrinter(nullptr);
    return answer["data"].value("token", "");
}

// Every record of a paged list of the sample user.
nlohmann::json allPages(Sandbox& sandbox, const std::string& api, const std::string& token)
{
    nlohmann::json all = nlohmann::json::array();
    for (int page = 1; page < 100; ++page) {
        auto data = nlohmann::json::parse(
            sandbox.answer(api, {{"username", kSampleUser}, {"token", token}, {"page", std::to_string(page)}}))["data"];
        const auto& list = api == "invite_data" && data.is_object() ? data["list"] : data;
        if (!list.is_array())
            break;
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

}  // namespace

// The sample user's records, from the main data file and the records file,
// page newest first, then end.
TEST(SandboxRecords, TheSampleUsersRecordsPageNewestFirst)
{
    Sandbox sandbox;
    std::string error;
    ASSERT_TRUE(sandbox.loadFile(kSampleData, error)) << error;
    const std::string token = signInSampleUser(sandbox);
    const std::pair<const char*, const char*> lists[] = {
        {"order_record_v2", "create_time"}, {"gold_record", "logtime"}, {"intergral_record", "logtime"},
        {"user_card", "logtime"}};
    for (const auto& [api, timeKey] : lists) {
        SCOPED_TRACE(api);
        std::vector<long long> times;
        for (int page = 1;; ++page) {
            auto data = nlohmann::json::parse(sandbox.answer(
                api, {{"username", kSampleUser}, {"token", token}, {"page", std::to_string(page)}}))["data"];
            if (data.is_null())
                break;
            ASSERT_TRUE(data.is_array());
            for (const auto& record : data)
                times.push_back(std::stoll(record[timeKey].get<std::string>()));
        }
        EXPECT_GT(times.size(), 10u) << "more than one page";
        EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    }
}

// What the sample data shows keeps the rules the screens state: a friend
// earns at most 100 gold (the invitation page), and gold moves in amounts
// written as the service writes balances ("17", "3.5"), also for a payment
// made in the sandbox.
TEST(SandboxRecords, TheSampleDataKeepsTheRulesTheScreensState)
{
    Sandbox sandbox;
    std::string error;
    ASSERT_TRUE(sandbox.loadFile(kSampleData, error)) << error;
    const std::string token = signInSampleUser(sandbox);

    const auto invites = allPages(sandbox, "invite_data", token);
    ASSERT_GT(invites.size(), 10u);
    for (const auto& friendRow : invites) {
        SCOPED_TRACE(friendRow.dump());
        if (friendRow["invite_total"].is_null())
            continue;
        const double reward = std::stod(friendRow["invite_total"].get<std::string>());
        EXPECT_LE(reward, 100);
        EXPECT_NEAR(reward, std::min(100.0, std::stod(friendRow["amount"].get<std::string>()) * 0.05), 0.005)
            << "5% of what the friend paid";
    }

    const auto paid = nlohmann::json::parse(sandbox.answer(
        "pay_order", {{"username", kSampleUser}, {"token", token}, {"cid", "101"}, {"plat_username", "moonblade77"},
                      {"amount", "10"}, {"paytype", "6"}}));
    ASSERT_EQ(paid.value("state", ""), "ok") << paid.dump();
    const auto gold = allPages(sandbox, "gold_record", token);
    ASSERT_FALSE(gold.empty());
    EXPECT_EQ(gold.front()["remark"], "剑影江湖 10星河币") << "named as the other payments are";
    for (const auto& record : gold) {
        SCOPED_TRACE(record.dump());
        const std::string amount = record["amount"].get<std::string>();
        EXPECT_EQ(amount.find_first_not_of("-0123456789."), std::string::npos);
        if (amount.find('.') != std::string::npos) {
            EXPECT_NE(amount.back(), '0') << "no trailing zeros";
        }
    }
}

TEST_F(RecordsJourneyTest, AGoldPaymentShowsInTheRecordsAndTheBalance)
{
    auto shell = ui.show(std::make_shared<KBTabbarController>());
    settle();
    shell->setSelectedIndex(4);
    ui.advance(0.5);
    auto tab = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[4]);
    auto mine = std::dynamic_pointer_cast<MineVC>(tab->viewControllers().front());
    ASSERT_NE(mine, nullptr);

    // Sign in from the personal centre with the code the sandbox sends.
    ASSERT_TRUE(ui.tap(ui.byText("登录", mine->view())));
    ui.advance(0.5);
    auto login = std::dynamic_pointer_cast<LoginVC>(ui.topScreen());
    ASSERT_NE(login, nullptr);
    ui.replaceText(login->accTextField(), kSampleUser);
    ui.dismissKeyboard();
    ASSERT_TRUE(ui.tap(login->getCodeBtn()));
    settle();
    ASSERT_EQ(lastCode().size(), 6u);
    ui.replaceText(login->codeTextField(), lastCode());
    ui.dismissKeyboard();
    ASSERT_TRUE(ui.tap(ui.byText("登录", login->view())));
    settle();
    ui.advance(0.5);
    settle();
    EXPECT_EQ(ui.topScreen(), mine);
    EXPECT_EQ(mine->accLab->text(), "138****8000");
    EXPECT_EQ(mine->jbNumLab->text(), "120");

    // A game's page on the same stack, as the game lists open it: 100 of its
    // currency for a new account, with gold.
    auto page = std::make_shared<GameDetailVC>();
    page->setCid("101");
    page->setHidesBottomBarWhenPushed(true);
    tab->push(page, false);
    ui.advance(0.5);
    ui.pumpUntil([&] { return page->btnView != nullptr && kit::HttpClient::shared().inFlight() == 0; }, 5, "the page");
    ui.pump();
    payWithGold(*page, "newhero2024", "100");
    EXPECT_EQ(ui.lastToast(), "支付成功");

    // Back in the personal centre the balance is the one after paying.
    tab->pop(false);
    ui.advance(0.5);
    settle();
    EXPECT_EQ(mine->jbNumLab->text(), "85");
    EXPECT_EQ(mine->jfNumLab->text(), "895");

    // The order comes first among the payment orders...
    ASSERT_TRUE(ui.tap(ui.byText("订单明细", mine->view())));
    ui.advance(0.5);
    auto records = std::dynamic_pointer_cast<OrderVC>(ui.topScreen());
    ASSERT_NE(records, nullptr);
    auto row = firstRecord(records);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->numLabel->text(), "35.00");
    EXPECT_EQ(row->yeLabel->text(), "金币");
    EXPECT_EQ(row->wayLabel->text(), "充值成功");
    EXPECT_EQ(records->orderAry.size(), 10u);
    EXPECT_EQ(records->orderAry.front()->remark, "剑影江湖 100星河币，3.5折");
    // ...and the older ones follow page by page.
    ui.scroll(records->orderTableview, 2000);
    settle();
    ui.settle(records->orderTableview);  // the list springs back from past its end
    EXPECT_EQ(records->orderAry.size(), 16u);

    // ...the gold it cost comes first among the gold movements, in blue...
    choose(records, 1);
    row = firstRecord(records);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->numLabel->text(), "-35") << "written as the other gold records are";
    EXPECT_TRUE(screentests::sameColor(row->numLabel->textColor, 0x77a7ff));
    EXPECT_EQ(row->yeLabel->text(), "85");
    EXPECT_EQ(row->wayLabel->text(), "充值消费");

    // ...and the points it earned among the points movements.
    choose(records, 2);
    row = firstRecord(records);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->numLabel->text(), "35");
    EXPECT_EQ(row->yeLabel->text(), "895");
    EXPECT_EQ(row->wayLabel->text(), "充值奖励");

    EXPECT_TRUE(service.protocolErrors().empty());
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(keep) + "/records-journey.png");
}
