// The road a user takes first, on the real screens against the sandbox:
// the app starts, the guides are passed, the home page fills, a game opens
// the search, an offer opens its page, and an order is paid with gold.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "catalogue/HomeVC.h"
#include "catalogue/SearchCell.h"
#include "catalogue/SearchVC.h"
#include "kit/foundation/Settings.h"
#include "kit/net/HttpClient.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "recharge/GameDetailVC.h"
#include "recharge/PayView.h"
#include "sandbox/Sandbox.h"
#include "service/DBHelper.h"
#include "service/GameModel.h"
#include "service/TempData.h"
#include "service/UserModel.h"
#include "shell/AppDelegate.h"
#include "shell/FirstVC.h"
#include "shell/KBTabbarController.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using nlohmann::json;

namespace {

const char* const kHomeSampleUser = "13800138000";

// Every api answered by the sandbox's logic over the sample data.
class HomeJourneyTest : public ScreenTest {
protected:
    Sandbox sandbox;
    TestService service;  // after the sandbox: its threads stop first

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sandbox.loadFile(VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json", error)) << error;
        sandbox.setImageBase("http://127.0.0.1:9");  // no pictures: the placeholders show
        for (const std::string& api : Sandbox::apis())
            service.on(api, [this](const RecordedRequest& r) { return Reply::json(sandbox.answer(r.api, r.params)); });
        kit::Settings::set("service_url", service.url());
    }
    void TearDown() override
    {
        kit::HttpClient::shared().cancelAll();
        TempData::setuserdata(nullptr);
        TempData::setcontrollerdata(nullptr);
    }

    // Waits until no exchange is under way, then runs what is due.
    void settle()
    {
        ui.pumpUntil([] { return kit::HttpClient::shared().inFlight() == 0; }, 5, "the exchanges to end");
        ui.pump();
    }

    // The sample user's gold as the sandbox keeps it.
    std::string sandboxGold()
    {
        const auto user = TempData::getuserdata();
        const json info = json::parse(sandbox.answer(
            "get_user_info", {{"username", kHomeSampleUser}, {"token", user ? user->token.value_or("") : ""}}));
        return info["data"].value("gold", "?");
    }
};

}  // namespace

