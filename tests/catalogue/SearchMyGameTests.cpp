// The search for games to add: suggestions per user edit, the results of a
// suggestion or of the search key with their toggles, each answer of a
// search (the expired sign-in at once), a toggle tapped on a reused row, and
// an answer overtaken by a later request.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/MyGameFixture.h"
#include "catalogue/SearchCell1.h"
#include "catalogue/SearchMyGameCell.h"
#include "catalogue/SearchMyGameVC.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using namespace mygametests;

namespace {

// `n` offers of the game `name`, every other one the user's own.
json offersOf(const std::string& name, int n)
{
    // Starts from the fixture's `games(n, 1)` list and overwrites each entry's name and ownership
    // flag. With n = 3 the flags come out "0", "1", "0", so the first offer is never the user's
    // own. The toggle and add tests rely on that through `gameAry[0]->selected == "0"`.
    json list = games(n, 1);
    for (int i = 0; i < n; ++i) {
        list[i]["gamename"] = name;
        list[i]["selected"] = i % 2 ? "1" : "0";
    }
    return list;
}

}  // namespace

// Each test starts signed in, with stubs for both requests the screen makes. `search` keeps the
// screen last opened by `openSearch`, which `visibleList` inspects.
class SearchMyGameTest : public MyGamesTest {
protected:
    std::shared_ptr<SearchMyGameVC> search;

    void SetUp() override
    {
        MyGamesTest::SetUp();
        signIn();
        // Two names that hold the text; "无" matches nothing.
        service.on("gamelist", [](const RecordedRequest& r) {
            // The stub echoes the requested text, so "仙侠" answers "仙侠传" and "仙侠录". Tests find
            // suggestion rows by those texts, and "无" gets the empty "null" answer.
            if (r.param("gamename") == "无")
                return Reply::ok("null");
            json list = games(2, 1);
            list[0]["gamename"] = r.param("gamename") + "传";
            list[1]["gamename"] = r.param("gamename") + "录";
            return Reply::ok(list.dump());
        });
        // Every offer search answers three offers named after the requested text, with alternating
        // ownership from `offersOf`.
        service.on("get_clients_list", [](const RecordedRequest& r) { return Reply::ok(offersOf(r.param("gamename"), 3).dump()); });
    }

    std::shared_ptr<SearchMyGameVC> openSearch()
    {
        // A new screen is made on each call, so each case of `EachAnswerOfASearch` starts from a
        // fresh screen.
        search = std::make_shared<SearchMyGameVC>();
        open(search);
        return search;
    }
    std::vector<RecordedRequest> suggestionRequests() const { return service.requests("gamelist"); }
    std::string visibleList() const
    {
        // Reads both tables' hidden flags and names the combination. "both" would mean the
        // suggestion and result lists show at once, which no test expects.
        if (!search->serTableView->hidden)
            return search->gameTableview->hidden ? "suggestions" : "both";
        return search->gameTableview->hidden ? "none" : "results";
    }
};

TEST_F(SearchMyGameTest, EachEditAsksForTheNamesThatHoldTheText)
{
    const double W = screenW(), H = screenH();
    openSearch();
    EXPECT_TRUE(ui.navigationController()->isNavigationBarHidden());
    EXPECT_TRUE(sameRect(search->navView->frame(), kit::Rect(0, 0, W, 64)));
    EXPECT_TRUE(sameRect(search->serTableView->frame(), kit::Rect(0, 64, W, H - 64)));
    EXPECT_FALSE(search->searchText->isFirstResponder());
    // `count()` covers every recorded request, so zero shows that opening and laying out the
    // screen send neither suggestions nor offers.
    EXPECT_EQ(service.count(), 0u) << "nothing is asked before the user types";

    // Typing "仙侠" is one edit per character, so two gamelist requests go out, for "仙" and "仙侠". A
    // set compares them regardless of arrival order.
    ui.type(search->searchText, "仙侠");
    settle();
    const auto sent = suggestionRequests();
    ASSERT_EQ(sent.size(), 2u);
    std::set<std::string> words;
    for (const auto& r : sent) {
        words.insert(r.param("gamename"));
        EXPECT_EQ(r.param("client_type"), "");
        EXPECT_EQ(r.param("hot"), "0");
        EXPECT_EQ(r.param("lastest"), "0");
        EXPECT_EQ(r.param("genre_id"), "");
        EXPECT_EQ(r.param("word"), "");
        EXPECT_EQ(r.param("limit"), "0");
        EXPECT_EQ(r.param("unlimit"), "1");
        EXPECT_EQ(r.param("page"), "0");
    }
    EXPECT_EQ(words, (std::set<std::string>{"仙", "仙侠"}));
    for (const auto& r : sent)
        if (r.param("gamename") == "仙侠") {
            // The raw value holds three UTF-8 bytes per character, six escapes in all. A second
            // encoding would turn each "%" into "%25".
            EXPECT_EQ(r.rawParams.at("gamename"), "%E4%BB%99%E4%BE%A0") << "UTF-8, percent-encoded once";
        }
    EXPECT_EQ(visibleList(), "suggestions");
    EXPECT_TRUE(ui.showsText("仙侠传"));
    // The suggestion list's rows are `SearchCell1` cells.
    EXPECT_NE(std::dynamic_pointer_cast<SearchCell1>(search->serTableView->cellForRowAtIndexPath({0, 1})), nullptr);

    // Nothing found: the toast, and the names shown stay.
    ui.replaceText(search->searchText, "无");
    // "无" gets "null": the toast shows, but the names from the previous answer are not cleared.
    settle();
    EXPECT_EQ(ui.lastToast(), "未找到相关游戏");
    EXPECT_TRUE(ui.showsText("仙侠传"));

    // Deleting the whole text asks with an empty name.
    ui.clear(search->searchText);
    // Clearing the field counts as an edit, and it sends a request with an empty name rather than
    // none.
    settle();
    EXPECT_EQ(suggestionRequests().back().param("gamename"), "");
    EXPECT_TRUE(service.protocolErrors().empty());
}

