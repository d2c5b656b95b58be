// Adding games: the user's own games first, the catalogue tabs page by page,
// late answers of another tab, what coming back into view reloads, and the
// rows' add/remove toggle (its answers, a row given another game while its
// request is under way, taps while it is under way).
#include <memory>
#include <string>
#include <vector>

#include "catalogue/AddGameVC.h"
#include "catalogue/MyGameCell.h"
#include "catalogue/MyGameFixture.h"
#include "catalogue/SearchMyGameCell.h"
#include "catalogue/SearchMyGameVC.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using namespace mygametests;

namespace {

// The user's games: two mobile, one H5, one of another kind.
json usersGames()
{
    json list = games(2, 1, "2");
    list.push_back(game("100", "页游100", "3"));
    list.push_back(game("900", "端游900", "1"));
    return list;
}

// A catalogue page: three games of the kind, cids from 10 × page (+500 for
// H5), every other one the user's own.
json cataloguePage(const std::string& clientType, int page)
{
    // Each page holds three games whose cids start at ten times the page number, plus 500 on the
    // H5 tab ("3"). For example, page 2 of "3" gives cids 520, 521 and 522, which the last checks
    // of the paging test expect.
    json list = games(3, page * 10 + (clientType == "3" ? 500 : 0), clientType);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]["selected"] = i % 2 ? "1" : "0";
    return list;
}

std::string imageName(const kit::Button& button)
{
    // The name of the background image the button shows in its current state, which is how the
    // tests tell the toggle's two looks apart.
    auto image = button.currentBackgroundImage();
    // A button with no background image yields an empty name, so the comparison fails instead of
    // dereferencing null.
    return image ? image->name() : "";
}

}  // namespace

class AddGameTest : public MyGamesTest {
protected:
    std::shared_ptr<AddGameVC> add;

    void SetUp() override
    {
        MyGamesTest::SetUp();
        signIn();
        // Every request for the user's games gets the same four-game list, until a test installs
        // its own replies.
        service.on("get_user_clients", Reply::ok(usersGames().dump()));
        service.on("get_clients_list", [](const RecordedRequest& r) {
            // The page parameter arrives as text, and std::stoi turns it into a number for the
            // page-limit check and for cataloguePage.
            const int page = std::stoi(r.param("page"));
            // The catalogue has three pages of each kind. From page 4 the service answers "null",
            // which the screen reports with the toast 未找到项目游戏 and adds no rows.
            return page > 3 ? Reply::ok("null") : Reply::ok(cataloguePage(r.param("client_type"), page).dump());
        });
    }

    std::shared_ptr<AddGameVC> openAdd()
    {
        add = std::make_shared<AddGameVC>();
        // open() pushes the screen and settle() waits for the requests made on appearing, so
        // callers see the loaded first list.
        open(add);
        settle();
        return add;
    }
    std::vector<std::string> cids() const
    {
        std::vector<std::string> out;
        for (const auto& g : add->gameAry)
            out.push_back(g->cid.value_or("?"));
        return out;
    }
    std::shared_ptr<MyGameCell> row(long index)
    {
        // The result is null when the table gives back nothing for that row or a cell of another
        // class, so callers ASSERT_NE before use.
        return std::dynamic_pointer_cast<MyGameCell>(
            add->gameTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(index, 0)));
    }
    // A catalogue request's page and kind.
    std::pair<std::string, std::string> lastPage() const
    {
        const auto r = service.lastRequest("get_clients_list");
        // The pair is (client_type, page), kind first. An empty pair means no catalogue request
        // was made yet.
        return r ? std::make_pair(r->param("client_type"), r->param("page")) : std::make_pair(std::string(), std::string());
    }
    // Both pulls go 10 points past the footer's or header's height, so the drag passes the
    // threshold and starts a load.
    void pullUp() { ui.pullUp(add->gameTableview, kit::RefreshFooter::kHeight + 10); }
    void pullDown() { ui.pullDown(add->gameTableview, kit::RefreshHeader::kHeight + 10); }
};

