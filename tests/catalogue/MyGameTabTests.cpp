// The my-games tab: the controller flag and the sign-in, the two sections
// (six icons, the add tile, the count of all games of the kind), the screens
// they open, making a game the leading one, answers that arrive twice or
// late, and the expired sign-in.
#include <chrono>
#include <memory>
#include <string>

#include "catalogue/AddGameVC.h"
#include "catalogue/MyAllGameVC.h"
#include "catalogue/MyGameFixture.h"
#include "catalogue/MyGameVC.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "shell/KBTabbar.h"
#include "service/ToolClass.h"
#include "support/PictureServer.h"

using namespace mygametests;

namespace {

const json kFlag = {{"flag", "1"}};

// The user's games: `mobile` mobile games from cid 1, `h5` H5 games from
// cid 100, and one game of another kind.
json myGames(int mobile, int h5)
{
    json list = games(mobile, 1, "2");
    for (const auto& g : games(h5, 100, "3"))
        list.push_back(g);
    list.push_back(game("900", "端游", "1"));
    return list;
}

}  // namespace

class MyGameTabTest : public MyGamesTest {
protected:
    std::shared_ptr<MyGameVC> tab;

    void SetUp() override
    {
        MyGamesTest::SetUp();
        service.on("get_user_clients", Reply::ok(myGames(9, 2).dump()));
    }

    // The shell on the my-games tab, once the user's games have come.
    std::shared_ptr<MyGameVC> openTab()
    {
        showShell();
        tab = rootOfTab<MyGameVC>(2);
        const std::size_t asked = service.count("get_user_clients");
        shell->setSelectedIndex(2);
        ui.advance(0.5);
        if (TempData::getuserdata())
            settle("get_user_clients", asked + 1);
        return tab;
    }

    // The section views on the scroll view.
    std::size_t sections() const
    {
        std::size_t n = 0;
        for (const auto& v : tab->mainScroll->subviews())
            if (v == tab->syView || v == tab->h5View || v->frame().height() == 220)
                ++n;
        return n;
    }
    // The add tile of a section.
    kit::ViewPtr addTile(const kit::ViewPtr& section)
    {
        return ui.findFirst([](const kit::View& v) {
            auto* b = dynamic_cast<const kit::Button*>(&v);
            return b && b->currentBackgroundImage() && b->currentBackgroundImage()->name() == "qv_myGame_add";
        }, section);
    }
};

TEST_F(MyGameTabTest, SignedOutAsksForSignInAndCancellingLeadsHome)
{
    showShell();
    ASSERT_TRUE(ui.tap(std::dynamic_pointer_cast<KBTabbar>(shell->tabBar())->centerBtn));
    ui.advance(1);
    auto login = presentedLogin();
    ASSERT_NE(login, nullptr) << "sign-in presented in its own BaseNavVC";
    EXPECT_EQ(login->flag(), "1");
    EXPECT_EQ(ui.selectedTab(), 2u);

    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(1);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null()) << "the flag is used up";
    EXPECT_EQ(service.count("get_user_clients"), 0u);
}

TEST_F(MyGameTabTest, FlagSendsHomeAlsoWhileSignedIn)
{
    signIn();
    showShell();
    TempData::setcontrollerdata(kFlag);
    shell->setSelectedIndex(2);
    ui.advance(1);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    ui.pump();
    EXPECT_EQ(service.count("get_user_clients"), 0u);
}

// Of two screens that consume the flag, only the first one shown acts on it.
TEST_F(MyGameTabTest, OnlyTheFirstConsumerActsOnTheFlag)
{
    showShell();
    TempData::setcontrollerdata(kFlag);
    shell->setSelectedIndex(3);  // messages, signed out: takes the flag
    ui.advance(1);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_EQ(ui.presentedViewController(), nullptr);

    shell->setSelectedIndex(2);  // no flag left: sign-in
    ui.advance(1);
    auto login = presentedLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->flag(), "1");
}

