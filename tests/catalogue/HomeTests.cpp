// The home tab: its load chain, the page it builds once, the game sections
// and their tab strip, the carousels, the entries to other screens, the
// first-run guide and the new-version link.
#include <atomic>
#include <filesystem>
#include <fstream>

#include "HomeFixture.h"
#include "catalogue/GameVC.h"
#include "catalogue/SearchVC.h"
#include "kit/foundation/Paths.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/WebView.h"
#include "service/ToolClass.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"

using namespace hometests;

namespace {

// The row of game `index` in a section: the row button at y = 80 × index.
kit::ViewPtr rowOf(const kit::ViewPtr& section, std::size_t index)
{
    for (const auto& v : section->subviews())
        if (v->frame().y() == 80.0 * static_cast<double>(index) && v->frame().height() == 80)
            return v;
    return nullptr;
}

// The icon (an image view) and the discount button of a row.
kit::ViewPtr iconOf(const kit::ViewPtr& row)
{
    for (const auto& v : row->subviews())
        if (v->className() == "ImageView" && v->tag >= 1000)
            return v;
    return nullptr;
}

std::shared_ptr<kit::Button> discountOf(const kit::ViewPtr& row)
{
    for (const auto& v : row->subviews())
        if (auto b = std::dynamic_pointer_cast<kit::Button>(v); b && b->tag >= 1000)
            return b;
    return nullptr;
}

std::shared_ptr<kit::Label> labelIn(const kit::ViewPtr& root, const std::string& text)
{
    for (const auto& v : root->subviews())
        if (auto l = std::dynamic_pointer_cast<kit::Label>(v); l && l->text() == text)
            return l;
    return nullptr;
}

bool isRed(const kit::Color& c) { return c.r > 0.9 && c.g < 0.45 && c.b < 0.45; }

}  // namespace

// ---- the load chain ---------------------------------------------------------------

TEST_F(HomeTest, ChainAsksForTheListsThenThePicturesThenTheVersion)
{
    showHome();
    EXPECT_EQ(home->headView, nullptr) << "the page is built from the answers, not before";
    settle();

    struct Step {
        const char* api;
        const char* clientType;
        const char* hot;
        const char* lastest;
        const char* limit;
    };
    const Step steps[] = {
        {"gamelist", "2", "0", "1", "8"},
        {"gamelist", "2", "1", "0", "8"},
        {"gamelist", "3", "0", "0", "12"},
        {"ad_list", nullptr, nullptr, nullptr, nullptr},
        {"getAppVersion", nullptr, nullptr, nullptr, nullptr},
    };
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), std::size(steps));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = sent[i];
        EXPECT_EQ(r.api, steps[i].api);
        if (!steps[i].clientType)
            continue;
        EXPECT_EQ(r.param("client_type"), steps[i].clientType);
        EXPECT_EQ(r.param("hot"), steps[i].hot);
        EXPECT_EQ(r.param("lastest"), steps[i].lastest);
        EXPECT_EQ(r.param("limit"), steps[i].limit);
        EXPECT_EQ(r.param("page"), "1");
        for (const char* empty : {"gamename", "word", "genre_id"})
            EXPECT_TRUE(r.has(empty) && r.param(empty).empty()) << empty;
        EXPECT_FALSE(r.has("status"));
        EXPECT_FALSE(r.has("unlimit"));
    }
    EXPECT_TRUE(service.protocolErrors().empty());

    ASSERT_NE(home->headView, nullptr);
    EXPECT_EQ(home->newGameAry.size(), 8u);
    EXPECT_EQ(home->hotGameAry.size(), 3u);
    EXPECT_EQ(home->h5Ary.size(), 12u);
    EXPECT_EQ(home->imgAry1.size(), 3u);

    // Built, the page stays: a pull-down asks for nothing and closes at once.
    const auto parts = home->mainScroll->subviews().size();
    pullDown();
    ui.pump();
    EXPECT_EQ(service.count(), sent.size());
    EXPECT_EQ(home->mainScroll->subviews().size(), parts);
    EXPECT_FALSE(kit::RefreshHeader::of(*home->mainScroll)->isRefreshing());
}