TEST_F(AddGameTest, FirstTheUsersOwnGamesAllToggledOn)
{
    // The screen's width and height, used below for frames laid out from the right edge and the
    // bottom.
    const double W = screenW(), H = screenH();
    openAdd();
    // Opening asks for the user's games once and for no catalogue page, because the tab chosen
    // first is 我的游戏.
    ASSERT_EQ(service.count("get_user_clients"), 1u);
    EXPECT_EQ(service.lastRequest("get_user_clients")->param("token"), "tok-1");
    EXPECT_EQ(service.count("get_clients_list"), 0u);
    EXPECT_TRUE(ui.showsText("添加游戏"));
    EXPECT_FALSE(ui.navigationController()->isNavigationBarHidden());
    // The list starts 80 points from the left and 64 from the top, beside the tab column and under
    // the bar.
    EXPECT_TRUE(sameRect(add->gameTableview->frame(), kit::Rect(80, 64, W - 80, H - 64)));

    // The game of kind "1" (cid 900) is left out, while the mobile games and the H5 game stay, in
    // the order the service listed them.
    EXPECT_EQ(cids(), (std::vector<std::string>{"1", "2", "100"})) << "every kind but 1";
    for (long i = 0; i < 3; ++i) {
        auto r = row(i);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->reuseIdentifier(), "MyGameCell");
        EXPECT_EQ(r->gameModel->selected, "1");
        EXPECT_EQ(imageName(*r->chooseBtn), "qv_myGame_choosed");
        // The toggle is 20 points square and sits 105 points from the right edge, vertically
        // centred in the row.
        EXPECT_TRUE(sameRect(r->chooseBtn->frame(), kit::Rect(W - 105, 25, 20, 20)));
    }
    // The chosen tab red on white, the others grey on the column's grey.
    EXPECT_TRUE(sameColor(add->myBtn->currentTitleColor(), 0xff5151));
    EXPECT_TRUE(sameColor(add->myBtn->backgroundColor, 0xffffff));
    EXPECT_TRUE(sameColor(add->syBtn->currentTitleColor(), 0x666666));
    EXPECT_TRUE(sameColor(add->h5Btn->backgroundColor, 0xeeeeee));

    // A row: kind and size, or the H5 words without a size; the discount
    // as it comes, after the name.
    EXPECT_EQ(row(0)->typeLab->text(), "角色扮演 | 512M");
    // An H5 row shows 手机页游 in place of a size after the genre.
    EXPECT_EQ(row(2)->typeLab->text(), "角色扮演 | 手机页游");
    EXPECT_EQ(row(2)->discountLab->text(), "3.5");
    // The discount label starts at the name label's right edge, so it moves with the length of the
    // name.
    EXPECT_TRUE(sameRect(row(2)->discountLab->frame(), kit::Rect(row(2)->nameLab->frame().maxX(), 12, 35, 16)));
    EXPECT_EQ(row(2)->desLab->text(), "游戏提供：星河平台");
}

