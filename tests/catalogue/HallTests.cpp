// The game hall: the request state of every mode, paging, the letter,
// genre and discount panels over the mask, answers that arrive late, the
// screens it opens, and how it is drawn.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>

#include "catalogue/GameCell.h"
#include "catalogue/GameVC.h"
#include "catalogue/GenreView.h"
#include "catalogue/SearchVC.h"
#include "catalogue/WordView.h"
#include "catalogue/HallFixture.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"
#include "support/PictureServer.h"

using namespace halltests;

namespace {

const nlohmann::json kGenres = nlohmann::json::parse(R"([
    {"genre_id": "1", "genre_name": "角色扮演"}, {"genre_id": "2", "genre_name": "策略"},
    {"genre_id": "3", "genre_name": "卡牌"}, {"genre_id": "4", "genre_name": "动作"},
    {"genre_id": "5", "genre_name": "休闲"}, {"genre_id": "6", "genre_name": "仙侠"},
    {"genre_id": "7", "genre_name": "射击"}, {"genre_id": "8", "genre_name": "竞速"}])");

using Params = std::map<std::string, std::string>;

// Every key of a hall request with the values of the first load of the
// mobile games; `changes` replaces some.
Params hallRequest(const Params& changes)
{
    Params p = {{"api", "get_clients_list"}, {"client_type", "2"}, {"ct", "ios"},      {"dis_sort", ""},
                {"gameid", ""},              {"gamename", ""},     {"genre_id", ""},   {"is_hot", "0"},
                {"is_special", "0"},         {"lastest", "1"},     {"limit", "0"},     {"page", "1"},
                {"tgid", ServerController::gettgid()},             {"word", ""}};
    for (const auto& [key, value] : changes)
        p[key] = value;
    return p;
}

std::string names(const std::vector<std::shared_ptr<GameModel>>& rows)
{
    std::string out;
    for (const auto& g : rows)
        out += (out.empty() ? "" : ",") + g->gamename.value_or("?");
    return out;
}

}  // namespace

class HallTest : public CatalogueTest {
protected:
    std::shared_ptr<GameVC> hall;

    void SetUp() override
    {
        CatalogueTest::SetUp();
        service.on("get_clients_list", Reply::ok(games(3).dump()));
        service.on("genre_list", Reply::ok(kGenres.dump()));
    }

    std::shared_ptr<GameVC> openHall(const std::string& flag = "")
    {
        hall = std::make_shared<GameVC>();
        hall->flag = flag;
        open(hall);
        settle("get_clients_list");
        return hall;
    }

    std::size_t lists() const { return service.count("get_clients_list"); }
    Params lastParams() const
    {
        auto r = service.lastRequest("get_clients_list");
        return r ? Params(r->params.begin(), r->params.end()) : Params();
    }

    // Drags the list past its end, far enough to load more.
    void pullUp() { ui.pullUp(hall->gameTableview, kit::RefreshFooter::kHeight + 10); }
    // Drags the list down from its top, far enough to refresh.
    void pullDown() { ui.pullDown(hall->gameTableview, kit::RefreshHeader::kHeight + 10); }

    void chooseLetter(const std::string& letter)
    {
        ASSERT_TRUE(ui.tap("字母"));
        ASSERT_TRUE(ui.tap(letter));
    }
    void chooseGenre(const std::string& genre)
    {
        const std::size_t asked = service.count("genre_list");
        ASSERT_TRUE(ui.tap("类型"));
        if (!hall->genreView)
            settle("genre_list", asked + 1);
        ASSERT_TRUE(ui.tap(genre));
    }
    void chooseDiscount(const std::string& row)
    {
        ASSERT_TRUE(ui.tap("折扣"));
        ASSERT_TRUE(ui.tap(row));
    }
};