TEST_F(HomeTest, RefusedPicturesToastLeaveThePageUnbuiltUntilAPullDown)
{
    service.on("ad_list", Reply::answer("fail", "活动配置维护中"));
    showHome();
    settle();
    EXPECT_EQ(ui.lastToast(), "活动配置维护中");
    EXPECT_EQ(service.count("getAppVersion"), 0u);
    EXPECT_EQ(home->headView, nullptr);
    EXPECT_TRUE(ui.showsText("输入手游名称搜索")) << "the header is there all the same";

    service.on("ad_list", Reply::ok(ads(3, 2, 2).dump()));
    pullDown();
    EXPECT_FALSE(kit::RefreshHeader::of(*home->mainScroll)->isRefreshing()) << "the header closes at once";
    settle();
    EXPECT_EQ(service.count("gamelist"), 6u);
    EXPECT_EQ(service.count("ad_list"), 2u);
    EXPECT_EQ(service.count("getAppVersion"), 1u);
    EXPECT_NE(home->headView, nullptr);
    EXPECT_TRUE(ui.showsText("新游1"));
}

TEST_F(HomeTest, OneChainAtATimeAndAStoppedChainLetsAPullDownStartAnother)
{
    // The first list answers late, and a pull-down comes meanwhile.
    auto asked = std::make_shared<std::atomic<int>>(0);
    service.on("gamelist", [this, asked](const RecordedRequest& r) {
        const int n = ++*asked;
        if (n == 1)
            return listReply(newest).held();
        if (r.param("client_type") == "3")
            return listReply(h5);
        return listReply(r.param("hot") == "1" ? hot : newest);
    });
    showHome();
    ui.pumpUntil([&] { return service.count("gamelist") == 1; }, 5, "the first list request");
    EXPECT_TRUE(home->chainRunning());
    pullDown();
    // The first answer is still due: once everything queued has run,
    // nothing else has gone out meanwhile.
    ui.pump();
    EXPECT_EQ(kit::HttpClient::shared().inFlight(), 1u);
    EXPECT_EQ(service.count(), 1u);
    service.release("gamelist");
    settle();
    EXPECT_EQ(service.count("gamelist"), 3u) << "the pull-down started no second chain";
    EXPECT_EQ(service.count("ad_list"), 1u);
    ASSERT_NE(home->headView, nullptr);
    std::size_t sections = 0;
    for (const auto& v : home->mainScroll->subviews())
        sections += v == home->newView || v == home->hotView || v == home->headView;
    EXPECT_EQ(sections, 3u);
    EXPECT_EQ(home->mainScroll->subviews().size(), 6u) << "header, top block, strip, two sections, block below";
}

TEST_F(HomeTest, AChainStoppedByTheNetworkEndsAndAPullDownStartsAnother)
{
    // No callback runs for a failed exchange: the chain must still count as ended.
    service.on("gamelist", std::vector<Reply>{Reply::statusCode(500), listReply(newest)});
    showHome();
    settle();
    EXPECT_EQ(ui.lastToast(), "获取网络数据失败，请检查您的网络");
    EXPECT_FALSE(home->chainRunning());
    EXPECT_EQ(home->headView, nullptr);
    EXPECT_EQ(service.count("ad_list"), 0u);

    pullDown();
    settle();
    EXPECT_EQ(service.count("gamelist"), 4u);
    EXPECT_NE(home->headView, nullptr);
}

