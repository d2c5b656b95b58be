// The server-opening table: the day's list in reverse order, opening times
// in the device's time zone, platform colours, the day switch with a late
// answer of the other day, refusals and failures, the detail page it opens,
// and how it is drawn.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "catalogue/HallFixture.h"
#include "catalogue/KFBCell.h"
#include "catalogue/KFBVC.h"
#include "kit/ui/SegmentedControl.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"

using namespace halltests;

namespace {

// 14 July 2024, 10:40 at UTC+8.
constexpr long long kJuly14At1040 = 1720924800;

// Builds one game entry for the server list: the shared game() helper plus a fixed genre and the
// opening time, sent as a decimal string of Unix seconds, as in the list's answer.
nlohmann::json opening(const std::string& cid, const std::string& name, long long begintime)
{
    auto g = game(cid, name);
    g["genre_name"] = "仙侠";
    g["begintime"] = std::to_string(begintime);
    return g;
}

}  // namespace

class KFBTest : public CatalogueTest {
protected:
    std::shared_ptr<KFBVC> table;

    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Keeps the runner's TZ, if any, so TearDown can put it back; otherwise every later test
        // in the process would format times in UTC+8.
        if (const char* tz = std::getenv("TZ"))
            savedTZ_ = tz;
        setenv("TZ", "CST-8", 1);  // the device's zone: UTC+8, no zone files needed
        tzset();
    }
    void TearDown() override
    {
        if (savedTZ_)
            setenv("TZ", savedTZ_->c_str(), 1);
        else
            unsetenv("TZ");
        // tzset must follow each change of TZ, or the C time functions keep using the zone they
        // last read.
        tzset();
        CatalogueTest::TearDown();
    }

    std::shared_ptr<KFBVC> openTable()
    {
        table = open(std::make_shared<KFBVC>());
        settle("serverlist_v2");
        return table;
    }
    std::shared_ptr<KFBCell> row(long r)
    {
        // Row r of section 0; the cast gives null when the cell is not a KFBCell, which callers
        // check with ASSERT_NE.
        return std::dynamic_pointer_cast<KFBCell>(table->kfbTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(r, 0)));
    }
    std::vector<std::string> shownNames()
    {
        std::vector<std::string> out;
        // Reads the model array, not the cells, so order and emptiness are checked apart from
        // drawing; a game with no name shows as "".
        for (const auto& g : table->gameAry)
            out.push_back(g->gamename.value_or(""));
        return out;
    }

private:
    std::optional<std::string> savedTZ_;
};

TEST_F(KFBTest, TodayIsListedLastFirstWithOpeningTimes)
{
    // Openings one hour apart (09:40, 10:40, 11:40 at UTC+8) go in oldest first, so the reversed
    // order is visible: 第三 at row 0, 第一 last.
    nlohmann::json list = {opening("1", "第一", kJuly14At1040 - 3600), opening("2", "第二", kJuly14At1040),
                           opening("3", "第三", kJuly14At1040 + 3600)};
    service.on("serverlist_v2", Reply::ok(list.dump()));
    openTable();
    EXPECT_EQ(service.lastRequest("serverlist_v2")->param("dt"), "today");
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"第三", "第二", "第一"}));
    auto middle = row(1);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->nameLab->text(), "第二");
    // typeLab is "genre | MM月DD日 HH:MM" in the device's zone: 1720924800 is 02:40 UTC, shown as
    // 10:40 under CST-8.
    EXPECT_EQ(middle->typeLab->text(), "仙侠 | 07月14日 10:40");
    EXPECT_EQ(middle->zkLab->text(), "4.0折");
    EXPECT_EQ(row(0)->typeLab->text(), "仙侠 | 07月14日 11:40");
}

TEST_F(KFBTest, OnlyThePlatformNameTakesThePlatformColour)
{
    struct Case {
        std::optional<std::string> color;
        std::uint32_t expected;
    };
    // A hex colour with or without '#' becomes the platform colour; a word, an empty string or no
    // key at all falls back to the default red 0xFF5151.
    const std::vector<Case> cases = {
        {"#4a90e2", 0x4A90E2}, {"4a90e2", 0x4A90E2}, {"red", 0xFF5151}, {"", 0xFF5151}, {std::nullopt, 0xFF5151},
    };
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto g = opening(std::to_string(i), "游戏", kJuly14At1040);
        g["plat_name"] = "蓝鲸游戏";
        if (cases[i].color)
            g["plat_color"] = *cases[i].color;
        else
            g.erase("plat_color");
        // Only the last case loses its genre; erasing "nothing" is a no-op, so the other entries
        // keep "仙侠".
        g.erase(i == 4 ? "genre_name" : "nothing");
        list.push_back(g);
    }
    service.on("serverlist_v2", Reply::ok(list.dump()));
    openTable();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].color.value_or("(none)"));
        // Case i sits at row size-1-i, so case 4 (no colour, no genre) is row 0.
        auto cell = row(static_cast<long>(cases.size() - 1 - i));  // shown in reverse
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->timeLab->text(), "游戏提供：蓝鲸游戏");
        // In "游戏提供：蓝鲸游戏" index 4 is the full-width colon, still red; indexes 5 to 8 are the
        // platform name, which alone takes the platform colour.
        EXPECT_TRUE(sameColor(colourAt(*cell->timeLab, 4), 0xFF5151));
        EXPECT_TRUE(sameColor(colourAt(*cell->timeLab, 5), cases[i].expected));
        EXPECT_TRUE(sameColor(colourAt(*cell->timeLab, 8), cases[i].expected));
    }
    EXPECT_EQ(row(0)->typeLab->text(), " | 07月14日 10:40") << "no genre shows nothing before the bar";
}

