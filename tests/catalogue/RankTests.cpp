// The hot-games ranking: its one request, the podium and the numbered
// rows for answers of every size, the search it opens, and how it is drawn.
#include "catalogue/HallFixture.h"
#include "catalogue/RankCell.h"
#include "catalogue/RankVC.h"
#include "catalogue/RankView.h"
#include "catalogue/SearchVC.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "service/GameModel.h"

using namespace halltests;

// Each test opens a RankVC whose single "gamelist" reply is set by openRank.
class RankTest : public CatalogueTest {
protected:
    std::shared_ptr<RankVC> rank;

    // The reply is registered before the screen opens because the request goes out on open; settle
    // waits for that request.
    std::shared_ptr<RankVC> openRank(const std::string& data)
    {
        service.on("gamelist", Reply::ok(data));
        rank = open(std::make_shared<RankVC>());
        settle("gamelist");
        return rank;
    }

    // The second lets the push finish; the result is null when the top screen is not a search.
    std::shared_ptr<SearchVC> openedSearch()
    {
        ui.advance(1);
        return std::dynamic_pointer_cast<SearchVC>(ui.topScreen());
    }
};

TEST_F(RankTest, TwelveGamesMakeAPodiumAndRowsFromFour)
{
    openRank(games(12).dump());
    const auto r = service.lastRequest("gamelist");
    ASSERT_TRUE(r);
    // The request carries exactly these keys, including the empty search ones.
    EXPECT_EQ(r->keys, (std::vector<std::string>{"api", "client_type", "ct", "gamename", "genre_id", "hot", "lastest",
                                                 "limit", "page", "tgid", "word"}));
    EXPECT_EQ(r->param("client_type"), "2");
    EXPECT_EQ(r->param("hot"), "1");
    EXPECT_EQ(r->param("lastest"), "0");
    EXPECT_EQ(r->param("limit"), "12");
    EXPECT_EQ(r->param("page"), "0");
    // gamename, genre_id and word are all sent empty.
    EXPECT_EQ(r->param("gamename") + r->param("genre_id") + r->param("word"), "");
    EXPECT_EQ(rank->title(), "热门游戏排行榜");
    EXPECT_FALSE(nav->isNavigationBarHidden());

    // First in the middle, second on the left, third on the right.
    auto podium = rank->rankView;
    ASSERT_NE(podium, nullptr);
    EXPECT_EQ(rank->gameTableview->tableHeaderView(), podium);
    const double W = screenW();
    struct Place {
        std::shared_ptr<kit::Label> name;
        std::shared_ptr<kit::Button> button;
        std::string game;
        double centreX;
    };
    // Each place is centred in a third of the width: on a 375-wide screen that is 187.5, 62.5 and
    // 312.5.
    for (const Place& p : {Place{podium->gameLab1, podium->gameBtn1, "游戏1", W / 2},
                           Place{podium->gameLab2, podium->gameBtn2, "游戏2", W / 6},
                           Place{podium->gameLab3, podium->gameBtn3, "游戏3", 5 * W / 6}}) {
        EXPECT_EQ(p.name->text(), p.game);
        EXPECT_EQ(p.button->currentTitle(), "4.0折");
        const kit::Rect inWindow = p.button->convertRectTo(p.button->bounds(), nullptr);
        EXPECT_NEAR(inWindow.midX(), p.centreX, 0.01) << p.game;
    }
    // The 70-wide image is centred in a column a third of the width: on a 375-wide screen x = (125
    // - 70) / 2 = 27.5.
    EXPECT_TRUE(sameRect(podium->headImg1->frame(), {(W / 3 - 70) / 2, 36, 70, 70}));

    // 12 games minus the 3 on the podium leaves 9 rows.
    ASSERT_EQ(rank->gameTableview->numberOfRowsInSection(0), 9);
    // Row numbers go on from the podium, so the rows read 4 to 12.
    EXPECT_EQ(rank->numAry.front(), "4");
    EXPECT_EQ(rank->numAry.back(), "12");
    auto row = std::dynamic_pointer_cast<RankCell>(rank->gameTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->numLab->text(), "4");
    EXPECT_EQ(row->titleLabel->text(), "游戏4");
    EXPECT_EQ(row->typeLab->text(), "角色扮演 | 480M");
    EXPECT_EQ(row->desLab->text(), "游戏4的简介");
    EXPECT_EQ(row->lookBtn->text(), "4.0折");
}