TEST_F(HomeTest, ListAnswersFillTheirListWhateverTheirState)
{
    json mixed = json::array({1, "x", json::array(), games(1, "单款")[0]});
    struct Case {
        const char* what;
        Reply reply;
        std::size_t rows;
    };
    const Case cases[] = {
        {"state not ok, data a list", Reply::answer("fail", "x", games(2, "新游").dump()), 2},
        {"data null", Reply::ok("null"), 0},
        {"data a text", Reply::ok(R"("none")"), 0},
        {"more games than asked for", listReply(games(20, "新游")), 8},
        {"items that are no games", listReply(mixed), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.on("gamelist", [this, reply = c.reply](const RecordedRequest& r) {
            return r.param("lastest") == "1" ? reply : listReply(r.param("hot") == "1" ? hot : h5);
        });
        showBuiltHome();
        ASSERT_NE(home->newView, nullptr);
        EXPECT_EQ(home->newGameAry.size(), c.rows);
        EXPECT_TRUE(sameRect(home->newView->frame(),
                             kit::Rect(0, home->btnView->frame().maxY(), screenW(), 80.0 * c.rows + 40)));
        // The block below starts right under the section.
        EXPECT_EQ(home->downView->frame().y(), home->newView->frame().maxY());
        EXPECT_EQ(home->newView->subviews().size(), c.rows + 1) << "the rows and 更多游戏";
    }
}

// ---- sections -------------------------------------------------------------------

TEST_F(HomeTest, TabStripSwitchesBetweenNewestAndHotGames)
{
    showBuiltHome();
    const double W = screenW();
    auto check = [&](bool hotShown) {
        auto shown = hotShown ? home->hotView : home->newView;
        EXPECT_FALSE(shown->hidden);
        EXPECT_TRUE((hotShown ? home->newView : home->hotView)->hidden);
        EXPECT_EQ(home->downView->frame().y(), shown->frame().maxY());
        EXPECT_EQ(home->mainScroll->contentSize().height, shown->frame().height() + 230 + 630);
        EXPECT_EQ(home->zxsjBtn->currentTitleColor(), kit::Color::fromHex(hotShown ? 0x666666 : 0xff5151));
        EXPECT_EQ(home->rmtjBtn->currentTitleColor(), kit::Color::fromHex(hotShown ? 0xff5151 : 0x666666));
        EXPECT_EQ(home->zxsjImg->image()->name(), hotShown ? "qv_home_new" : "qv_home_new_color");
        EXPECT_EQ(home->rmtjImg->image()->name(), hotShown ? "qv_home_hot_color" : "qv_home_hot");
        EXPECT_TRUE(sameRect(home->redLine->frame(), kit::Rect(hotShown ? W / 3 : 0, 39, W / 3, 1)));
    };
    EXPECT_EQ(home->newView->frame().height(), 680);
    EXPECT_EQ(home->hotView->frame().height(), 280);
    check(false);
    EXPECT_EQ(home->mainScroll->contentSize().height, 680 + 230 + 630);

    ASSERT_TRUE(ui.tap("热门推荐"));
    ui.advance(0.25);
    check(true);
    EXPECT_EQ(home->mainScroll->contentSize().height, 680 + 230 + 630 - 400);
    ASSERT_TRUE(ui.tap("热门推荐"));  // again: nothing changes
    ui.advance(0.25);
    check(true);
    EXPECT_TRUE(ui.showsText("热游3"));
    EXPECT_FALSE(ui.showsText("新游1"));

    // "全部游戏" opens the hall and leaves the strip as it is.
    ASSERT_TRUE(ui.tap("全部游戏"));
    EXPECT_EQ(ui.topScreen()->className(), "GameVC");
    check(true);
    ui.navigationController()->pop(false);
    ui.pump();

    ASSERT_TRUE(ui.tap("最新上架"));
    ui.advance(0.25);
    check(false);
}

TEST_F(HomeTest, RowShowsTheGameAndTheFirstReleaseBadgeRightAfterItsName)
{
    newest = games(3, "新游");
    newest[0]["gamename"] = "超时空机甲大乱斗";  // long, first release
    newest[1]["is_first"] = 1;                 // a number: read as "1"
    newest[2].erase("is_first");
    showBuiltHome();
    const double W = screenW();

    auto first = rowOf(home->newView, 0);
    ASSERT_NE(first, nullptr);
    auto name = labelIn(first, "超时空机甲大乱斗");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font, kit::Font::bold(14));
    // Measured in the font it is drawn in: the whole name shows, and the
    // badge stands right after it.
    EXPECT_EQ(name->frame().width(), ToolClass::getSpaceLabelHeight(name->text(), kit::Font::bold(14), W - 140, 0).width);
    EXPECT_LE(name->sizeThatFits({0, 0}).width, name->frame().width() + 0.01);
    auto badge = labelIn(first, "首发");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(sameRect(badge->frame(), kit::Rect(name->frame().maxX(), 12, 30, 16)));
    EXPECT_EQ(badge->backgroundColor, kit::Color::fromHex(0xffb23c));
    EXPECT_NE(labelIn(first, "角色扮演 | 512M"), nullptr);
    EXPECT_NE(labelIn(first, "一句话介绍1"), nullptr);
    EXPECT_EQ(discountOf(first)->currentTitle(), "3.5折");
    EXPECT_TRUE(sameRect(discountOf(first)->frame(), kit::Rect(W - 65, 25, 60, 30)));

    EXPECT_NE(labelIn(rowOf(home->newView, 1), "首发"), nullptr);
    EXPECT_EQ(labelIn(rowOf(home->newView, 2), "首发"), nullptr);
}