TEST_F(SearchMyGameTest, ASuggestionOrTheSearchKeyListsTheOffersWithTheirToggles)
{
    openSearch();
    ui.type(search->searchText, "剑");
    settle();
    // "剑录" exists only because the stub appended "录" to the typed "剑". Tapping it runs the offer
    // search and resigns the field.
    ASSERT_TRUE(ui.tap("剑录"));
    settle();
    EXPECT_FALSE(search->searchText->isFirstResponder());
    const auto r = *service.lastRequest("get_clients_list");
    EXPECT_EQ(r.param("gamename"), "剑录");
    EXPECT_EQ(r.param("page"), "0");
    EXPECT_EQ(r.param("username"), kPhone);
    EXPECT_EQ(r.param("token"), "tok-1");
    // `has` separates a key sent empty from a key left out; each of these must be sent, and empty.
    for (const char* empty : {"gameid", "client_type", "is_hot", "genre_id", "word", "lastest"})
        EXPECT_TRUE(r.has(empty) && r.param(empty).empty()) << empty;
    EXPECT_EQ(visibleList(), "results");
    ASSERT_EQ(search->gameAry.size(), 3u);
    auto row = std::dynamic_pointer_cast<SearchMyGameCell>(search->gameTableview->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->reuseIdentifier(), "gameCell");
    // The chosen image follows from the `selected` "1" that `offersOf` gives this row's offer.
    EXPECT_EQ(row->chooseBtn->currentBackgroundImage()->name(), "qv_myGame_choosed");
    // The 20×20 toggle ends 10 points before the right edge: (screenW − 30) + 20.
    EXPECT_TRUE(sameRect(row->chooseBtn->frame(), kit::Rect(screenW() - 30, 25, 20, 20)));

    // A tap on a result row only puts the keyboard away.
    ASSERT_TRUE(ui.tap(search->searchText));
    const std::size_t before = service.count();
    ASSERT_TRUE(ui.tap(row->desLab));
    EXPECT_FALSE(search->searchText->isFirstResponder());
    EXPECT_EQ(service.count(), before);

    // Typing brings the names back; the search key searches the text.
    ui.type(search->searchText, "影");
    settle();
    EXPECT_EQ(visibleList(), "suggestions");
    EXPECT_TRUE(ui.pressReturn());
    settle();
    EXPECT_EQ(service.lastRequest("get_clients_list")->param("gamename"), "剑影");
    EXPECT_EQ(visibleList(), "results");

    // Cancel pops back to the one screen beneath.
    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.5);
    EXPECT_EQ(ui.navigationStack().size(), 1u);
}