TEST_F(AddGameTest, EachCatalogueTabPagesOnItsOwn)
{
    openAdd();
    ASSERT_TRUE(ui.tap("手游"));
    settle();
    const auto r = *service.lastRequest("get_clients_list");
    EXPECT_EQ(r.param("client_type"), "2");
    EXPECT_EQ(r.param("page"), "1");
    EXPECT_EQ(r.param("username"), kPhone);
    EXPECT_EQ(r.param("token"), "tok-1");
    // These filters are sent as present but empty. has() and an empty param() together check that
    // they are not simply left out.
    for (const char* empty : {"gameid", "gamename", "is_hot", "genre_id", "word", "lastest"})
        EXPECT_TRUE(r.has(empty) && r.param(empty).empty()) << empty;
    EXPECT_EQ(cids(), (std::vector<std::string>{"10", "11", "12"}));
    // On a catalogue tab the toggle follows the service's "selected" field. Here cataloguePage
    // marks row 0 "0" and row 1 "1".
    EXPECT_EQ(imageName(*row(0)->chooseBtn), "qv_myGame_choose") << "as the service marks it";
    EXPECT_EQ(imageName(*row(1)->chooseBtn), "qv_myGame_choosed");

    pullUp();
    settle();
    pullUp();
    settle();
    // Two pull-ups after page 1 ask for pages 2 and 3 of kind "2".
    EXPECT_EQ(lastPage(), std::make_pair(std::string("2"), std::string("3")));
    // Three pages of three rows make nine, so each page is appended, not put in place of the last.
    EXPECT_EQ(add->gameAry.size(), 9u) << "pages appended";
    pullUp();
    settle();
    // The pull-up past page 3 gets "null": the toast shows and the nine rows stay.
    EXPECT_EQ(ui.lastToast(), "未找到项目游戏");
    EXPECT_EQ(add->gameAry.size(), 9u);

    ASSERT_TRUE(ui.tap("H5"));
    settle();
    EXPECT_EQ(lastPage(), std::make_pair(std::string("3"), std::string("1")));
    // A tab switch starts again from page 1 and puts the new tab's rows in place of the old ones.
    EXPECT_EQ(cids(), (std::vector<std::string>{"510", "511", "512"})) << "in place of the mobile games";
    pullUp();
    settle();
    pullDown();
    settle();
    // A pull-down after a pull-up reloads page 1, and the three rows of page 1 alone remain.
    EXPECT_EQ(lastPage(), std::make_pair(std::string("3"), std::string("1")));
    EXPECT_EQ(add->gameAry.size(), 3u);

    // On the user's own games a pull-up loads the same list again.
    ASSERT_TRUE(ui.tap("我的游戏"));
    settle();
    const std::size_t lists = service.count("get_clients_list");
    pullUp();
    settle();
    // That makes three user-games requests: one on opening, one on the tab tap and one on the
    // pull-up. The user's list has no further pages.
    EXPECT_EQ(service.count("get_user_clients"), 3u);
    // The pull-up on 我的游戏 asks for no catalogue page.
    EXPECT_EQ(service.count("get_clients_list"), lists);
    EXPECT_EQ(cids(), (std::vector<std::string>{"1", "2", "100"}));
}

TEST_F(AddGameTest, ACatalogueTabAsksForOnePageAtATimeItsFirstPageFirst)
{
    openAdd();
    // A slow first page: a pull-up meanwhile asks for nothing.
    service.on("get_clients_list", [](const RecordedRequest& r) {
        const Reply page = Reply::ok(cataloguePage(r.param("client_type"), std::stoi(r.param("page"))).dump());
        // Only page 1 is held until release(). Later pages are answered at once.
        return r.param("page") == "1" ? page.held() : page;
    });
    ASSERT_TRUE(ui.tap("手游"));
    // This waits until the held request has really reached the service, so the pull-up below
    // happens while it is still under way.
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "the first page's request");
    pullUp();
    ui.pump();
    // A pull-up while page 1 is still loading sends nothing.
    EXPECT_EQ(service.count("get_clients_list"), 1u) << "no page 2 before page 1";
    service.release("get_clients_list");
    settle();
    EXPECT_EQ(cids(), (std::vector<std::string>{"10", "11", "12"}));

    // Two pull-ups while page 2 is on its way ask for it once.
    service.on("get_clients_list", [](const RecordedRequest& r) {
        // From here every page is held, so the second pull-up below comes while page 2 is still
        // unanswered.
        return Reply::ok(cataloguePage(r.param("client_type"), std::stoi(r.param("page"))).dump()).held();
    });
    pullUp();
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "page 2's request");
    pullUp();
    ui.pump();
    // Two requests in all, page 1 and page 2 once, even though there were two pull-ups.
    EXPECT_EQ(service.count("get_clients_list"), 2u);
    service.release("get_clients_list");
    settle();
    EXPECT_EQ(lastPage(), std::make_pair(std::string("2"), std::string("2")));
    EXPECT_EQ(add->gameAry.size(), 6u);

    // A first page lost in the transport is asked for again by a pull-up.
    service.on("get_clients_list", std::vector<Reply>{Reply::statusCode(500), Reply::ok(cataloguePage("3", 1).dump())});
    ASSERT_TRUE(ui.tap("H5"));
    // This waits for the third catalogue request, the H5 page 1 that fails.
    settle("get_clients_list", 3);
    pullUp();
    settle("get_clients_list", 4);
    // After a failed first page, the pull-up asks for page 1 again instead of page 2.
    EXPECT_EQ(lastPage(), std::make_pair(std::string("3"), std::string("1")));
    EXPECT_EQ(cids(), (std::vector<std::string>{"510", "511", "512"}));

    // So is a later page: the pull-up after the lost page 2 asks for page 2.
    service.on("get_clients_list", std::vector<Reply>{Reply::statusCode(500), Reply::ok(cataloguePage("3", 2).dump())});
    pullUp();
    settle("get_clients_list", 5);
    EXPECT_EQ(lastPage(), std::make_pair(std::string("3"), std::string("2")));
    // The failed page 2 leaves the three rows of page 1 as they were.
    EXPECT_EQ(add->gameAry.size(), 3u) << "nothing added by the lost page";
    pullUp();
    settle("get_clients_list", 6);
    EXPECT_EQ(lastPage(), std::make_pair(std::string("3"), std::string("2"))) << "the lost page again";
    EXPECT_EQ(cids(), (std::vector<std::string>{"510", "511", "512", "520", "521", "522"}));
    // The page counter reads 2 only after page 2 has arrived. The failure did not move it ahead.
    EXPECT_EQ(add->page, 2);
}