TEST_F(HallTest, EachModeSendsItsRequestState)
{
    // The first request of each mode, reached after `before`; a case
    // without an action is the request of the view's load.
    struct Case {
        const char* name;
        std::string flag;
        std::function<void()> before, action;
        Params expected;
    };
    auto none = [] {};
    const std::vector<Case> cases = {
        {"view load", "", none, nullptr, {}},
        {"view load with flag 1", "1", none, nullptr, {{"client_type", "3"}}},
        {"手游 keeps the discount order", "1",
         [this] { chooseDiscount("从高到低"); }, [this] { ui.tap("手游"); },
         {{"lastest", "0"}, {"dis_sort", "1"}}},
        {"手机页游 after hot", "", [this] { ui.tap("热门"); }, [this] { ui.tap("手机页游"); },
         {{"client_type", "3"}, {"lastest", "0"}}},
        {"最新 after a letter", "", [this] { chooseLetter("K"); }, [this] { ui.tap("最新"); },
         {}},
        {"热门", "", none, [this] { ui.tap("热门"); }, {{"is_hot", "1"}, {"lastest", "0"}}},
        {"从低到高 keeps hot", "", [this] { ui.tap("热门"); },
         [this] { chooseDiscount("从低到高"); }, {{"is_hot", "1"}, {"lastest", "0"}, {"dis_sort", "2"}}},
        {"从高到低 after two pull-ups keeps the letter", "",
         [this] {
             chooseLetter("M");
             settle();
             pullUp();
             settle();
             pullUp();
         },
         [this] { chooseDiscount("从高到低"); }, {{"lastest", "0"}, {"word", "M"}, {"dis_sort", "1"}}},
        {"a genre", "", none, [this] { chooseGenre("策略"); }, {{"lastest", "0"}, {"genre_id", "2"}}},
        {"全部类型 sends genre 0", "", [this] { chooseGenre("策略"); },
         [this] { chooseGenre("全部类型"); }, {{"lastest", "0"}, {"genre_id", "0"}}},
        {"a letter after a genre", "", [this] { chooseGenre("策略"); },
         [this] { chooseLetter("M"); }, {{"lastest", "0"}, {"word", "M"}}},
        {"全部 sends no letter", "", [this] { chooseLetter("M"); },
         [this] { chooseLetter("全部"); }, {{"lastest", "0"}}},
        {"pull-up", "", none, [this] { pullUp(); }, {{"page", "2"}}},
        {"pull-down after a pull-up", "", [this] { pullUp(); }, [this] { pullDown(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        openHall(c.flag);
        if (c.action) {
            c.before();
            settle();
            service.clear();
            c.action();
            settle();
        }
        const auto requests = service.requests("get_clients_list");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(Params(requests.front().params.begin(), requests.front().params.end()), hallRequest(c.expected));
    }
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(HallTest, OpensOnTheKindItsFlagNames)
{
    for (const std::string flag : {"", "1"}) {
        openHall(flag);
        const bool browser = flag == "1";
        EXPECT_TRUE(sameColor((browser ? hall->sjyyBtn : hall->syBtn)->backgroundColor, 0xFFB23C));
        EXPECT_TRUE(sameColor((browser ? hall->sjyyBtn : hall->syBtn)->currentTitleColor(), 0xFFFFFF));
        EXPECT_TRUE(sameColor((browser ? hall->syBtn : hall->sjyyBtn)->backgroundColor, 0xFFFFFF));
        EXPECT_TRUE(sameColor((browser ? hall->syBtn : hall->sjyyBtn)->currentTitleColor(), 0xFFB23C));
        EXPECT_TRUE(sameColor(hall->zxBtn->currentTitleColor(), 0xFF5151));
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(hall->title(), "游戏大厅");
    }
}

TEST_F(HallTest, KindButtonsKeepTheSortBarAndReloadBehindAnOpenPanel)
{
    openHall();
    ASSERT_TRUE(ui.tap("字母"));
    ASSERT_TRUE(ui.tap("手机页游"));
    settle("get_clients_list", 2);
    EXPECT_EQ(lastParams(), hallRequest({{"client_type", "3"}, {"lastest", "0"}}))
        << "lastest 0 although 最新 is not shown any more";
    EXPECT_TRUE(ui.isVisible(*hall->wordView)) << "the panel stays open";
    EXPECT_TRUE(ui.isVisible(*hall->mask));
    EXPECT_TRUE(sameColor(hall->zmBtn->currentTitleColor(), 0xFF5151));
    EXPECT_TRUE(sameColor(hall->zxBtn->currentTitleColor(), 0x666666));
    EXPECT_TRUE(sameColor(hall->sjyyBtn->backgroundColor, 0xFFB23C));
    EXPECT_TRUE(sameColor(hall->syBtn->backgroundColor, 0xFFFFFF));
}

TEST_F(HallTest, PullDownReplacesPullUpAppendsAndThePageMovesOnlyWithRows)
{
    // Pages 1 and 2 hold games; page 3 is past the end; the first ask for
    // page 2 gets no answer.
    std::atomic<int> page2Asked{0};
    service.on("get_clients_list", [&](const RecordedRequest& r) {
        const std::string page = r.param("page");
        if (page == "1")
            return Reply::ok(games(10, 1).dump());
        if (page == "2")
            return ++page2Asked == 1 ? Reply::statusCode(500) : Reply::ok(games(3, 11).dump());
        return Reply::ok("null");
    });
    openHall();
    ASSERT_EQ(hall->gameAry.size(), 10u);

    pullUp();
    settle("get_clients_list", 2);
    EXPECT_EQ(lastParams().at("page"), "2");
    EXPECT_EQ(ui.lastToast(), "获取网络数据失败，请检查您的网络");
    EXPECT_EQ(hall->gameAry.size(), 10u);
    EXPECT_EQ(hall->page, 1) << "no page came";

    pullUp();
    settle("get_clients_list", 3);
    EXPECT_EQ(lastParams().at("page"), "2") << "the same page again";
    ASSERT_EQ(hall->gameAry.size(), 13u);
    EXPECT_EQ(hall->gameAry.back()->gamename, "游戏13");
    EXPECT_EQ(hall->page, 2);

    pullUp();
    settle("get_clients_list", 4);
    EXPECT_EQ(lastParams().at("page"), "3");
    EXPECT_EQ(ui.lastToast(), "未找到相关游戏");
    EXPECT_EQ(hall->gameAry.size(), 13u) << "the rows stay";
    EXPECT_EQ(hall->page, 2);
    pullUp();
    settle("get_clients_list", 5);
    EXPECT_EQ(lastParams().at("page"), "3") << "asks for the end again, not beyond it";

    pullDown();
    settle("get_clients_list", 6);
    EXPECT_EQ(lastParams(), hallRequest({}));
    ASSERT_EQ(hall->gameAry.size(), 10u) << "page 1 in place of the rows";
    EXPECT_EQ(hall->gameAry.back()->gamename, "游戏10");
    EXPECT_FALSE(kit::RefreshFooter::of(*hall->gameTableview)->isRefreshing()) << "refreshing ends at once";
}

TEST_F(HallTest, APullUpBeforeTheFirstPageWaitsForIt)
{
    // A slow network: the hall's first page comes after a pull-up. Only
    // the first request is held: any other would be answered at once.
    auto asked = std::make_shared<std::atomic<int>>(0);
    service.on("get_clients_list", [asked](const RecordedRequest& r) {
        const Reply page = Reply::ok(games(r.param("page") == "1" ? 10 : 3, r.param("page") == "1" ? 1 : 11).dump());
        return ++*asked == 1 ? page.held() : page;
    });
    hall = std::make_shared<GameVC>();
    open(hall);
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "the first page's request");
    pullUp();
    ui.advance(0.5);
    // Whatever the pull-up sent has been answered by now.
    settleWhileHeld("get_clients_list", 1);
    EXPECT_EQ(lists(), 1u) << "neither page 2 nor page 1 again before page 1";

    service.release("get_clients_list");
    settle();
    ASSERT_EQ(hall->gameAry.size(), 10u) << "page 1 arrived late and is shown";
    EXPECT_EQ(hall->gameAry.front()->gamename, "游戏1");
    EXPECT_EQ(hall->page, 1);

    pullUp();
    settle("get_clients_list", 2);
    EXPECT_EQ(lastParams().at("page"), "2");
    EXPECT_EQ(hall->gameAry.size(), 13u);
}

TEST_F(HallTest, IconsShownOnceStayThroughAReloadAndAFailedOneIsAskedForAgain)
{
    PictureServer pictures;
    ASSERT_TRUE(pictures.ready());
    nlohmann::json list = games(3);
    list[0]["gameicon"] = pictures.icon("1");
    list[1]["gameicon"] = pictures.icon("2");
    list[2]["gameicon"] = pictures.broken("3");
    service.on("get_clients_list", Reply::ok(list.dump()));
    openHall();
    auto picturesIn = [] { return kit::ImageLoader::shared().loading() == 0 && kit::HttpClient::shared().inFlight() == 0; };
    ui.pumpUntil(picturesIn, 5, "the icons");
    ui.pump();

    // What each row's icon shows: "icon" for a loaded picture, else the
    // bundle image's name (the placeholder).
    auto icons = [&] {
        std::vector<std::string> out;
        for (long row = 0; row < 3; ++row) {
            auto cell = std::dynamic_pointer_cast<GameCell>(
                hall->gameTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(row, 0)));
            const auto image = cell ? cell->headImg->image() : nullptr;
            out.push_back(!image ? "none" : image->name().empty() ? "icon" : image->name());
        }
        return out;
    };
    const std::vector<std::string> expected = {"icon", "icon", "qv_place_head"};
    ASSERT_EQ(icons(), expected);

    // A pull-down brings the same list. The window draws after every turn
    // of the run loop: after none do the shown icons stand on their
    // placeholder.
    service.on("get_clients_list", Reply::ok(list.dump()).held());
    pullDown();
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "the pull-down");
    service.release("get_clients_list");
    std::vector<std::vector<std::string>> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(lists() == 2 && picturesIn()) && std::chrono::steady_clock::now() < deadline) {
        kit::RunLoop::main().runOnce(0.01);
        if (icons() != expected)
            seen.push_back(icons());
    }
    ASSERT_EQ(lists(), 2u);
    EXPECT_TRUE(seen.empty()) << "a turn ended with " << seen.front()[0] << ", " << seen.front()[1];

    // The list's own reload: the rows are made again, and before anything
    // else runs they show the pictures.
    hall->gameTableview->reloadData();
    EXPECT_EQ(icons(), expected);
    ui.pumpUntil(picturesIn, 5, "the icons");
    EXPECT_EQ(pictures.hits(pictures.icon("1")), 1);
    EXPECT_EQ(pictures.hits(pictures.icon("2")), 1);
    // The picture that could not be shown is not kept: each showing of its
    // row asks for it again.
    EXPECT_EQ(pictures.hits(pictures.broken("3")), 3);
}