TEST_F(HomeTest, IconsDiscountButtonsAndTilesOpenTheSearchForTheirGame)
{
    showBuiltHome();
    struct Case {
        const char* what;
        std::function<kit::ViewPtr()> view;
        const char* gamename;
    };
    const std::vector<Case> cases = {
        {"second newest icon", [&] { return iconOf(rowOf(home->newView, 1)); }, "新游2"},
        {"first newest discount", [&] { return discountOf(rowOf(home->newView, 0)); }, "新游1"},
        {"third hot icon", [&] { return iconOf(rowOf(home->hotView, 2)); }, "热游3"},
        {"first hot discount", [&] { return discountOf(rowOf(home->hotView, 0)); }, "热游1"},
        {"sixth H5 tile", [&] { return home->h5Scroll->subviews()[5]; }, "页游6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scrollToTop();
        ui.tap(std::string(c.what).find("hot") != std::string::npos ? "热门推荐" : "最新上架");
        if (std::string(c.what).find("H5") != std::string::npos) {
            bringIntoView(home->h5Scroll);
            ui.scrollHorizontally(home->h5Scroll, screenW());
        }
        ASSERT_TRUE(ui.tap(c.view()));
        ui.advance(0.5);
        auto search = std::dynamic_pointer_cast<SearchVC>(ui.topScreen());
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->gamename, c.gamename);
        EXPECT_EQ(search->flag, "");
        EXPECT_TRUE(search->hidesBottomBarWhenPushed);
        EXPECT_TRUE(shell->tabBar()->hidden);
        ui.navigationController()->pop(false);
        ui.advance(0.5);
    }

    // The name, the lines and the rest of a row do nothing.
    scrollToTop();
    ui.tap("最新上架");
    auto row = rowOf(home->newView, 0);
    ui.tap(labelIn(row, "新游1"));
    ui.tap(labelIn(row, "一句话介绍1"));
    ui.tapAt(row->convertPointTo(kit::Point(200, 75), nullptr));
    EXPECT_EQ(ui.navigationStack().size(), 1u);
}

// ---- entries ----------------------------------------------------------------------