TEST_F(AddGameTest, AToggleReachesTheRowOfItsGameWhicheverLoadMadeIt)
{
    openAdd();
    ASSERT_TRUE(ui.tap("手游"));
    settle();
    // The state of the first row before the toggle, as cataloguePage marks it.
    ASSERT_EQ(row(0)->gameModel->selected, "0");  // cid 10, as the service marks it
    ASSERT_EQ(row(2)->gameModel->selected, "0");  // cid 12
    auto heldPages = [&] {
        service.on("get_clients_list", [](const RecordedRequest& r) {
            return Reply::ok(cataloguePage(r.param("client_type"), std::stoi(r.param("page"))).dump()).held();
        });
    };

    // A reload under way when the row is toggled; its list (made before the
    // add) comes first, the add's "ok" after it.
    heldPages();
    // The add is held, so the reload's answer can be delivered before it.
    service.on("user_clients_add", Reply::ok().held());
    pullDown();
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "the reload");
    ASSERT_TRUE(ui.tap(row(0)->chooseBtn));
    ui.pumpUntil([&] { return service.heldCount("user_clients_add") == 1; }, 5, "the add");
    // The reload comes back while the add is still unanswered. Its rows are new ones built from
    // the service's list.
    service.release("get_clients_list");
    settleWhileHeld("get_clients_list", 2);
    EXPECT_EQ(row(0)->gameModel->selected, "0") << "the reload's rows, as the service listed them";
    service.release("user_clients_add");
    settle();
    // The add's ok reaches the row of cid 10 even though that row was built after the tap. The
    // toggle follows the game, not the row that was tapped.
    EXPECT_EQ(row(0)->gameModel->selected, "1") << "the add reaches the row the reload made";
    EXPECT_EQ(imageName(*row(0)->chooseBtn), "qv_myGame_choosed");

    // The add's "ok" first, the reload's list (asked for before it) after.
    heldPages();
    // This time the add is answered at once, while the reload asked for before it is still held.
    service.on("user_clients_add", Reply::ok());
    pullDown();
    ui.pumpUntil([&] { return service.heldCount("get_clients_list") == 1; }, 5, "the reload");
    ASSERT_TRUE(ui.tap(row(2)->chooseBtn));
    settleWhileHeld("user_clients_add", 2);
    EXPECT_EQ(imageName(*row(2)->chooseBtn), "qv_myGame_choosed");
    service.release("get_clients_list");
    settle();
    // The reload that comes after the ok still shows cid 12 as added, because its list was asked
    // for before the add.
    EXPECT_EQ(row(2)->gameModel->selected, "1") << "the list made before the add shows it";
    EXPECT_EQ(imageName(*row(2)->chooseBtn), "qv_myGame_choosed");

    // A list asked for after the add speaks for itself.
    service.on("get_clients_list", [](const RecordedRequest& r) {
        return Reply::ok(cataloguePage(r.param("client_type"), std::stoi(r.param("page"))).dump());
    });
    pullDown();
    settle();
    // A reload asked for after the add shows the service's own marking again, here "0", because
    // this fake service does not remember adds.
    EXPECT_EQ(row(2)->gameModel->selected, "0");
}