TEST_F(HallTest, APullUpWithoutTheModesFirstPageAsksForThatPage)
{
    openHall();
    // Hot games: the first answer is lost, the second comes.
    service.on("get_clients_list", std::vector<Reply>{Reply::statusCode(500), Reply::ok(games(2, 40).dump())});
    ASSERT_TRUE(ui.tap("热门"));
    settle("get_clients_list", 2);
    EXPECT_EQ(names(hall->gameAry), "游戏1,游戏2,游戏3") << "the old rows stay after the failure";
    pullUp();
    settle("get_clients_list", 3);
    EXPECT_EQ(lastParams(), hallRequest({{"is_hot", "1"}, {"lastest", "0"}})) << "page 1 again, not page 2";
    EXPECT_EQ(names(hall->gameAry), "游戏40,游戏41");
    EXPECT_EQ(hall->page, 1);
}

TEST_F(HallTest, AModeWithoutGamesEmptiesTheListWithItsToast)
{
    openHall();
    ASSERT_EQ(hall->gameTableview->numberOfRowsInSection(0), 3);
    service.on("get_clients_list", Reply::ok("null"));
    ASSERT_TRUE(ui.tap("热门"));
    settle("get_clients_list", 2);
    EXPECT_EQ(ui.lastToast(), "未找到相关游戏");
    EXPECT_EQ(hall->gameTableview->numberOfRowsInSection(0), 0);

    // Data that is neither a list nor null: no rows of the old mode stay,
    // and a pull-up adds nothing.
    service.on("get_clients_list", Reply::ok(games(3).dump()));
    ASSERT_TRUE(ui.tap("最新"));
    settle("get_clients_list", 3);
    ASSERT_EQ(hall->gameTableview->numberOfRowsInSection(0), 3);
    service.on("get_clients_list", Reply::ok(R"({"list": 1})"));
    pullUp();
    settle("get_clients_list", 4);
    EXPECT_EQ(hall->gameTableview->numberOfRowsInSection(0), 3);
    EXPECT_EQ(hall->page, 1);
    ASSERT_TRUE(ui.tap("热门"));
    settle("get_clients_list", 5);
    EXPECT_EQ(hall->gameTableview->numberOfRowsInSection(0), 0);
    EXPECT_EQ(ui.toastsShown().size(), 1u) << "only the null page's toast";
}