TEST_F(HomeTest, EveryEntryPushesItsScreenWithTheTabBarHidden)
{
    signIn();
    showBuiltHome();
    struct Case {
        std::function<kit::ViewPtr()> trigger;
        const char* screen;
        const char* flag;  // GameVC's or SearchVC's, when it has one
    };
    auto text = [&](const char* t) { return [this, t] { return ui.byText(t); }; };
    auto more = [&](kit::ViewPtr HomeVC::*part) {
        return [this, part] { return ui.allByText("更多游戏", (*home).*part, false).at(0); };
    };
    const std::vector<Case> cases = {
        {text("明细"), "OrderVC", nullptr},
        {[&] { return ui.byText("输入手游名称搜索")->superview(); }, "SearchVC", "1"},
        {text("折扣说明"), "DiscountDescripeVC", nullptr},
        {text("排行榜"), "RankVC", nullptr},
        {text("开服表"), "KFBVC", nullptr},
        {text("联系客服"), "ServiceVC", nullptr},
        {text("游戏大厅"), "GameVC", ""},
        {text("邀请好友"), "InviteFriendVC", nullptr},
        {text("全部游戏"), "GameVC", ""},
        {more(&HomeVC::newView), "GameVC", ""},
        {more(&HomeVC::h5View), "GameVC", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        auto trigger = c.trigger();
        ASSERT_NE(trigger, nullptr);
        if (trigger->isDescendantOf(home->mainScroll.get()))
            bringIntoView(trigger);
        ASSERT_TRUE(ui.tap(trigger));
        auto top = ui.topScreen();
        ASSERT_EQ(ui.navigationStack().size(), 2u);
        EXPECT_EQ(top->className(), c.screen);
        EXPECT_TRUE(top->hidesBottomBarWhenPushed);
        if (auto hall = std::dynamic_pointer_cast<GameVC>(top)) {
            EXPECT_EQ(hall->flag, c.flag);
            EXPECT_EQ(hall->client_type, std::string(c.flag) == "1" ? "3" : "2") << "browser games only for flag 1";
        }
        if (auto search = std::dynamic_pointer_cast<SearchVC>(top)) {
            EXPECT_EQ(search->flag, c.flag);
            EXPECT_EQ(search->gamename, "");
        }
        ui.navigationController()->pop(false);
        settle();
        ui.advance(2.5);  // the opened screen's toasts have faded
        scrollToTop();
    }
    // The hot games' "更多游戏" once their section shows.
    ui.tap("热门推荐");
    auto hotMore = ui.allByText("更多游戏", home->hotView, false).at(0);
    bringIntoView(hotMore);
    ASSERT_TRUE(ui.tap(hotMore));
    auto hall = std::dynamic_pointer_cast<GameVC>(ui.topScreen());
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->flag, "") << "on the mobile games";
    EXPECT_EQ(hall->client_type, "2");
}

TEST_F(HomeTest, HeaderFollowsTheSignInStateAndLeadsToSignInAndThePersonalCentre)
{
    showBuiltHome();
    EXPECT_FALSE(home->loginBtn->hidden);
    EXPECT_TRUE(home->detailBtn->hidden);
    EXPECT_EQ(home->logoImg->currentBackgroundImage()->name(), "qv_head");

    ASSERT_TRUE(ui.tap("登录"));
    ui.advance(0.5);
    auto nav = std::dynamic_pointer_cast<BaseNavVC>(ui.presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto login = std::dynamic_pointer_cast<LoginVC>(nav->viewControllers().front());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->flag(), "");
    EXPECT_EQ(login->delegate(), nullptr);

    // Signed in meanwhile: the header shows it as soon as the tab is back.
    signIn();
    nav->dismiss(false);
    ui.pump();
    EXPECT_TRUE(home->loginBtn->hidden);
    EXPECT_FALSE(home->detailBtn->hidden);
    EXPECT_EQ(home->logoImg->currentBackgroundImage()->name(), "qv_head_color");

    ASSERT_TRUE(ui.tap(home->logoImg));
    EXPECT_EQ(ui.selectedTab(), 4u);
}

// ---- carousels ----------------------------------------------------------------------