TEST_F(AddGameTest, ALateAnswerOfAnotherTabIsDropped)
{
    openAdd();
    service.on("get_clients_list", [](const RecordedRequest& r) {
        const Reply page = Reply::ok(cataloguePage(r.param("client_type"), std::stoi(r.param("page"))).dump());
        // Only the mobile tab's answers come 0.4 s late, so they arrive after the H5 tab has been
        // chosen.
        return r.param("client_type") == "2" ? page.withDelay(0.4) : page;
    });
    ASSERT_TRUE(ui.tap("手游"));
    ui.pumpUntil([&] { return service.count("get_clients_list") == 1; }, 5, "the mobile games' request");
    ASSERT_TRUE(ui.tap("H5"));
    // This waits until both catalogue answers are in and no HTTP request is left in flight.
    ui.pumpUntil([&] { return service.count("get_clients_list") == 2 && kit::HttpClient::shared().inFlight() == 0; },
                 5, "both answers");
    ui.pump();
    // The late mobile page is dropped, and the H5 rows stay.
    EXPECT_EQ(cids(), (std::vector<std::string>{"510", "511", "512"}));

    // A page of the user's games, asked for before the switch, adds nothing.
    service.on("get_user_clients", Reply::ok(usersGames().dump()).withDelay(0.4));
    ASSERT_TRUE(ui.tap("我的游戏"));
    ui.pumpUntil([&] { return service.count("get_user_clients") == 2; }, 5, "the user's games' request");
    ASSERT_TRUE(ui.tap("H5"));
    settle();
    EXPECT_EQ(cids(), (std::vector<std::string>{"510", "511", "512"}));
}

TEST_F(AddGameTest, ComingBackIntoViewReloadsTheSelectedTab)
{
    openAdd();
    auto searchAndBack = [&] {
        // The right bar item opens the search screen.
        ASSERT_TRUE(ui.tap(add->navigationItem()->rightBarButtonItem()->customView()));
        // Half a second lets the push transition finish before the top screen is checked.
        ui.advance(0.5);
        ASSERT_EQ(ui.topScreen()->className(), "SearchMyGameVC");
        // The search screen hides the navigation bar, and coming back shows it again.
        EXPECT_TRUE(ui.navigationController()->isNavigationBarHidden());
        ASSERT_TRUE(ui.tap("取消"));
        ui.advance(0.5);
        ASSERT_EQ(ui.topScreen(), add);
        EXPECT_FALSE(ui.navigationController()->isNavigationBarHidden());
        settle();
    };
    searchAndBack();
    // Coming back on 我的游戏 reloads the user's games once more and asks for no catalogue page.
    EXPECT_EQ(service.count("get_user_clients"), 2u);
    EXPECT_EQ(service.count("get_clients_list"), 0u);

    ASSERT_TRUE(ui.tap("手游"));
    settle();
    pullUp();
    settle();
    ASSERT_EQ(add->gameAry.size(), 6u);
    searchAndBack();
    EXPECT_EQ(service.count("get_user_clients"), 2u) << "not the user's games";
    // Coming back on 手游 after two pages reloads page 1 of kind "2" alone, so six rows become
    // three.
    EXPECT_EQ(lastPage(), std::make_pair(std::string("2"), std::string("1")));
    EXPECT_EQ(cids(), (std::vector<std::string>{"10", "11", "12"}));
    // The chosen tab stays red after coming back.
    EXPECT_TRUE(sameColor(add->syBtn->currentTitleColor(), 0xff5151));
}