TEST_F(HallTest, ALateAnswerOfAModeLeftBehindIsDropped)
{
    // Hot games answer late, after everything else.
    service.on("get_clients_list", [](const RecordedRequest& r) {
        if (r.param("is_hot") == "1")
            return Reply::ok(games(2, 50).dump()).held();
        return Reply::ok(games(4, 1).dump());
    });
    openHall();
    ASSERT_TRUE(ui.tap("热门"));
    ASSERT_TRUE(ui.tap("最新"));
    settleWhileHeld("get_clients_list", 3);
    service.release("get_clients_list");
    settle();
    EXPECT_EQ(names(hall->gameAry), "游戏1,游戏2,游戏3,游戏4") << "the hot games came last and were dropped";

    // A pull-up of the mode left behind adds nothing either.
    service.on("get_clients_list", [](const RecordedRequest& r) {
        if (r.param("page") == "2")
            return Reply::ok(games(2, 70).dump()).held();
        return Reply::ok(games(1, 90).dump());
    });
    pullUp();
    ASSERT_TRUE(ui.tap("热门"));
    settleWhileHeld("get_clients_list", 5);
    service.release("get_clients_list");
    settle();
    EXPECT_EQ(names(hall->gameAry), "游戏90");
}

TEST_F(HallTest, LetterPanelOpensOverTheMaskAndKeepsItsChoice)
{
    openHall();
    ASSERT_TRUE(ui.tap("字母"));
    ASSERT_NE(hall->wordView, nullptr);
    EXPECT_TRUE(sameRect(hall->wordView->frame(), {0, 155, screenW(), 130}));
    EXPECT_TRUE(ui.isVisible(*hall->mask));
    EXPECT_TRUE(sameRect(hall->mask->frame(), {0, 155, screenW(), screenH()}));
    EXPECT_EQ(hall->wordView->wordCollectionView->numberOfItemsInSection(0), 27);
    auto all = std::dynamic_pointer_cast<kit::Label>(ui.byText("全部", hall->wordView));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(sameColor(all->backgroundColor, 0x77A7FF)) << "全部 highlighted at first";

    // The chosen highlight does nothing when tapped again.
    ASSERT_TRUE(ui.tap("全部"));
    EXPECT_EQ(lists(), 1u);
    EXPECT_TRUE(ui.isVisible(*hall->wordView));

    // A letter: the panel closes and the list is asked for it.
    ASSERT_TRUE(ui.tap("G"));
    settle("get_clients_list", 2);
    EXPECT_FALSE(ui.isVisible(*hall->wordView));
    EXPECT_FALSE(ui.isVisible(*hall->mask));
    ASSERT_TRUE(ui.tap("字母"));
    auto g = std::dynamic_pointer_cast<kit::Label>(ui.byText("G", hall->wordView));
    EXPECT_TRUE(sameColor(g->backgroundColor, 0x77A7FF));
    EXPECT_TRUE(sameColor(g->textColor, 0xFFFFFF));
    EXPECT_TRUE(sameColor(std::dynamic_pointer_cast<kit::Label>(ui.byText("全部", hall->wordView))->textColor,
                          0x77A7FF));
    ASSERT_TRUE(ui.tap("G"));
    EXPECT_EQ(lists(), 2u) << "re-tapping the chosen letter sends nothing";

    // The mask closes the panel without a load; the title stays red.
    ASSERT_TRUE(ui.tap(hall->mask));
    EXPECT_FALSE(ui.isVisible(*hall->wordView));
    EXPECT_FALSE(ui.isVisible(*hall->mask));
    EXPECT_EQ(lists(), 2u);
    EXPECT_TRUE(sameColor(hall->zmBtn->currentTitleColor(), 0xFF5151));
}

