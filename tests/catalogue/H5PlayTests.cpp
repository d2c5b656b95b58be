// The browser-game player: its address with the channel id, "刷新" and the
// back item; with the web engine (under a display), the sandbox's game
// drawn in the player and answering taps.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sandbox/SandboxPictures.h"

#include "catalogue/H5PlayVC.h"
#include "kit/foundation/Paths.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/WebView.h"
#include "service/GameModel.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/BaseNavVC.h"
#include "support/ScreenDriver.h"
#include "support/WebPages.h"

namespace fs = std::filesystem;

namespace {

class H5PlayTest : public ScreenTest {
protected:
    std::shared_ptr<kit::ViewController> root;

    void SetUp() override
    {
        TempData::setuserdata(nullptr);
        bundle_ = kit::Paths::bundle();
    }
    void TearDown() override
    {
        TempData::setuserdata(nullptr);
        kit::Paths::setBundle(bundle_);
    }

    // A package whose marker file names channel `id` (in a bundle of its own).
    void packageChannel(const std::string& id)
    {
        const std::string bundle = ui.home() + "/Bundle";
        fs::create_directories(bundle + "/_CodeSignature");
        std::ofstream(bundle + "/_CodeSignature/cid_" + id) << "";
        kit::Paths::setBundle(bundle);
    }
    static void signIn(int tgid)
    {
        auto u = std::make_shared<UserModel>();
        u->username = "13800000000";
        u->token = "tok";
        u->tgid = tgid;
        TempData::setuserdata(u);
    }
    // The player as the game detail page opens it: root of a new BaseNavVC,
    // presented over the page.
    std::shared_ptr<H5PlayVC> open(const std::string& url, const std::string& name = "消消乐")
    {
        root = ui.show(std::make_shared<kit::ViewController>());
        auto game = std::make_shared<GameModel>();
        game->gamename = name;
        game->download_url = url;
        game->client_type = "3";
        auto player = std::make_shared<H5PlayVC>();
        player->setGameModel(game);
        root->present(std::make_shared<BaseNavVC>(player), true);
        ui.advance(1);
        return player;
    }
    static std::vector<std::string> loaded(const std::shared_ptr<H5PlayVC>& player)
    {
        std::vector<std::string> urls;
        for (const auto& l : player->web()->loads())
            urls.push_back(l.url);
        return urls;
    }