TEST_F(AddGameTest, TheUsersGamesAnswers)
{
    struct Case {
        const char* what;
        Reply reply;
        std::size_t rows;
        const char* toast;
        bool signIn;
    };
    const Case cases[] = {
        {"none", Reply::ok("null"), 0, "未找到项目游戏", false},
        {"expired, not renewed", noLogin("请重新登录"), 3, "请重新登录", true},
        {"refused", Reply::answer("fail", "系统维护"), 3, "", false},
        {"no list", Reply::ok(R"({"x":1})"), 3, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs with a re-login that fails, so an expired token is not renewed.
        reLoginFails();
        // The first reply is for opening and the second, the case's own, is for the pull-down.
        service.on("get_user_clients", {Reply::ok(usersGames().dump()), c.reply});
        openAdd();
        ToolClass::resetShown();
        pullDown();
        settle();
        // Only the "none" answer empties the list. In the other cases the three rows from opening
        // stay.
        EXPECT_EQ(add->gameAry.size(), c.rows);
        const auto shown = ui.toastsShown();
        // The last toast shown, or "" when none was shown. A refusal and a list-less answer show
        // no toast.
        EXPECT_EQ(shown.empty() ? "" : shown.back(), c.toast);
        auto login = presentedLogin();
        // Only the expired case puts up the sign-in screen, and it does so with an empty flag.
        EXPECT_EQ(login != nullptr, c.signIn);
        if (login) {
            EXPECT_TRUE(login->flag().empty());
        }
        // Time is moved 2.5 s on before the next case.
        ui.advance(2.5);
    }
}

// ---- the toggle rows ---------------------------------------------------------------------

class ToggleRowTest : public MyGamesTest {
protected:
    std::shared_ptr<kit::ViewController> host;

    void SetUp() override
    {
        MyGamesTest::SetUp();
        signIn();
        // A plain screen to hold the rows, so their taps and frames are those of a row on screen.
        host = ui.show(std::make_shared<kit::ViewController>());
    }
    // A row of `game` on screen at `y`.
    template <class Row>
    std::shared_ptr<Row> showRow(const std::shared_ptr<GameModel>& game, double y = 100)
    {
        auto row = Row::initWithReuseIdentifier("row");
        row->setFrame(kit::Rect(0, y, screenW(), 80));
        row->setCellData(game);
        // The row has its frame, data and superview before the tap, so hit-testing finds its
        // toggle.
        host->view()->addSubview(row);
        return row;
    }
    static std::shared_ptr<GameModel> model(const std::string& cid, const std::string& selected)
    {
        auto g = GameModel::modelWithDict(game(cid, "游戏" + cid));
        g->selected = selected;
        return g;
    }
};

TEST_F(ToggleRowTest, RemovingThenAddingFlipsTheToggleAtEachOk)
{
    auto game = model("7", "1");
    auto row = showRow<MyGameCell>(game);
    ASSERT_TRUE(ui.tap(row->chooseBtn));
    settle("user_clients_del");
    const auto del = *service.lastRequest("user_clients_del");
    EXPECT_EQ(del.param("cid"), "7");
    EXPECT_EQ(del.param("username"), kPhone);
    EXPECT_EQ(del.param("token"), "tok-1");
    // The game turns "0" and the toggle's look changes only after the ok arrives.
    EXPECT_EQ(game->selected, "0");
    EXPECT_EQ(imageName(*row->chooseBtn), "qv_myGame_choose");

    ASSERT_TRUE(ui.tap(row->chooseBtn));
    settle("user_clients_add");
    EXPECT_EQ(service.lastRequest("user_clients_add")->param("cid"), "7");
    EXPECT_EQ(game->selected, "1");
    EXPECT_EQ(imageName(*row->chooseBtn), "qv_myGame_choosed");
    // Adding back sent no second removal.
    EXPECT_EQ(service.count("user_clients_del"), 1u);

    // The 20-point toggle takes a finger's tap beside it too.
    const kit::Rect toggle = row->chooseBtn->convertRectTo(row->chooseBtn->bounds(), nullptr);
    // A tap 8 points beyond the toggle's bottom-right corner still hits the toggle.
    EXPECT_EQ(ui.tapAt(kit::Point(toggle.maxX() + 8, toggle.maxY() + 8)), row->chooseBtn);
    settle("user_clients_del", 2);
    EXPECT_EQ(game->selected, "0");
}

TEST_F(ToggleRowTest, EachRowReportsARefusalItsOwnWay)
{
    struct Case {
        const char* what;
        Reply reply;
        bool reLogin;
        const char* rowToast;     // MyGameCell
        const char* searchToast;  // SearchMyGameCell
    };
    const Case cases[] = {
        {"refused", Reply::answer("fail", "已达上限"), false, "", "已达上限"},
        {"expired, renewed", noLogin("登录已过期"), true, "", "登录已过期"},
        {"expired, not renewed", noLogin("请重新登录"), false, "请重新登录", "请重新登录"},
    };
    // Every case runs once on each row class, and each run starts from a fresh sign-in, request
    // log and row.
    for (const bool search : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(search ? "search row: " : "add row: ") + c.what);
            signIn();
            service.clear();
            ToolClass::resetShown();
            service.on("user_clients_add", c.reply);
            if (c.reLogin)
                reLoginWorks();
            else
                reLoginFails();
            auto game = model("8", "0");
            // SearchMyGameCell is used through the MyGameCell pointer, so both row kinds share the
            // checks below.
            auto row = search ? std::static_pointer_cast<MyGameCell>(showRow<SearchMyGameCell>(game))
                              : showRow<MyGameCell>(game);
            ASSERT_TRUE(ui.tap(row->chooseBtn));
            settle("user_clients_add");
            ui.pump();
            const auto shown = ui.toastsShown();
            EXPECT_EQ(shown.empty() ? "" : shown.back(), search ? c.searchToast : c.rowToast);
            // Only the add-games row tries a silent re-login.
            const bool expired = std::string(c.what).rfind("expired", 0) == 0;
            // Exactly one silent re-login, and only for an expired token on the add-games row. The
            // search row never tries one.
            EXPECT_EQ(service.count("login_by_auth"), !search && expired ? 1u : 0u);
            EXPECT_EQ(ui.presentedViewController(), nullptr) << "neither row asks for a sign-in";
            // No case turns the game on, so the toggle stays in its off look.
            EXPECT_EQ(game->selected, "0");
            EXPECT_EQ(imageName(*row->chooseBtn), "qv_myGame_choose");
            // The old row comes off screen so the next case's tap reaches only the new row.
            row->removeFromSuperview();
            ui.advance(2.5);
        }
    }
}