TEST_F(HomeJourneyTest, FromTheFirstStartToAGameRechargedWithGold)
{
    // The sample user signed in on an earlier run: the start signs in again.
    {
        UserModel stored;
        stored.username = kHomeSampleUser;
        stored.auth = "sandbox-auth-13800138000";
        stored.token = "expired";
        stored.autologin = 1;
        DBHelper db;
        db.inittables();
        db.loginWithUsername(kHomeSampleUser, stored);
    }
    auto app = std::make_shared<AppDelegate>();
    kit::Application::shared().setDelegate(app);
    ASSERT_TRUE(kit::Application::shared().launch());
    ui.adoptWindow(app->window);
    ASSERT_NE(TempData::getuserdata(), nullptr) << "signed in again at start";
    const std::string goldBefore = sandboxGold();
    EXPECT_EQ(goldBefore, "120");

    // The first-run pages, swiped through to the start control.
    auto first = std::dynamic_pointer_cast<FirstVC>(app->window->rootViewController());
    ASSERT_NE(first, nullptr);
    const double W = kit::Screen::main().bounds().width();
    for (int page = 0; page < 3; ++page)
        ui.scrollHorizontally(first->scrollView, W);
    ASSERT_TRUE(ui.tap(first->startBtn));
    ui.advance(0.5);
    auto shell = std::dynamic_pointer_cast<KBTabbarController>(ui.presentedViewController());
    ASSERT_NE(shell, nullptr);
    auto homeNav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[0]);
    auto home = std::dynamic_pointer_cast<HomeVC>(homeNav->viewControllers().front());
    ASSERT_NE(home, nullptr);

    // The home page's guide: four pictures, the last opening the discount page.
    const std::shared_ptr<kit::ImageView> guide[] = {home->imgView1, home->imgView2, home->imgView3, home->imgView4};
    for (const auto& picture : guide)
        ASSERT_TRUE(ui.tap(picture));
    ui.advance(0.5);
    ASSERT_EQ(ui.topScreen()->className(), "DiscountDescripeVC");
    ASSERT_TRUE(ui.tap(ui.topScreen()->navigationItem()->leftBarButtonItem()->customView()));
    ui.advance(0.5);
    ASSERT_EQ(ui.topScreen(), home);

    // The page fills from the sandbox.
    ui.pumpUntil([&] { return home->headView != nullptr && kit::HttpClient::shared().inFlight() == 0; }, 5,
                 "the home page");
    ui.pump();
    EXPECT_EQ(home->newGameAry.size(), 8u);
    EXPECT_EQ(home->h5Ary.size(), 12u);
    EXPECT_EQ(home->banner1->numberOfItems(), 3u);
    EXPECT_TRUE(ui.showsText("明细")) << "signed in";

    // A newest game's icon opens the search for its name.
    std::size_t index = home->newGameAry.size();
    for (std::size_t i = 0; i < home->newGameAry.size(); ++i)
        if (home->newGameAry[i]->gamename == "御剑问仙")
            index = i;
    ASSERT_LT(index, home->newGameAry.size()) << "among the newest games";
    auto icon = home->newView->viewWithTag(1000 + static_cast<long>(index));
    ASSERT_NE(icon, nullptr);
    // Scrolled up to it, as a user would.
    for (int i = 0; i < 20; ++i) {
        const kit::Rect r = icon->convertRectTo(icon->bounds(), nullptr);
        if (r.minY() >= 64 && r.maxY() <= ui.window()->bounds().height() - 49)
            break;
        ui.scroll(home->mainScroll, 200);
    }
    ASSERT_TRUE(ui.tap(icon));
    ui.advance(0.5);
    settle();
    auto search = std::dynamic_pointer_cast<SearchVC>(ui.topScreen());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchText->text(), "御剑问仙");
    ASSERT_EQ(search->gameAry.size(), 3u) << "one offer per platform";

    // The offer of 星河平台 opens its page.
    std::shared_ptr<SearchCell> offer;
    for (const auto& cell : ui.allByClass<SearchCell>(search->gameTableview))
        if (cell->gameModel && cell->gameModel->cid == "104")
            offer = cell;
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->desLab->text(), "游戏提供：星河平台");
    ASSERT_TRUE(ui.tap(offer));
    ui.advance(0.5);
    auto page = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cid(), "104");
    ui.pumpUntil([&] { return page->btnView != nullptr && kit::HttpClient::shared().inFlight() == 0; }, 5,
                 "the game page");
    ui.pump();

    // The account typed key by key, then the quantity (the tap on the second
    // field ends the first), the order checked, paid with gold.
    ui.type(page->accText, "journeyhero");
    ui.type(page->moneyText, "100");
    ui.dismissKeyboard();
    settle();
    EXPECT_EQ(page->accText->text(), "journeyhero");
    ASSERT_TRUE(ui.tap("确认订单"));
    settle();
    ASSERT_NE(page->payView, nullptr);
    ui.pumpUntil([&] { return page->payView->yeBtn() != nullptr; }, 5, "the sheet's channels");
    // The amount the sheet shows, before the channel is chosen.
    std::string shown;
    for (const auto& label : ui.allByClass<kit::Label>(page->payView))
        if (label->text().size() > 3 && label->text().substr(label->text().size() - 3) == "元")
            shown = label->text().substr(0, label->text().size() - 3);
    EXPECT_EQ(shown, "30.00") << "100 at the first-purchase 3.0折";
    ASSERT_TRUE(ui.tap(page->payView->yeBtn()));
    ASSERT_TRUE(ui.tap("确认支付"));
    settle();
    EXPECT_EQ(ui.lastToast(), "支付成功");

    // The sandbox took the amount shown.
    EXPECT_EQ(std::stod(goldBefore) - std::stod(shown), std::stod(sandboxGold()));
    EXPECT_TRUE(service.protocolErrors().empty()) << ::testing::PrintToString(service.protocolErrors());
    ui.keepShot("home-journey");
}