TEST_F(HallTest, GenrePanelListsAllGenresOnceAndIsBuiltOnce)
{
    // The first answer comes late, after a second tap sent a second request.
    service.on("genre_list", Reply::ok(kGenres.dump()).held());
    openHall();
    ASSERT_TRUE(ui.tap("类型"));
    ASSERT_TRUE(ui.tap("类型"));
    service.release("genre_list");
    settle("genre_list", 2);
    ASSERT_NE(hall->genreView, nullptr);
    EXPECT_EQ(hall->genreAry.size(), 9u) << "全部类型 and the eight genres, once";
    EXPECT_EQ(ui.allByClassName("GenreView", nullptr, false).size(), 1u);
    EXPECT_TRUE(sameRect(hall->genreView->frame(), {0, 155, screenW(), 100})) << "three rows of four";
    EXPECT_TRUE(ui.isVisible(*hall->genreView));
    EXPECT_TRUE(ui.isVisible(*hall->mask));
    auto first = std::dynamic_pointer_cast<kit::Button>(ui.byText("全部类型"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(sameColor(first->backgroundColor, 0x77A7FF));
    EXPECT_TRUE(sameColor(first->currentTitleColor(), 0xFFFFFF));
    const double w = (screenW() - 50) / 4;
    EXPECT_TRUE(sameRect(ui.byText("射击")->frame(), {10 + 3 * (w + 10), 40, w, 20})) << "entry 7: row 1, column 3";

    // The highlight moves; tapping the highlighted genre sends again.
    ASSERT_TRUE(ui.tap("卡牌"));
    settle("get_clients_list", 2);
    EXPECT_FALSE(ui.isVisible(*hall->genreView));
    ASSERT_TRUE(ui.tap("类型"));
    EXPECT_EQ(service.count("genre_list"), 2u) << "the panel is shown again, not fetched again";
    EXPECT_TRUE(sameColor(first->backgroundColor, 0xFFFFFF));
    EXPECT_TRUE(sameColor(first->borderColor, 0x999999));
    ASSERT_TRUE(ui.tap("卡牌"));
    settle("get_clients_list", 3);
    EXPECT_EQ(lastParams().at("genre_id"), "3");

    // A letter leaves the genre panel's highlight where it was.
    ASSERT_TRUE(ui.tap("字母"));
    ASSERT_TRUE(ui.tap("B"));
    settle("get_clients_list", 4);
    EXPECT_EQ(lastParams().at("genre_id"), "");
    EXPECT_TRUE(sameColor(std::dynamic_pointer_cast<kit::Button>(hall->genreView->viewWithTag(103))->backgroundColor,
                          0x77A7FF))
        << "卡牌 still highlighted";

    // Eight entries make two rows.
    EXPECT_EQ(GenreView::heightFor(8), 70);
}

TEST_F(HallTest, FailedGenresShowNoPanelAndAreAskedForAgain)
{
    service.on("genre_list", std::vector<Reply>{Reply::statusCode(500), Reply::ok(kGenres.dump())});
    openHall();
    ASSERT_TRUE(ui.tap("类型"));
    settle("genre_list");
    EXPECT_EQ(hall->genreView, nullptr);
    EXPECT_FALSE(ui.isVisible(*hall->mask));
    EXPECT_TRUE(sameColor(hall->lxBtn->currentTitleColor(), 0xFF5151));
    ASSERT_TRUE(ui.tap("类型"));
    settle("genre_list", 2);
    ASSERT_NE(hall->genreView, nullptr);
    EXPECT_TRUE(ui.isVisible(*hall->genreView));
}

TEST_F(HallTest, GenresThatArriveAfterTheUserTurnedElsewhereDoNotOpen)
{
    service.on("genre_list", Reply::ok(kGenres.dump()).held());
    openHall();
    ASSERT_TRUE(ui.tap("类型"));
    ASSERT_TRUE(ui.tap("字母"));
    service.release("genre_list");
    settle("genre_list");
    ASSERT_NE(hall->genreView, nullptr);
    EXPECT_FALSE(ui.isVisible(*hall->genreView));
    EXPECT_TRUE(ui.isVisible(*hall->wordView)) << "the letter panel the user opened stays";
    ASSERT_TRUE(ui.tap("类型"));
    EXPECT_TRUE(ui.isVisible(*hall->genreView));
    EXPECT_FALSE(ui.isVisible(*hall->wordView));
}

TEST_F(HallTest, DiscountPanelMarksTheChosenOrder)
{
    openHall();
    ASSERT_TRUE(ui.tap("折扣"));
    ASSERT_NE(hall->discountView, nullptr);
    EXPECT_TRUE(sameRect(hall->discountView->frame(), {0, 155, screenW(), 80}));
    EXPECT_EQ(hall->pointImg1->image()->name(), "qv_myGame_choose");
    EXPECT_EQ(lists(), 1u) << "nothing loads until an order is chosen";
    ASSERT_TRUE(ui.tap("从高到低"));
    settle("get_clients_list", 2);
    EXPECT_FALSE(ui.isVisible(*hall->discountView));
    EXPECT_FALSE(ui.isVisible(*hall->mask));
    EXPECT_EQ(hall->pointImg1->image()->name(), "qv_myGame_choose");
    EXPECT_EQ(hall->pointImg2->image()->name(), "qv_myGame_choosed");
    EXPECT_TRUE(sameColor(hall->zkBtn->currentTitleColor(), 0xFF5151));

    // Another panel hides this one.
    ASSERT_TRUE(ui.tap("折扣"));
    ASSERT_TRUE(ui.tap("字母"));
    EXPECT_FALSE(ui.isVisible(*hall->discountView));
    EXPECT_TRUE(ui.isVisible(*hall->wordView));
}

TEST_F(HallTest, RowsOpenTheGameAndTheSearchBarOpensTheSearch)
{
    service.on("get_clients_list", Reply::ok(games(3, 301).dump()));
    openHall();
    auto cells = ui.allByClass<GameCell>(hall->gameTableview);
    ASSERT_EQ(cells.size(), 3u);

    // The row itself does nothing; its discount button and its icon open the game.
    ui.tap(ui.byText("游戏提供：星河平台", cells[1]));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen(), hall);
    ASSERT_TRUE(ui.tap(cells[1]->zkBtn));
    ui.advance(1);
    auto detail = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->cid(), "302");
    nav->pop(false);
    ui.advance(1);
    auto third = ui.byText("游戏303", hall->gameTableview)->superview()->superview();  // the row of the third game
    ASSERT_TRUE(ui.tap(std::dynamic_pointer_cast<GameCell>(third)->headImg));
    ui.advance(1);
    detail = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->cid(), "303");
    nav->pop(false);
    ui.advance(1);
    EXPECT_EQ(hall->gameAry.size(), 3u) << "coming back leaves the rows";

    ASSERT_TRUE(ui.tap("输入手游名称搜索"));
    ui.advance(1);
    auto search = std::dynamic_pointer_cast<SearchVC>(ui.topScreen());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->flag, "1");
    nav->pop(false);
    ui.advance(1);
    EXPECT_EQ(lists(), 1u);

    auto backButton = ui.findFirst([](const kit::View& v) {
        return v.className() == "Button" && v.frame() == kit::Rect(0, 20, 50, 44);
    });
    ASSERT_TRUE(ui.tap(backButton));
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// ---- drawn ------------------------------------------------------------------------------