TEST_F(MyGameTabTest, NineMobileGamesShowSixTheAddTileAndTheCountOfAll)
{
    const double W = screenW();
    signIn();
    openTab();
    const auto r = service.lastRequest("get_user_clients");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->param("username"), kPhone);
    EXPECT_EQ(r->param("token"), "tok-1");
    EXPECT_FALSE(ui.navigationController()->isNavigationBarHidden());
    EXPECT_TRUE(ui.showsText("我的游戏"));
    EXPECT_TRUE(ui.showsText("添加游戏"));

    // Mobile: six icons, tagged in order, the leading one in its slot and
    // five in the grid; the add tile in the sixth cell; all nine counted.
    ASSERT_EQ(tab->syBtnAry.size(), 6u);
    ASSERT_EQ(tab->syGameAry.size(), 6u);
    EXPECT_EQ(tab->allSYAry.size(), 9u);
    EXPECT_TRUE(ui.byText("9个游戏", tab->syView));
    const double gap = (W - 230) / 4;
    auto cell = [&](int j) {
        return kit::Rect(110.5 + gap * (j % 3 + 1) + 40 * (j % 3), 30.5 + (110.0 / 3) * (j / 3 + 1) + 40 * (j / 3), 40,
                         40);
    };
    EXPECT_TRUE(sameRect(tab->syBtnAry[0]->frame(), kit::Rect(25, 55.5, 60, 60)));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tab->syBtnAry[i]->tag, i);
        EXPECT_EQ(tab->syGameAry[i]->cid, std::to_string(i + 1));
        if (i > 0) {
            EXPECT_TRUE(sameRect(tab->syBtnAry[i]->frame(), cell(i - 1))) << i;
        }
    }
    auto tile = addTile(tab->syView);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(sameRect(tile->frame(), cell(5)));
    EXPECT_EQ(tab->syNameLab->text(), "游戏1");
    EXPECT_EQ(tab->syPlatLab->text(), "星河平台");

    // H5: two games, the tile after them; the other kind is neither shown
    // nor counted.
    EXPECT_TRUE(sameRect(tab->h5View->frame(), kit::Rect(0, 230, W, 220)));
    ASSERT_EQ(tab->h5BtnAry.size(), 2u);
    EXPECT_TRUE(ui.byText("2个游戏", tab->h5View));
    EXPECT_TRUE(sameRect(addTile(tab->h5View)->frame(), cell(1)));
    EXPECT_FALSE(ui.showsText("端游"));

    // The screens the section opens, each with the tab bar hidden.
    struct Case {
        std::function<kit::ViewPtr()> control;
        std::string screen;
        std::string detail;  // cid of the page, or gameType of the list
    };
    const Case cases[] = {
        {[&] { return ui.byText("充值", tab->syView); }, "GameDetailVC", "1"},
        {[&] { return tab->syBtnAry[0]; }, "GameDetailVC", "1"},
        {[&] { return ui.byText("2个游戏", tab->h5View); }, "MyAllGameVC", "3"},
        {[&] { return ui.byText("9个游戏", tab->syView); }, "MyAllGameVC", "2"},
        {[&] { return addTile(tab->syView); }, "AddGameVC", ""},
        {[&] { return ui.byText("添加游戏"); }, "AddGameVC", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen + " " + c.detail);
        const std::size_t updates = service.count("user_clients_update");
        ASSERT_TRUE(ui.tap(c.control()));
        ui.advance(0.5);
        auto top = ui.topScreen();
        ASSERT_EQ(top->className(), c.screen);
        EXPECT_TRUE(top->hidesBottomBarWhenPushed);
        if (auto detail = std::dynamic_pointer_cast<GameDetailVC>(top)) {
            EXPECT_EQ(detail->cid(), c.detail);
        }
        if (auto all = std::dynamic_pointer_cast<MyAllGameVC>(top)) {
            EXPECT_EQ(all->gameType(), c.detail);
        }
        EXPECT_EQ(service.count("user_clients_update"), updates) << "opening asks nothing of the choice";
        settle();
        ui.navigationController()->pop(false);
        ui.advance(0.5);
        settle("get_user_clients");
    }
}