TEST_F(ToggleRowTest, TheToggleActsOnTheGameItWasTappedForAndWaitsForItsAnswer)
{
    auto first = model("1", "1"), second = model("2", "0");
    // The removal's ok comes 0.3 s late, leaving time for taps and reuse while it is under way.
    service.on("user_clients_del", Reply::ok().withDelay(0.3));
    auto row = showRow<MyGameCell>(first);
    ASSERT_TRUE(ui.tap(row->chooseBtn));
    ui.pumpUntil([&] { return service.count("user_clients_del") == 1; }, 5, "the removal");
    // A second tap on the same game while its removal is under way sends nothing.
    ASSERT_TRUE(ui.tap(row->chooseBtn));  // the same game again: ignored
    // The under-way state is kept per game, so it holds across row reuse.
    EXPECT_TRUE(MyGameCell::isToggling(*first));

    // The row is reused for another game before the answer comes; another
    // row showing the first game ignores taps too.
    row->setCellData(second);
    auto other = showRow<SearchMyGameCell>(first, 200);
    // A search row that shows the first game also ignores the tap while that game's removal is
    // under way.
    ASSERT_TRUE(ui.tap(other->chooseBtn));
    settle("user_clients_del");
    ui.pump();
    EXPECT_EQ(service.count("user_clients_del"), 1u);
    EXPECT_EQ(service.count("user_clients_add"), 0u);
    // The late ok changes the game that was tapped, even though no row shows it any more.
    EXPECT_EQ(first->selected, "0") << "the tapped game changed";
    EXPECT_EQ(second->selected, "0");
    // The reused row keeps showing the second game as it is. The answer for the first game does
    // not touch it.
    EXPECT_EQ(imageName(*row->chooseBtn), "qv_myGame_choose") << "the row shows its new game as it is";
    EXPECT_FALSE(MyGameCell::isToggling(*first));

    // Now the row acts on its new game.
    ASSERT_TRUE(ui.tap(row->chooseBtn));
    settle("user_clients_add");
    // With nothing under way, a tap acts on the row's current game: an add for cid 2.
    EXPECT_EQ(service.lastRequest("user_clients_add")->param("cid"), "2");
    EXPECT_EQ(second->selected, "1");
    EXPECT_EQ(imageName(*row->chooseBtn), "qv_myGame_choosed");
}