TEST_F(HallTest, HallIsDrawnForBothKinds)
{
    service.on("get_clients_list", [](const RecordedRequest& r) {
        nlohmann::json list = games(8, 1, r.param("client_type"));
        list[1]["genre_name"] = "策略";
        list[2].erase("genre_name");
        return Reply::ok(list.dump());
    });
    openHall();
    shot("hall-mobile");
    // The filled orange kind button, the red "最新" title, the grey sort
    // bar, the red discount button of the first row.
    EXPECT_TRUE(sameColor(ui.pixel({25, 80}), 0xFFB23C));
    EXPECT_TRUE(sameColor(ui.pixel({screenW() - 25, 80}), 0xFFFFFF));
    EXPECT_TRUE(sameColor(ui.pixel({2, 130}), 0xF5F5F5));
    EXPECT_TRUE(sameColor(ui.pixel({screenW() - 60, 155 + 27}), 0xFF5151));

    openHall("1");
    ASSERT_TRUE(ui.tap("字母"));
    shot("hall-browser-letters");
    EXPECT_TRUE(sameColor(ui.pixel({screenW() - 25, 80}), 0xFFB23C));
    // "全部" highlighted in blue; the dimmed list under the panel.
    const double inset = (screenW() / 8 - 30) / 2;
    EXPECT_TRUE(sameColor(ui.pixel({inset + 3, 155 + inset + 3}), 0x77A7FF));
    const kit::Color dim = ui.pixel({5, 155 + 130 + 60});
    EXPECT_LT(dim.r, 0.7) << "the mask darkens the list";
}

TEST_F(HallTest, SmallDisplayKeepsTheSortBarEven)
{
    kit::Screen::main().setMode(kit::Size(640, 1136));
    ui.window()->setFrame(kit::Screen::main().bounds());
    openHall();
    ASSERT_TRUE(ui.tap("类型"));
    settle("genre_list");
    shot("hall-small-genres");
    const double g = (320 - 250) / 6.0;
    EXPECT_TRUE(sameRect(hall->rmBtn->frame(), {g * 5 + 200, 10, 50, 25}));
    EXPECT_TRUE(sameColor(ui.pixel({15, 155 + 20}), 0x77A7FF)) << "全部类型 highlighted";
}
