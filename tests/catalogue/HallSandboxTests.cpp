// The hall, the ranking and the server table on the sandbox's sample data:
// what the data promises (every letter, a full ranking, both days' server
// openings with readable colours), and the roads from each screen to the
// game on the real screens.
#include <cctype>
#include <ctime>

#include "catalogue/GameCell.h"
#include "catalogue/GameVC.h"
#include "catalogue/HallFixture.h"
#include "catalogue/KFBVC.h"
#include "catalogue/RankVC.h"
#include "catalogue/RankView.h"
#include "catalogue/SearchVC.h"
#include "kit/ui/Button.h"
#include "recharge/GameDetailVC.h"
#include "kit/ui/ImageView.h"
#include "sandbox/Sandbox.h"
#include "sandbox/SandboxPictures.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using namespace halltests;
using nlohmann::json;

namespace {

const std::string kDataFile = VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json";

// Local midnight of today (days 0) or a later day.
long long midnight(int days)
{
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_mday += days;
    day.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&day));
}

}  // namespace

class HallSandboxTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        std::string error;
        ASSERT_TRUE(sandbox.loadFile(kDataFile, error)) << error;
        pictures = std::make_unique<SandboxPictures>(sandbox.pictures());
        ASSERT_TRUE(pictures->start());
        sandbox.setImageBase(pictures->base());
        for (const std::string& api : Sandbox::apis())
            service.on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox.answer(r.api, r.params)); });
    }

    json data(const std::string& api, const Sandbox::Params& params)
    {
        return json::parse(sandbox.answer(api, params))["data"];
    }

    // Waits until no icon on screen still shows its placeholder (a bundle file).
    void waitForIcons()
    {
        ui.pumpUntil(
            [&] {
                for (const auto& icon : ui.allByClass<kit::ImageView>())
                    if (!icon->imageURL().empty() && icon->image() && icon->image()->source() == kit::Image::Source::File)
                        return false;
                return true;
            },
            10, "the icons");
    }

    Sandbox sandbox;
    std::unique_ptr<SandboxPictures> pictures;
};

TEST_F(HallSandboxTest, SampleDataFillsEveryFilterTheRankingAndBothDays)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const json list = data("get_clients_list", {{"client_type", "2"}, {"word", std::string(1, letter)},
                                                    {"limit", "0"}, {"page", "1"}});
        ASSERT_TRUE(list.is_array()) << "no mobile game under " << letter;
        for (const json& g : list)
            EXPECT_EQ(g["word"], std::string(1, letter));
    }
    const json genres = data("genre_list", {});
    EXPECT_GE(genres.size(), 12u);
    for (const json& genre : genres)
        EXPECT_TRUE(data("get_clients_list", {{"genre_id", genre["genre_id"]}, {"limit", "0"}}).is_array())
            << genre["genre_name"] << " lists no game";

    const json hot = data("gamelist", {{"client_type", "2"}, {"hot", "1"}, {"lastest", "0"}, {"limit", "12"},
                                       {"page", "0"}});
    EXPECT_EQ(hot.size(), 12u);

    for (const auto& [day, from] : {std::pair<std::string, int>{"today", 0}, {"tomorrow", 1}}) {
        SCOPED_TRACE(day);
        const json list = data("serverlist_v2", {{"dt", day}});
        ASSERT_GE(list.size(), 4u);
        for (const json& g : list) {
            const long long at = std::stoll(g["begintime"].get<std::string>());
            EXPECT_GE(at, midnight(from));
            EXPECT_LT(at, midnight(from + 1));
            EXPECT_TRUE(ToolClass::colorWithHexString(g.value("plat_color", ""))) << g["gamename"];
        }
        // Latest first, so that the table shows the day in order.
        EXPECT_GT(std::stoll(list.front()["begintime"].get<std::string>()),
                  std::stoll(list.back()["begintime"].get<std::string>()));
    }
}

TEST_F(HallSandboxTest, HallLetterLeadsToTheGamesPage)
{
    auto hall = open(std::make_shared<GameVC>());
    settle("get_clients_list");
    EXPECT_EQ(hall->gameAry.size(), 10u) << "the first page of ten";
    ASSERT_TRUE(ui.tap("字母"));
    ASSERT_TRUE(ui.tap("U"));
    settle("get_clients_list", 2);
    ASSERT_EQ(hall->gameAry.size(), 1u);
    auto row = ui.byClass<GameCell>(hall->gameTableview);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameLab->text(), "UFO大作战");
    waitForIcons();
    shot("sandbox-hall-letter");
    ASSERT_TRUE(ui.tap(row->zkBtn));
    ui.advance(1);
    auto page = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(page, nullptr);
    ui.pumpUntil([&] { return page->gameModel != nullptr; }, 5, "the game's page");
    settle();
    EXPECT_TRUE(ui.showsText("UFO大作战"));
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(HallSandboxTest, RankingAndServerTableLeadOn)
{
    auto rank = open(std::make_shared<RankVC>());
    settle("gamelist");
    ASSERT_NE(rank->rankView, nullptr);
    EXPECT_EQ(rank->gameTableview->numberOfRowsInSection(0), 9);
    const std::string first = rank->rankView->gameLab1->text();
    EXPECT_FALSE(first.empty());
    waitForIcons();
    shot("sandbox-rank");
    ASSERT_TRUE(ui.tap(rank->rankView->gameBtn1));
    ui.advance(1);
    auto search = std::dynamic_pointer_cast<SearchVC>(ui.topScreen());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->gamename, first);

    auto table = open(std::make_shared<KFBVC>());
    settle("serverlist_v2");
    ASSERT_FALSE(table->gameAry.empty());
    waitForIcons();
    shot("sandbox-kfb");
    const std::string cid = table->gameAry.front()->cid.value_or("");
    ASSERT_TRUE(ui.tap(table->gameAry.front()->gamename.value_or("?")));
    ui.advance(1);
    auto page = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cid(), cid);
    settle();
    EXPECT_TRUE(service.protocolErrors().empty());
}