TEST_F(KFBTest, SwitchingDaysAsksAgainAndDropsTheOtherDaysLateAnswer)
{
    // Today answers late, after tomorrow.
    service.on("serverlist_v2", [](const RecordedRequest& r) {
        // Only today's answer is held, so it can arrive after tomorrow's.
        if (r.param("dt") == "today")
            return Reply::ok(nlohmann::json::array({opening("1", "今天的", kJuly14At1040)}).dump()).held();
        return Reply::ok(nlohmann::json::array({opening("2", "明天的", kJuly14At1040 + 86400)}).dump());
    });
    // Opened without settling, so today's request is still in flight when the segment switches.
    table = open(std::make_shared<KFBVC>());
    table->segment->tapSegment(1);
    // Waits until both requests have been made while today's answer is still held back.
    settleWhileHeld("serverlist_v2", 2);
    // Releasing now delivers today's answer after tomorrow's has been shown; the table must ignore
    // it because it no longer matches the selected day.
    service.release("serverlist_v2");
    settle();
    std::vector<std::string> days;
    for (const auto& r : service.requests("serverlist_v2"))
        days.push_back(r.param("dt"));
    std::sort(days.begin(), days.end());  // the two exchanges overlap: either may be recorded first
    EXPECT_EQ(days, (std::vector<std::string>{"today", "tomorrow"}));
    EXPECT_EQ(shownNames(), std::vector<std::string>{"明天的"}) << "today's answer came late and was dropped";

    table->segment->tapSegment(0);
    settle("serverlist_v2", 3);
    EXPECT_EQ(service.requests("serverlist_v2").back().param("dt"), "today");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"今天的"});
}

TEST_F(KFBTest, RefusalsEmptyTheListAndFailuresKeepIt)
{
    service.on("serverlist_v2", Reply::ok(nlohmann::json::array({opening("1", "今天的", kJuly14At1040)}).dump()));
    openTable();
    ASSERT_EQ(table->gameAry.size(), 1u);

    // A transport failure (502) toasts the network message and leaves the previous day's rows in
    // place.
    service.on("serverlist_v2", Reply::statusCode(502));
    table->segment->tapSegment(1);
    settle("serverlist_v2", 2);
    EXPECT_EQ(ui.lastToast(), "获取网络数据失败，请检查您的网络");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"今天的"}) << "a failure leaves the list";

    // An answer with status "fail" toasts its own message and clears the list.
    service.on("serverlist_v2", Reply::answer("fail", "参数错误"));
    table->segment->tapSegment(0);
    settle("serverlist_v2", 3);
    EXPECT_EQ(ui.lastToast(), "参数错误");
    EXPECT_TRUE(table->gameAry.empty());

    // Loads a non-empty list again so the "null" case below has something to clear.
    service.on("serverlist_v2", Reply::ok(nlohmann::json::array({opening("1", "今天的", kJuly14At1040)}).dump()));
    table->segment->tapSegment(1);
    settle("serverlist_v2", 4);
    service.on("serverlist_v2", Reply::ok("null"));
    table->segment->tapSegment(0);
    settle("serverlist_v2", 5);
    EXPECT_TRUE(table->gameAry.empty()) << "null: an empty list";
    // The two toasts are the 502 and the "fail" ones; a "null" body adds none.
    EXPECT_EQ(ui.toastsShown().size(), 2u) << "and no message";
}

TEST_F(KFBTest, ARowOpensItsGame)
{
    // The brace list of two objects makes a JSON array, the same shape as the other tests'
    // answers.
    service.on("serverlist_v2", Reply::ok(nlohmann::json{opening("301", "甲", kJuly14At1040),
                                                         opening("302", "乙", kJuly14At1040)}
                                              .dump()));
    openTable();
    ASSERT_TRUE(ui.tap("甲"));
    ui.advance(1);
    auto detail = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->cid(), "301");
    EXPECT_TRUE(table->hidesBottomBarWhenPushed);
    // Popping back to the table must not reload it: the request count stays at one.
    nav->pop(false);
    ui.advance(1);
    EXPECT_EQ(service.count("serverlist_v2"), 1u) << "coming back asks nothing";

    // The button at (0, 20, 50, 44) pops the table itself, leaving only the navigation stack's
    // root.
    ASSERT_TRUE(ui.tap(ui.findFirst([](const kit::View& v) {
        return v.className() == "Button" && v.frame() == kit::Rect(0, 20, 50, 44);
    })));
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(KFBTest, TableIsDrawn)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 5; ++i) {
        // Five rows, each opening an hour earlier than the one before, with colours alternating
        // between a bare hex and one with '#'.
        auto g = opening(std::to_string(i), "开服游戏" + std::to_string(i), kJuly14At1040 - 3600 * i);
        g["plat_color"] = i % 2 ? "4a90e2" : "#36b37e";
        list.push_back(g);
    }
    service.on("serverlist_v2", Reply::ok(list.dump()));
    openTable();
    shot("kfb");
    // The selected segment filled red, the red dot on the time line of the
    // first row, the grey gap under it.
    const kit::Rect today = table->segment->convertRectTo(table->segment->rectForSegment(0), nullptr);
    // Sampled 10 points in and 8 above the middle, away from the segment's title, so the fill
    // colour is read.
    EXPECT_TRUE(sameColor(ui.pixel({today.x() + 10, today.midY() - 8}), 0xFF5151));
    // 64 is where the first row starts below the top bar; 40 lands on its time line.
    EXPECT_TRUE(sameColor(ui.pixel({10, 64 + 40}), 0xFF5151));
    EXPECT_TRUE(sameColor(ui.pixel({100, 64 + 85}), 0xE8E8E8));
}
