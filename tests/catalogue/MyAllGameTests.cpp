// All the user's games of one kind: which games each kind shows, the grid,
// no games, picking one (reported, then back), and the expired sign-in.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/GameCollectionCell.h"
#include "catalogue/MyAllGameVC.h"
#include "catalogue/MyGameFixture.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using namespace mygametests;

namespace {

// Two mobile games, an H5 game and a game of another kind.
json mixedGames()
{
    // Two mobile games with cids 1 and 2; with the two added here, type "2" should list only those
    // two, and type "3" the other two.
    json list = games(2, 1, "2");
    list.push_back(game("100", "页游100", "3"));
    list.push_back(game("900", "端游900", "1"));
    return list;
}

}  // namespace

// Each test starts signed in, with every get_user_clients answered with the mixed list unless a
// test scripts another answer.
class MyAllGameTest : public MyGamesTest {
protected:
    std::shared_ptr<MyAllGameVC> all;

    void SetUp() override
    {
        MyGamesTest::SetUp();
        signIn();
        service.on("get_user_clients", Reply::ok(mixedGames().dump()));
    }

    // The game type is set before the screen is shown, and settle waits for its get_user_clients
    // request, so the grid has data once this returns.
    std::shared_ptr<MyAllGameVC> openAll(const std::string& gameType)
    {
        all = std::make_shared<MyAllGameVC>();
        all->setGameType(gameType);
        open(all);
        settle("get_user_clients");
        return all;
    }
    std::vector<std::string> shownCids() const
    {
        std::vector<std::string> out;
        // A game without a cid shows as "?", so it fails the list comparison instead of being
        // skipped.
        for (const auto& g : all->gameAry)
            out.push_back(g->cid.value_or("?"));
        return out;
    }
    std::shared_ptr<GameCollectionCell> item(long index)
    {
        // Null when the grid has no such cell or it is not a GameCollectionCell; callers assert
        // before use.
        return std::dynamic_pointer_cast<GameCollectionCell>(
            all->gameCollectionView->cellForItemAtIndexPath(kit::IndexPath::forRow(index, 0)));
    }
};

TEST_F(MyAllGameTest, MobileGamesOrEveryOtherKindUnderOneTitle)
{
    const double W = screenW(), H = screenH();
    // Type "3" takes the H5 game and also the game of kind "1", while "2" takes only the mobile
    // ones; both screens carry the same title.
    const std::pair<std::string, std::vector<std::string>> kinds[] = {{"2", {"1", "2"}}, {"3", {"100", "900"}}};
    for (const auto& [type, cids] : kinds) {
        SCOPED_TRACE(type);
        openAll(type);
        EXPECT_EQ(shownCids(), cids);
        EXPECT_TRUE(ui.showsText("我的手游"));
        EXPECT_FALSE(ui.navigationController()->isNavigationBarHidden());
        EXPECT_TRUE(sameRect(all->gameCollectionView->frame(), kit::Rect(0, 10, W, H)));
        ASSERT_EQ(all->gameCollectionView->numberOfItemsInSection(0), 2);
        auto first = item(0), second = item(1);
        ASSERT_TRUE(first && second);
        // Cells are a quarter of the screen wide and square, and the icon is inset 10 on each
        // side; for W = 320 that gives an 80-point cell with a 60-point icon at x 10.
        EXPECT_TRUE(sameRect(first->frame(), kit::Rect(0, 0, W / 4, W / 4))) << "a quarter of the screen square";
        EXPECT_NEAR(second->frame().width(), W / 4, 0.01);
        EXPECT_TRUE(sameRect(first->headImg->frame(), kit::Rect(10, 0, W / 4 - 20, W / 4 - 20)));
        EXPECT_EQ(first->nameLab->text(), type == "2" ? "游戏1" : "页游100");
    }
    // One request for each of the two openAll calls.
    EXPECT_EQ(service.count("get_user_clients"), 2u) << "once per screen";
}

TEST_F(MyAllGameTest, NoGamesAtAllSayNothingFoundOtherKindsOnlyShowAnEmptyGrid)
{
    service.on("get_user_clients", Reply::ok("null"));
    openAll("2");
    EXPECT_EQ(ui.lastToast(), "未找到相关游戏");
    EXPECT_EQ(all->gameCollectionView->numberOfItemsInSection(0), 0);

    ToolClass::resetShown();
    // Only H5 games answer a mobile screen: the grid is empty, yet no toast is shown, unlike the
    // null answer above.
    service.on("get_user_clients", Reply::ok(games(2, 100, "3").dump()));
    openAll("2");
    EXPECT_TRUE(ui.toastsShown().empty());
    EXPECT_EQ(all->gameCollectionView->numberOfItemsInSection(0), 0);
}

TEST_F(MyAllGameTest, PickingAGameReportsTheChoiceThenGoesBack)
{
    openAll("2");
    // The delay keeps the first update in flight while the second tap lands.
    service.on("user_clients_update", Reply::ok().withDelay(0.2));
    ASSERT_TRUE(ui.tap(item(0)));  // the leading game is asked for as well
    ASSERT_TRUE(ui.tap(item(1)));  // ignored while the first pick is under way
    settle("user_clients_update");
    ui.advance(0.5);
    ASSERT_EQ(service.count("user_clients_update"), 1u);
    const auto r = *service.lastRequest("user_clients_update");
    EXPECT_EQ(r.param("cid"), "1");
    EXPECT_EQ(r.param("username"), kPhone);
    EXPECT_EQ(r.param("token"), "tok-1");
    EXPECT_EQ(ui.navigationStack().size(), 1u) << "back on the screen below";

    openAll("2");
    service.on("user_clients_update", Reply::answer("fail", "游戏已下架"));
    ASSERT_TRUE(ui.tap(item(1)));
    // The count is cumulative over the test: the refused pick is the second request.
    settle("user_clients_update", 2);
    EXPECT_EQ(ui.lastToast(), "游戏已下架");
    EXPECT_EQ(ui.topScreen(), all);
    // Refused: another pick is taken.
    ASSERT_TRUE(ui.tap(item(1)));
    // A third request proves that a new pick is accepted after a refusal.
    settle("user_clients_update", 3);
}

TEST_F(MyAllGameTest, AnExpiredSignInIsRenewedOrLeadsToTheSignIn)
{
    service.on("get_user_clients", noLogin("请重新登录"));
    reLoginFails();
    openAll("3");
    auto login = presentedLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->flag().empty());
    EXPECT_EQ(ui.lastToast(), "请重新登录");

    signIn();
    reLoginWorks();
    ToolClass::resetShown();
    openAll("3");
    EXPECT_EQ(presentedLogin(), nullptr);
    EXPECT_TRUE(ui.toastsShown().empty());
    // Both re-logins count here: the failed one earlier and the renewal now.
    EXPECT_EQ(service.count("login_by_auth"), 2u);
    EXPECT_EQ(service.count("get_user_clients"), 2u) << "not asked again after the renewal";
}