TEST_F(RankTest, SmallAnswersFillThePlacesTheyHave)
{
    // places is how many podium buttons are visible, and rows is the list's row count.
    struct Case {
        std::string data;
        bool podium;
        int places, rows;
    };
    const std::vector<Case> cases = {
        {games(3).dump(), true, 3, 0}, {games(2).dump(), true, 2, 0}, {games(1).dump(), true, 1, 0},
        {"[]", false, 0, 0},           {"null", false, 0, 0},         {R"("text")", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 20));
        openRank(c.data);
        ASSERT_EQ(rank->rankView != nullptr, c.podium);
        EXPECT_EQ(rank->gameTableview->numberOfRowsInSection(0), c.rows);
        // None of these answers, not even the non-list ones, shows a toast.
        EXPECT_EQ(ui.toastsShown().size(), 0u);
        if (!c.podium)
            continue;
        const std::shared_ptr<kit::Button> buttons[3] = {rank->rankView->gameBtn1, rank->rankView->gameBtn2,
                                                         rank->rankView->gameBtn3};
        // Places past the number of games are not visible.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ui.isVisible(*buttons[i]), i < c.places) << "place " << i + 1;
    }
}

TEST_F(RankTest, PodiumAndRowsOpenTheSearchForTheGamesName)
{
    openRank(games(12).dump());
    // Each place of the podium its own game.
    const std::pair<std::shared_ptr<kit::Button>, const char*> places[] = {
        {rank->rankView->gameBtn1, "游戏1"}, {rank->rankView->gameBtn2, "游戏2"}, {rank->rankView->gameBtn3, "游戏3"}};
    // Each place opens a search for its own game, which is popped before the next tap.
    for (const auto& [button, name] : places) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ui.tap(button));
        auto search = openedSearch();
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->gamename, name);
        EXPECT_TRUE(search->hidesBottomBarWhenPushed);
        nav->pop(false);
        ui.advance(1);
    }

    // The first numbered row, found by its game name.
    ASSERT_TRUE(ui.tap("游戏4"));
    auto search = openedSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->gamename, "游戏4");
    // The search's own requests are settled first so they are not counted against the ranking.
    settle();  // the search's own requests
    const std::size_t asked = service.count("gamelist");
    nav->pop(false);
    ui.advance(1);
    settle();
    // Returning from the search keeps the ranking's list and does not ask for it again.
    EXPECT_EQ(service.count("gamelist"), asked) << "coming back asks nothing";
    EXPECT_EQ(rank->gameTableview->numberOfRowsInSection(0), 9);
}

TEST_F(RankTest, RankingIsDrawn)
{
    openRank(games(12).dump());
    // Saves a screenshot named "rank".
    shot("rank");
    // The first place's orange button stands in the middle, the second's
    // red one on the left, the third's blue one on the right; the rows' grey
    // band under the first row.
    auto centreOf = [](const std::shared_ptr<kit::Button>& b) {
        return b->convertRectTo(b->bounds(), nullptr).center();
    };
    // Each button's colour is sampled 25 points left of and 10 points above its centre.
    EXPECT_TRUE(sameColor(ui.pixel(centreOf(rank->rankView->gameBtn1) + kit::Point(-25, -10)), 0xFFB23C));
    EXPECT_TRUE(sameColor(ui.pixel(centreOf(rank->rankView->gameBtn2) + kit::Point(-25, -10)), 0xFF5151));
    EXPECT_TRUE(sameColor(ui.pixel(centreOf(rank->rankView->gameBtn3) + kit::Point(-25, -10)), 0x77A7FF));
    auto row = rank->gameTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(0, 0));
    ASSERT_NE(row, nullptr);
    // The point (100, 85) in the first row's coordinates is converted to the window before the
    // pixel is sampled.
    EXPECT_TRUE(sameColor(ui.pixel(row->convertPointTo({100, 85}, nullptr)), 0xE8E8E8));
}