TEST_F(HomeTest, CarouselsTurnEveryThreeSecondsAndTheSecondShowsOneList)
{
    // ad2 and ad3 differ in length: the second carousel counts and shows ad3.
    service.on("ad_list", Reply::ok(ads(3, 3, 2).dump()));
    showBuiltHome();
    auto top = home->banner1;
    auto second = home->banner2;
    ASSERT_EQ(top->numberOfItems(), 3u);
    ASSERT_EQ(second->numberOfItems(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto item = std::dynamic_pointer_cast<kit::ImageView>(second->itemView(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->imageURL(), "http://127.0.0.1:9/ad3-" + std::to_string(i + 1) + ".png");
        EXPECT_EQ(item->contentMode, kit::ContentMode::ScaleAspectFit);
        EXPECT_EQ(item->superview()->backgroundColor, kit::Color::fromHex(0xeeeeee));
    }
    auto topItem = std::dynamic_pointer_cast<kit::ImageView>(top->itemView(0));
    EXPECT_EQ(topItem->contentMode, kit::ContentMode::ScaleAspectFill);
    EXPECT_EQ(topItem->superview()->backgroundColor, kit::Color::white());
    EXPECT_TRUE(sameRect(top->frame(), kit::Rect(0, 0, screenW(), screenW() * 340 / 750)));
    EXPECT_TRUE(sameRect(second->frame(), kit::Rect(0, 0, screenW(), 140)));

    const std::size_t turns[][2] = {{0, 0}, {1, 1}, {2, 0}, {0, 1}};
    for (const auto& t : turns) {
        EXPECT_EQ(top->currentIndex(), t[0]);
        EXPECT_EQ(second->currentIndex(), t[1]);
        ui.advance(2.9);
        EXPECT_EQ(top->currentIndex(), t[0]) << "not before 3 s";
        ui.advance(0.1);
    }

    // Only the first picture of the top carousel leads anywhere.
    EXPECT_EQ(top->currentIndex(), 1u);
    ui.advance(0.35);  // the turn to it ends
    ASSERT_TRUE(ui.tap(top));
    EXPECT_EQ(ui.navigationStack().size(), 1u);
    while (top->currentIndex() != 0)
        ui.advance(3);
    ASSERT_TRUE(ui.tap(top));
    EXPECT_EQ(ui.topScreen()->className(), "DiscountDescripeVC");
    EXPECT_TRUE(shell->tabBar()->hidden);
    ui.navigationController()->pop(false);
    ui.pump();
    bringIntoView(second);
    ASSERT_TRUE(ui.tap(second));
    EXPECT_EQ(ui.navigationStack().size(), 1u);
}

// ---- first-run guide ----------------------------------------------------------------------

TEST_F(HomeTest, GuideCoversTheShellOncePerInstallation)
{
    kit::UserDefaults::standard().removeObjectForKey("isFirstOperation");
    showHome();
    const double W = screenW(), H = screenH();
    std::shared_ptr<kit::ImageView> pictures[] = {home->imgView1, home->imgView2, home->imgView3, home->imgView4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_NE(pictures[i], nullptr);
        EXPECT_EQ(pictures[i]->superview(), shell->view());
        EXPECT_EQ(pictures[i]->frame(), kit::Rect(0, 0, W, H));
        EXPECT_EQ(pictures[i]->image()->name(), "qv_home_yd" + std::to_string(i + 1) + ".jpg");
    }
    // The first lies on top, over the tab bar too; the others wait hidden
    // (the pictures let the page show through).
    EXPECT_EQ(shell->view()->subviews().back(), home->imgView1);
    EXPECT_FALSE(home->imgView1->hidden);
    EXPECT_TRUE(home->imgView2->hidden && home->imgView3->hidden && home->imgView4->hidden);
    // Stored on disk at once, before a single tap.
    std::ifstream in(kit::Paths::preferences() + "/defaults.json");
    EXPECT_EQ(json::parse(in).value("isFirstOperation", ""), "NO");
    // The page builds underneath meanwhile, and shows through the one
    // picture on view: the white header dimmed once, not four times.
    settle();
    EXPECT_NE(home->headView, nullptr);
    ui.keepShot("home-guide");
    EXPECT_TRUE(sameColor(ui.pixel({5, 5}), 0x474747));

    // A tap where the tab bar is takes the first picture away.
    EXPECT_EQ(ui.tapAt(kit::Point(W / 2, H - 20)), pictures[0]);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_EQ(pictures[0]->superview(), nullptr);
    EXPECT_EQ(home->imgView1, nullptr);
    EXPECT_FALSE(pictures[1]->hidden);
    for (int i = 1; i < 3; ++i) {
        auto picture = pictures[i];
        ASSERT_TRUE(ui.tap(picture));
        EXPECT_EQ(picture->superview(), nullptr);
        EXPECT_EQ(shell->view()->subviews().back(), pictures[i + 1]);
        EXPECT_FALSE(pictures[i + 1]->hidden);
        EXPECT_EQ(ui.navigationStack().size(), 1u);
    }
    ASSERT_TRUE(ui.tap(pictures[3]));
    EXPECT_EQ(pictures[3]->superview(), nullptr);
    EXPECT_EQ(ui.topScreen()->className(), "DiscountDescripeVC");
    EXPECT_TRUE(shell->tabBar()->hidden);

    // The next start of the app shows none.
    kit::UserDefaults::standard().reload();
    showHome();
    EXPECT_EQ(home->imgView1, nullptr);
    const auto searchBox = ui.byText("输入手游名称搜索")->superview();  // before the tap opens the search
    EXPECT_EQ(ui.tapAt(kit::Point(W / 2, 40)), searchBox);
}

// ---- version link ----------------------------------------------------------------------------

TEST_F(HomeTest, UpdateOpensOnlyAnInstallAddress)
{
    kit::Settings::set("app_version", "1.9");
    struct Case {
        const char* link;
        bool loads;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9/vexo.plist", true},
        {"itms-services://?action=download-manifest&url=https://x.example/m.plist", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        service.on("getAppVersion",
                   Reply::ok(json{{"vercode", "2.0"}, {"updateContent", "a|b"}, {"appdir", c.link}}.dump()));
        showBuiltHome();
        ASSERT_NE(home->updateView, nullptr);
        ToolClass::resetShown();
        ASSERT_TRUE(ui.tap("立即更新"));
        EXPECT_EQ(ui.allByClass<kit::WebView>(home->view(), false).size(), c.loads ? 1u : 0u);
        // A link it will not open is said so; the dialog stays either way.
        EXPECT_EQ(ui.toastsShown(), c.loads ? std::vector<std::string>{} : std::vector<std::string>{"更新链接无法打开"});
        EXPECT_NE(ui.byClassName("UpdateView"), nullptr);
    }
}

// ---- pixels ------------------------------------------------------------------------------------

TEST_F(HomeTest, DrawnPageInTheDefaultMode)
{
    showBuiltHome();
    ui.advance(0.5);
    ui.keepShot("home");
    const double W = screenW();
    // The red line under "最新上架", and the badge of the first newest game.
    const kit::Rect line = home->redLine->convertRectTo(home->redLine->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel(line.center()), 0xff5151));
    EXPECT_FALSE(isRed(ui.pixel({line.maxX() + 2, line.center().y})));
    auto badge = labelIn(rowOf(home->newView, 0), "首发");
    const kit::Rect b = badge->convertRectTo(badge->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel({b.minX() + 2, b.minY() + 2}), 0xffb23c));
    EXPECT_EQ(W, 375);

    // Further down: the second carousel's grey around its picture, the H5
    // strip and the slogan.
    bringIntoView(home->desView);
    ui.keepShot("home-lower");
    const kit::Rect banner = home->banner2->convertRectTo(home->banner2->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel({banner.minX() + 4, banner.center().y}), 0xeeeeee));
    EXPECT_TRUE(ui.showsText("手游充值自动打折专家"));
    EXPECT_TRUE(ui.showsText("页游1"));
}