TEST_F(MyGameTabTest, NoGamesShowEmptySectionsWithTheAddTileInFront)
{
    for (const char* data : {"null", "[]", R"([{"cid":"9","client_type":"1","gamename":"端游"}])"}) {
        SCOPED_TRACE(data);
        signIn();
        service.on("get_user_clients", Reply::ok(data));
        openTab();
        for (const auto& section : {tab->syView, tab->h5View}) {
            ASSERT_NE(section, nullptr);
            EXPECT_TRUE(ui.byText("0个游戏", section));
            EXPECT_TRUE(sameRect(addTile(section)->frame(), kit::Rect(25, 55.5, 60, 60)));
        }
        EXPECT_TRUE(tab->syBtnAry.empty());
        EXPECT_EQ(tab->syNameLab->text(), "");
        EXPECT_EQ(tab->h5PlatLab->text(), "");
        ASSERT_TRUE(ui.tap(ui.byText("充值", tab->h5View)));
        ui.advance(0.5);
        EXPECT_EQ(ui.topScreen()->className(), "AddGameVC");
    }
}

TEST_F(MyGameTabTest, AnotherIconBecomesTheLeadingOneOnceTheServiceTookTheChoice)
{
    signIn();
    openTab();
    service.on("user_clients_update", Reply::ok());
    auto leading = tab->syBtnAry[0];
    auto tapped = tab->syBtnAry[2];
    const kit::Rect slot = leading->frame(), cell = tapped->frame();

    ASSERT_TRUE(ui.tap(tapped));
    settle("user_clients_update");
    EXPECT_EQ(service.lastRequest("user_clients_update")->param("cid"), "3");
    EXPECT_EQ(service.lastRequest("user_clients_update")->param("token"), "tok-1");
    // Swapped in the lists and on screen; the labels follow when the half
    // second of the move is over.
    EXPECT_EQ(tab->syBtnAry[0], tapped);
    EXPECT_EQ(tab->syBtnAry[2], leading);
    EXPECT_EQ(tapped->tag, 0);
    EXPECT_EQ(leading->tag, 2);
    EXPECT_EQ(tab->syGameAry[0]->cid, "3");
    EXPECT_EQ(tab->syGameAry[2]->cid, "1");
    EXPECT_TRUE(sameRect(tapped->frame(), slot));
    EXPECT_TRUE(sameRect(leading->frame(), cell));
    // On their way the two icons pass over the others, the chosen one on top.
    const auto& drawn = tab->syView->subviews();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[drawn.size() - 1], tapped);
    EXPECT_EQ(drawn[drawn.size() - 2], leading);
    EXPECT_EQ(tab->syNameLab->text(), "游戏1");
    ui.advance(0.49);
    EXPECT_EQ(tab->syNameLab->text(), "游戏1");
    ui.advance(0.02);
    EXPECT_EQ(tab->syNameLab->text(), "游戏3");
    EXPECT_EQ(tab->allSYAry[0]->cid, "1") << "the full list keeps the service's order";

    // "充值" and the leading icon now open the chosen game.
    ASSERT_TRUE(ui.tap(ui.byText("充值", tab->syView)));
    ui.advance(0.5);
    auto detail = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->cid(), "3");
}

TEST_F(MyGameTabTest, AChoiceTakenWhileTheTabReloadsStillLeads)
{
    signIn();
    openTab();
    // The tab comes into view again after the tap and asks for the games;
    // the service (scripted with the old order) takes the choice either
    // before or after it answers that list.
    for (const bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst ? "the list answered first" : "the choice answered first");
        service.on("user_clients_update", Reply::ok().held());
        service.on("get_user_clients", Reply::ok(myGames(9, 2).dump()).held());
        ASSERT_EQ(tab->syGameAry[0]->cid, "1");
        ASSERT_TRUE(ui.tap(tab->syBtnAry[2]));
        ui.pumpUntil([&] { return service.heldCount("user_clients_update") == 1; }, 5, "the choice");
        shell->setSelectedIndex(0);
        shell->setSelectedIndex(2);
        ui.advance(0.5);
        ui.pumpUntil([&] { return service.heldCount("get_user_clients") == 1; }, 5, "the reload");
        const std::size_t lists = service.count("get_user_clients");
        service.release(listFirst ? "get_user_clients" : "user_clients_update");
        settleWhileHeld(listFirst ? "get_user_clients" : "user_clients_update", listFirst ? lists : 1);
        service.release(listFirst ? "user_clients_update" : "get_user_clients");
        settle();
        ui.advance(0.6);
        EXPECT_EQ(tab->syGameAry[0]->cid, "3") << "the chosen game leads the section built meanwhile";
        EXPECT_EQ(tab->syNameLab->text(), "游戏3");
        EXPECT_EQ(ui.allByText("我的手游", tab->mainScroll).size(), 1u);

        // A list asked for after the choice speaks for itself.
        service.clear();
        service.on("get_user_clients", Reply::ok(myGames(9, 2).dump()));
        shell->setSelectedIndex(0);
        shell->setSelectedIndex(2);
        ui.advance(0.5);
        settle();
        EXPECT_EQ(tab->syGameAry[0]->cid, "1");
    }
}