TEST_F(SearchMyGameTest, EachAnswerOfASearch)
{
    // `signIn` marks the cases whose answer must present the login screen.
    struct Case {
        const char* what;
        Reply reply;
        const char* toast;
        bool signIn;
    };
    // The empty offer search toasts "未找到项目游戏", not the suggestions' "未找到相关游戏". The refused case
    // shows the service's own message.
    const Case cases[] = {
        {"none", Reply::ok("null"), "未找到项目游戏", false},
        {"refused", Reply::answer("fail", "搜索太频繁"), "搜索太频繁", false},
        {"expired", noLogin("请重新登录"), "请重新登录", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.on("get_clients_list", c.reply);
        openSearch();
        // The toast record is reset before typing, so `toastsShown()` is read against this case
        // alone.
        ToolClass::resetShown();
        ui.type(search->searchText, "剑");
        settle();
        EXPECT_TRUE(ui.pressReturn());
        settle();
        ui.advance(0.5);
        const auto shown = ui.toastsShown();
        // An empty record compares as "", so a case that must not toast needs no separate branch.
        EXPECT_EQ(shown.empty() ? "" : shown.back(), c.toast);
        // A failed or empty search leaves the suggestions showing, not an empty result list.
        EXPECT_EQ(visibleList(), "suggestions");
        auto login = presentedLogin();
        EXPECT_EQ(login != nullptr, c.signIn);
        if (login) {
            EXPECT_TRUE(login->flag().empty());
        }
        EXPECT_EQ(service.count("login_by_auth"), 0u) << "no silent re-login here";
        // Moves the clock on past this case's toast before the next case opens a new screen.
        ui.advance(2.5);
    }
}

TEST_F(SearchMyGameTest, AToggleTappedOnAReusedRowActsOnThatRowsGame)
{
    // Twenty offers make the list longer than the screen, so scrolling reuses row cells.
    service.on("get_clients_list", [](const RecordedRequest& r) { return Reply::ok(offersOf(r.param("gamename"), 20).dump()); });
    openSearch();
    ui.type(search->searchText, "剑");
    settle();
    EXPECT_TRUE(ui.pressReturn());
    settle();
    ASSERT_EQ(search->gameAry.size(), 20u);
    auto firstRow = std::dynamic_pointer_cast<SearchMyGameCell>(search->gameTableview->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(firstRow, nullptr);
    // Only the cell's address is kept, and the shared pointer is dropped. The cell is then
    // recognised by identity once it is reused further down.
    const SearchMyGameCell* reused = firstRow.get();
    firstRow.reset();

    // Down the list, the first row's cell shows another game.
    std::shared_ptr<SearchMyGameCell> row;
    // Scrolls 200 points at a time, up to ten times, until that same cell object shows a game
    // other than `gameAry[0]`.
    for (int i = 0; i < 10 && !row; ++i) {
        ui.scroll(search->gameTableview, 200);
        for (const auto& cell : ui.allByClass<SearchMyGameCell>(search->gameTableview))
            if (cell.get() == reused && cell->gameModel != search->gameAry[0])
                row = cell;
    }
    ASSERT_NE(row, nullptr) << "the cell was not reused";
    const auto game = row->gameModel;
    const bool mine = game->selected == "1";
    // The toggle must delete a game marked "1" and add any other. Only the expected call is
    // stubbed, with a refusal.
    service.on(mine ? "user_clients_del" : "user_clients_add", Reply::answer("fail", "已达上限"));
    ASSERT_TRUE(ui.tap(row->chooseBtn));
    settle(mine ? "user_clients_del" : "user_clients_add");
    // Matching `cid` proves the request acted on the game the reused cell now shows, not the one
    // it first showed.
    EXPECT_EQ(service.lastRequest(mine ? "user_clients_del" : "user_clients_add")->param("cid"), game->cid.value());
    EXPECT_EQ(ui.lastToast(), "已达上限");
    // The refusal leaves the flag as it was, and the first game's flag stays "0".
    EXPECT_EQ(game->selected, mine ? "1" : "0");
    EXPECT_EQ(search->gameAry[0]->selected, "0") << "the cell's first game is untouched";
}

TEST_F(SearchMyGameTest, AnAddTakenWhileASearchIsOnItsWayShowsInItsResults)
{
    openSearch();
    ui.type(search->searchText, "剑");
    settle();
    EXPECT_TRUE(ui.pressReturn());
    settle();
    ASSERT_EQ(search->gameAry.at(0)->selected, "0");

    // The same search again, slow; the first offer is added meanwhile.
    service.on("get_clients_list",
               [](const RecordedRequest& r) { return Reply::ok(offersOf(r.param("gamename"), 3).dump()).held(); });
    service.on("user_clients_add", Reply::ok());
    ASSERT_TRUE(ui.tap(search->searchText));
    EXPECT_TRUE(ui.pressReturn());
    // Waits until exactly one search answer is held back.
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "the second search");
    auto row = std::dynamic_pointer_cast<SearchMyGameCell>(search->gameTableview->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(ui.tap(row->chooseBtn));
    // Waits for the add's answer while the search stays held.
    settleWhileHeld("user_clients_add", 1);
    service.release("get_clients_list");
    settle();
    // The results (listed before the add) show the game added.
    EXPECT_EQ(search->gameAry.at(0)->selected, "1");
    row = std::dynamic_pointer_cast<SearchMyGameCell>(search->gameTableview->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->chooseBtn->currentBackgroundImage()->name(), "qv_myGame_choosed");
}

TEST_F(SearchMyGameTest, AnAnswerOvertakenByALaterRequestIsDropped)
{
    // The offers of the search key come after the names of a later edit.
    service.on("get_clients_list", [](const RecordedRequest& r) {
        // The 0.4 delay lets the later edit's suggestions arrive first.
        return Reply::ok(offersOf(r.param("gamename"), 3).dump()).withDelay(0.4);
    });
    openSearch();
    ui.type(search->searchText, "剑");
    settle();
    EXPECT_TRUE(ui.pressReturn());
    // Waits only until the search has been recorded, not until it is answered.
    ui.pumpUntil([&] { return service.count("get_clients_list") == 1; }, 5, "the search");
    ui.type(search->searchText, "影");
    settle();
    EXPECT_EQ(visibleList(), "suggestions");
    // The late offers are neither listed nor kept.
    EXPECT_TRUE(search->gameAry.empty());
}