TEST_F(HomeTest, DrawnPageInTheSmallMode)
{
    kit::Screen::main().setMode(kit::Size(640, 960));
    ui.window()->setFrame(kit::Screen::main().bounds());
    showBuiltHome();
    ui.advance(0.5);
    ui.keepShot("home-small");
    const double W = screenW();
    ASSERT_EQ(W, 320);
    // Smaller wide-button icons and a lower second carousel on a narrow screen.
    kit::ViewPtr hallIcon;
    for (const auto& v : ui.byText("游戏大厅")->superview()->subviews())
        if (auto image = std::dynamic_pointer_cast<kit::ImageView>(v); image && image->image() &&
                                                                        image->image()->name() == "qv_home_friend")
            hallIcon = image;
    ASSERT_NE(hallIcon, nullptr);
    EXPECT_EQ(hallIcon->frame(), kit::Rect((159.5 - 110 - 35) / 2, 12.5, 35, 35));
    EXPECT_EQ(home->banner2->frame().height(), 130);
    // The red line ends at a third of the narrow width.
    const kit::Rect line = home->redLine->convertRectTo(home->redLine->bounds(), nullptr);
    EXPECT_TRUE(sameRect(line, kit::Rect(0, line.y(), W / 3, 1)));
    EXPECT_TRUE(isRed(ui.pixel({W / 3 - 2, line.center().y})));
    EXPECT_FALSE(isRed(ui.pixel({W / 3 + 2, line.center().y})));
    EXPECT_EQ(ui.lastRender().width(), 640);
}