TEST_F(MyGameTabTest, ARefusedChoiceShowsTheMessageAndMovesNothing)
{
    for (const auto& reply : {Reply::answer("fail", "操作失败"), noLogin("操作失败")}) {
        signIn();
        openTab();
        service.on("user_clients_update", reply);
        const auto before = tab->syBtnAry;
        const kit::Rect frame = before[4]->frame();
        ASSERT_TRUE(ui.tap(before[4]));
        settle("user_clients_update");
        ui.advance(0.6);
        EXPECT_EQ(ui.toastsShown().back(), "操作失败");
        EXPECT_EQ(tab->syBtnAry, before);
        EXPECT_TRUE(sameRect(before[4]->frame(), frame));
        EXPECT_EQ(tab->syNameLab->text(), "游戏1");
        EXPECT_EQ(service.count("login_by_auth"), 0u);
        EXPECT_EQ(ui.presentedViewController(), nullptr);
    }
}

TEST_F(MyGameTabTest, SectionsAreBuiltOnceFromTheLastRequestsAnswer)
{
    signIn();
    openTab();
    ASSERT_EQ(sections(), 2u);

    // Two appearances before either answer comes, the first answer the
    // slower: only the second request's games are shown, once.
    service.on("get_user_clients", {Reply::ok(myGames(3, 1).dump()).withDelay(0.4), Reply::ok(myGames(5, 0).dump())});
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(2);
    EXPECT_EQ(sections(), 0u) << "the screen is empty while the request is under way";
    ui.pumpUntil([&] { return service.count("get_user_clients") == 2; }, 5, "the first request");
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(2);
    ui.pumpUntil([&] { return service.count("get_user_clients") == 3 && kit::HttpClient::shared().inFlight() == 0; },
                 5, "both answers");
    ui.pump();
    EXPECT_EQ(sections(), 2u);
    EXPECT_EQ(tab->allSYAry.size(), 5u);
    EXPECT_TRUE(ui.byText("5个游戏", tab->syView));
    EXPECT_EQ(ui.allByText("我的手游", tab->mainScroll).size(), 1u);

    // An answer for a user who has signed out meanwhile builds nothing.
    service.on("get_user_clients", Reply::ok(myGames(2, 2).dump()).withDelay(0.2));
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(2);
    TempData::setuserdata(nullptr);
    settle("get_user_clients", 4);
    EXPECT_EQ(sections(), 0u);
}

TEST_F(MyGameTabTest, TheSectionsDoNotWaitForIconsAndAFailedOneLeavesItsButtonBare)
{
    // One icon from a port where nothing listens, one from no URL at all.
    json list = games(2, 1, "2");
    list[0]["gameicon"] = "http://127.0.0.1:9/none.png";
    list[1]["gameicon"] = "not a url";
    service.on("get_user_clients", Reply::ok(list.dump()));
    signIn();
    openTab();
    ASSERT_EQ(tab->syBtnAry.size(), 2u) << "built with the answer, before any icon";
    const kit::Rect frame = tab->syBtnAry[1]->frame();
    ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the icon loads");
    ui.pump();
    for (const auto& icon : tab->syBtnAry)
        EXPECT_EQ(icon->currentBackgroundImage(), nullptr);
    EXPECT_TRUE(sameRect(tab->syBtnAry[1]->frame(), frame));
    ASSERT_TRUE(ui.tap(tab->syBtnAry[0]));
    ui.advance(0.5);
    EXPECT_EQ(ui.topScreen()->className(), "GameDetailVC") << "a bare icon keeps its action";
}