    std::string bundle_;
};

TEST_F(H5PlayTest, LoadsTheGamePageWithTheChannelIdInAFullSizeWebView)
{
    const struct {
        const char* what;
        std::string marker;  // "" = no marker file
        int tgid;            // -1 = nobody signed in
        std::string url, expected;
    } cases[] = {
        {"signed out, no marker", "", -1, "http://127.0.0.1/h5?gid=3",
         "http://127.0.0.1/h5?gid=3&tgid=7880001"},
        {"signed out, packaged channel", "4455", -1, "http://127.0.0.1/h5?gid=3",
         "http://127.0.0.1/h5?gid=3&tgid=4455"},
        {"own tgid beats the package", "4455", 7, "http://127.0.0.1/h5?gid=3", "http://127.0.0.1/h5?gid=3&tgid=7"},
        {"tgid 0 keeps the package", "4455", 0, "http://127.0.0.1/h5?gid=3",
         "http://127.0.0.1/h5?gid=3&tgid=4455"},
        {"no query part: nothing added but the suffix", "", -1, "http://127.0.0.1/play",
         "http://127.0.0.1/play&tgid=7880001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.marker.empty())
            packageChannel(c.marker);
        if (c.tgid >= 0)
            signIn(c.tgid);
        else
            TempData::setuserdata(nullptr);
        auto player = open(c.url);
        ASSERT_TRUE(player->web());
        EXPECT_EQ(loaded(player), std::vector<std::string>{c.expected});
        EXPECT_EQ(player->web()->frame(), player->view()->bounds());
        EXPECT_TRUE(player->web()->isDescendantOf(player->view().get()));
        root->dismiss(false);
        kit::Paths::setBundle(bundle_);
    }
}

TEST_F(H5PlayTest, TitleAndBarItemsAsTheBarShowsThem)
{
    auto player = open("http://127.0.0.1/h5?gid=3", "消消乐");
    EXPECT_EQ(player->title(), "消消乐");
    auto left = player->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(left && left->customView());
    EXPECT_EQ(left->customView()->frame().size, kit::Size(50, 44));
    auto right = std::dynamic_pointer_cast<kit::Button>(player->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->currentTitle(), "刷新");
    EXPECT_EQ(right->currentTitleColor().hex(), 0x666666u);
    EXPECT_EQ(right->titleLabel()->font.size, 13);
    EXPECT_EQ(right->frame().size, kit::Size(40, 30));
}

TEST_F(H5PlayTest, RefreshLoadsTheGameAgainWithTheChannelIdOfThatMoment)
{
    auto player = open("http://127.0.0.1/h5?gid=3");
    ASSERT_TRUE(ui.tap("刷新"));
    EXPECT_EQ(loaded(player), (std::vector<std::string>{"http://127.0.0.1/h5?gid=3&tgid=7880001",
                                                         "http://127.0.0.1/h5?gid=3&tgid=7880001"}));
    signIn(21);
    ASSERT_TRUE(ui.tap("刷新"));
    EXPECT_EQ(loaded(player).back(), "http://127.0.0.1/h5?gid=3&tgid=21");
    EXPECT_EQ(player->web()->url(), "http://127.0.0.1/h5?gid=3&tgid=21");
    EXPECT_EQ(ui.topViewController(), player);  // the player stays open
}

TEST_F(H5PlayTest, BackItemClosesThePlayerAndReleasesTheGame)
{
    auto player = open("http://127.0.0.1/h5?gid=3");
    std::weak_ptr<kit::WebView> web = player->web();
    std::weak_ptr<H5PlayVC> weak = player;
    auto item = player->navigationItem()->leftBarButtonItem()->customView();
    player.reset();
    ASSERT_TRUE(ui.tap(item));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(ui.topViewController(), root);
    // Shown sliding down until the dismissal's end, then let go.
    ui.advance(1);
    item.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(web.expired());
}

TEST_F(H5PlayTest, WithoutAnEngineThePlayerShowsAPlaceholderAndStillWorks)
{
    auto player = open("http://127.0.0.1/h5?gid=3");
    EXPECT_EQ(player->web()->page(), nullptr);
    EXPECT_EQ(ui.pixel(kit::Point(187, 400)).hex(), 0xf4f4f4u);
    ASSERT_TRUE(ui.tap("刷新"));
    EXPECT_EQ(player->web()->loads().size(), 2u);
}

// Writes the window to $VEXO_KEEP_SHOTS/<name>.png when that is set.
void keepShot(ScreenDriver& ui, const std::string& name)
{
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
        ui.shot(std::string(keep) + "/" + name + ".png");
}

TEST_F(H5PlayTest, PlaysTheSandboxGameAndATapReachesIt)
{
    WebPages pages;
    if (!pages.start())
        GTEST_SKIP() << pages.whyNot();
    SandboxPictures server({});
    ASSERT_TRUE(server.start());

    auto player = open(server.base() + "/play/301");
    auto web = player->web();
    ASSERT_TRUE(web->page());
    // The game's sky, drawn by the page's canvas below the bar.
    const kit::Point sky(40, 120);
    ASSERT_TRUE(ui.pumpUntil([&] { return web->title() == "点点乐 得分 0"; }, 20, "the game to load"));
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), ui.pixel(sky).hex() == 0x3b82f6; }, 20, "the blue sky"));
    keepShot(ui, "h5-game");

    ui.tapAt(kit::Point(187, 420));
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "点点乐 得分 1"; }, 10, "the tap to score"));
    EXPECT_TRUE(ui.pumpUntil([&] { return ui.render(), ui.pixel(sky).hex() == 0x22c55e; }, 10, "the green sky"));
    keepShot(ui, "h5-game-tapped");

    // "刷新" starts the game again, with the channel id.
    ASSERT_TRUE(ui.tap("刷新"));
    EXPECT_TRUE(ui.pumpUntil([&] { return web->title() == "点点乐 得分 0"; }, 20, "the game to start again"));
    EXPECT_EQ(web->url(), server.base() + "/play/301&tgid=7880001");
    EXPECT_EQ(ui.topViewController(), player);
}

}  // namespace