TEST_F(MyGameTabTest, AnIconShownOnceIsOnItsButtonAgainWhenTheTabComesBack)
{
    PictureServer pictures;
    ASSERT_TRUE(pictures.ready());
    json list = games(2, 1, "2");
    list[0]["gameicon"] = pictures.icon("a");
    list[1]["gameicon"] = pictures.broken("b");
    service.on("get_user_clients", Reply::ok(list.dump()));
    signIn();
    openTab();
    auto picturesIn = [] { return kit::ImageLoader::shared().loading() == 0 && kit::HttpClient::shared().inFlight() == 0; };
    ui.pumpUntil(picturesIn, 5, "the icons");
    ui.pump();
    ASSERT_EQ(tab->syBtnAry.size(), 2u);
    ASSERT_NE(tab->syBtnAry[0]->currentBackgroundImage(), nullptr);
    EXPECT_EQ(tab->syBtnAry[1]->currentBackgroundImage(), nullptr);

    // Away and back: the games come again and the section is built anew.
    // The window draws after every turn of the run loop: after none is the
    // icon shown before missing from its new button.
    service.on("get_user_clients", Reply::ok(list.dump()).held());
    const auto before = tab->syBtnAry[0];
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(2);
    ui.pumpUntil([&] { return service.heldCount("get_user_clients") == 1; }, 5, "the games");
    service.release("get_user_clients");
    int bare = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(service.count("get_user_clients") == 2 && picturesIn()) && std::chrono::steady_clock::now() < deadline) {
        kit::RunLoop::main().runOnce(0.01);
        if (!tab->syBtnAry.empty() && tab->syBtnAry[0] != before && !tab->syBtnAry[0]->currentBackgroundImage())
            ++bare;
    }
    ui.pump();
    ASSERT_EQ(tab->syBtnAry.size(), 2u);
    EXPECT_NE(tab->syBtnAry[0], before) << "a new button";
    EXPECT_EQ(bare, 0) << "turns that ended with the new button bare";
    EXPECT_NE(tab->syBtnAry[0]->currentBackgroundImage(), nullptr);
    EXPECT_EQ(pictures.hits(pictures.icon("a")), 1);
    EXPECT_EQ(pictures.hits(pictures.broken("b")), 2) << "a picture that failed is asked for again";
}

TEST_F(MyGameTabTest, AnExpiredSignInIsRenewedOrLeadsToTheSignInWithTheFlag)
{
    struct Case {
        const char* what;
        Reply answer;
        bool reLogin;
        bool signIn;
        const char* toast;
    };
    const Case cases[] = {
        {"renewed", noLogin(), true, false, ""},
        {"not renewed", noLogin("请重新登录"), false, true, "请重新登录"},
        {"another refusal", Reply::answer("fail", "系统维护"), false, false, ""},
        {"ok without a list", Reply::ok(R"("no_login")"), false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signIn();
        service.clear();
        ToolClass::resetShown();
        service.on("get_user_clients", c.answer);
        if (c.reLogin)
            reLoginWorks();
        else
            reLoginFails();
        openTab();
        ui.advance(0.5);
        EXPECT_EQ(sections(), 0u) << "nothing is built";
        EXPECT_EQ(service.count("get_user_clients"), 1u) << "the request is not repeated";
        EXPECT_EQ(service.count("login_by_auth"), c.reLogin || c.signIn ? 1u : 0u);
        auto login = presentedLogin();
        EXPECT_EQ(login != nullptr, c.signIn);
        if (login) {
            EXPECT_EQ(login->flag(), "1") << "cancelling it leads home";
        }
        const auto shown = ui.toastsShown();
        EXPECT_EQ(shown.empty() ? "" : shown.back(), c.toast);
        ui.advance(2.5);
    }
}
