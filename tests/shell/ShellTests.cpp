// The tab-bar shell, its custom bar, the base screens and the guide pages.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "catalogue/HomeVC.h"
#include "catalogue/MyGameVC.h"
#include "catalogue/NewGameVC.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBarButton.h"
#include "kit/ui/TabBarItem.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "shell/FirstVC.h"
#include "shell/LoginVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/MineVC.h"
#include "usercentre/ServiceClauseVC.h"
#include "ShellTestsCommon.h"

using namespace shelltests;

namespace {

const kit::Color kAccent = kit::Color::fromHex(0xff5151);

std::string imageName(const kit::ImagePtr& image)
{
    return image ? image->name() : std::string("(none)");
}

// A plain content screen that asks to hide the tab bar when pushed.
class PushedVC : public BaseVC {
public:
    std::string className() const override { return "PushedVC"; }
};

}  // namespace

// ---- the shell ------------------------------------------------------------

class TabShellTest : public ServiceScreenTest {};

TEST_F(TabShellTest, FiveTabsWithTheirScreensTitlesAndImages)
{
    auto shell = showShell();
    ASSERT_EQ(shell->viewControllers().size(), 5u);
    EXPECT_EQ(ui.selectedTab(), 0u);
    ASSERT_NE(barOf(shell), nullptr) << "the shell's bar is a KBTabbar";

    struct Tab {
        const char* screen;
        const char* title;
        const char* image;
        const char* selectedImage;
    };
    const Tab tabs[] = {
        {"HomeVC", "首页", "qv_home", "qv_home_color"},
        {"NewGameVC", "新游", "qv_new", "qv_new_color"},
        {"MyGameVC", "我的游戏", "(none)", "(none)"},
        {"MessageVC", "消息", "qv_msg", "qv_msg_color"},
        {"MineVC", "我的", "qv_mine", "qv_mine_color"},
    };
    auto bar = shell->tabBar();
    ASSERT_EQ(bar->items().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(tabs[i].title);
        auto nav = std::dynamic_pointer_cast<BaseNavVC>(shell->viewControllers()[i]);
        ASSERT_NE(nav, nullptr) << "each tab is wrapped in a BaseNavVC";
        EXPECT_EQ(nav->viewControllers().front()->className(), tabs[i].screen);
        EXPECT_EQ(nav->viewControllers().front()->title(), tabs[i].title);
        auto item = bar->items()[i];
        EXPECT_EQ(item->title(), tabs[i].title);
        EXPECT_EQ(imageName(item->image()), tabs[i].image);
        EXPECT_EQ(imageName(item->selectedImage()), tabs[i].selectedImage);
        EXPECT_TRUE(item->drawsImagesInOriginalColors);
        auto selected = item->titleTextAttributes(kit::ControlState::Selected);
        ASSERT_TRUE(selected && selected->color);
        EXPECT_EQ(*selected->color, kAccent);
        // The user sees every title on the bar.
        EXPECT_NE(ui.byText(tabs[i].title, bar), nullptr);
    }
    // The selected title is drawn in the accent colour, the others not.
    EXPECT_EQ(bar->buttonForItem(0)->titleLabel()->textColor, kAccent);
    EXPECT_NE(bar->buttonForItem(1)->titleLabel()->textColor, kAccent);
    // The message tab keeps its tab title while its screen is titled for the bar.
    auto messages = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[3]);
    messages->viewControllers().front()->view();
    EXPECT_EQ(messages->viewControllers().front()->navigationItem()->title(), "我的消息");
    EXPECT_EQ(bar->items()[3]->title(), "消息");
}

TEST_F(TabShellTest, CentreButtonAboveTheBarSelectsMyGamesAndTintsTheBar)
{
    signIn();  // so that the my-games tab only loads its games
    auto shell = showShell();
    auto bar = barOf(shell);
    const double barTop = screenH() - 49;
    // The button's centre sits at 30 % of the bar's height; its top rises
    // above the bar.
    const kit::Rect btn = bar->centerBtn->convertRectTo(bar->centerBtn->bounds(), nullptr);
    EXPECT_NEAR(btn.midX(), screenW() / 2, 1e-9);
    EXPECT_NEAR(btn.midY(), barTop + 49 * 0.3, 1e-9);
    EXPECT_LT(btn.minY(), barTop);

    auto hit = ui.tapAt(kit::Point(screenW() / 2, barTop - 3));
    EXPECT_EQ(hit, bar->centerBtn) << ScreenDriver::describe(hit.get());
    EXPECT_EQ(ui.selectedTab(), 2u);
    EXPECT_EQ(bar->tintColor(), kAccent);
    EXPECT_EQ(ui.topScreen()->className(), "MyGameVC");
}

TEST_F(TabShellTest, MyGamesItemOutsideTheButtonSelectsWithoutTint)
{
    signIn();
    auto shell = showShell();
    auto bar = barOf(shell);
    const kit::Color before = bar->tintColor();
    // The item's title, left of the round button.
    auto item2 = bar->buttonForItem(2);
    const kit::Rect title = item2->titleLabel()->convertRectTo(item2->titleLabel()->bounds(), nullptr);
    const kit::Rect btn = bar->centerBtn->convertRectTo(bar->centerBtn->bounds(), nullptr);
    const kit::Point p(item2->convertRectTo(item2->bounds(), nullptr).minX() + 5, title.midY());
    ASSERT_FALSE(btn.contains(p));

    auto hit = ui.tapAt(p);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->isDescendantOf(item2.get())) << ScreenDriver::describe(hit.get());
    EXPECT_EQ(ui.selectedTab(), 2u);
    EXPECT_EQ(bar->tintColor(), before);
    EXPECT_NE(bar->tintColor(), kAccent);
    // Its title turns to the accent colour like every selected title.
    EXPECT_EQ(item2->titleLabel()->textColor, kAccent);
}

TEST_F(TabShellTest, WithTheBarHiddenATapWhereTheButtonWouldBeReachesTheScreenBelow)
{
    auto shell = showShell();
    auto bar = barOf(shell);
    auto homeNav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[0]);
    auto pushed = std::make_shared<PushedVC>();
    pushed->setHidesBottomBarWhenPushed(true);
    homeNav->push(pushed, false);
    ui.pump();
    ASSERT_TRUE(bar->hidden);

    auto hit = ui.tapAt(kit::Point(screenW() / 2, screenH() - 49 - 3));
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit, bar->centerBtn);
    EXPECT_TRUE(hit->isDescendantOf(pushed->view().get())) << ScreenDriver::describe(hit.get());
    hit = ui.tapAt(kit::Point(screenW() / 2, screenH() - 30));
    EXPECT_TRUE(hit && hit->isDescendantOf(pushed->view().get())) << ScreenDriver::describe(hit.get());
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_NE(bar->tintColor(), kAccent);
}

TEST_F(TabShellTest, HomeAvatarSelectsThePersonalCentre)
{
    auto shell = showShell();
    auto home = std::dynamic_pointer_cast<HomeVC>(ui.topScreen());
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(ui.navigationController(home)->isNavigationBarHidden());
    ASSERT_TRUE(ui.tap(home->logoImg));
    EXPECT_EQ(ui.selectedTab(), 4u);
    EXPECT_EQ(ui.topScreen()->className(), "MineVC");
    // Its "我的游戏" shortcut leads on to the my-games tab.
    signIn();
    ASSERT_TRUE(ui.tap(ui.byText("我的游戏", ui.topScreen()->view())));
    EXPECT_EQ(ui.selectedTab(), 2u);
}

// The shell right after start, as a person would see it: the bar's white
// background with the bump over its middle, the round button in it, and
// the five titles.
TEST_F(TabShellTest, ShellAfterStartRendersTheBumpAndTheTitles)
{
    // The home page stays unbuilt (its first list request fails), so its
    // grey shows above the bar; the transport's toast fades out first.
    service.on("gamelist", Reply::statusCode(500));
    auto shell = ui.show(std::make_shared<KBTabbarController>());
    ui.pumpUntil([&] { return service.count("gamelist") >= 1 && kit::HttpClient::shared().inFlight() == 0; }, 5,
                 "the home page's first request");
    ui.advance(3);
    const std::string png = ui.home() + "/shell.png";
    ASSERT_TRUE(ui.shot(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    if (const char* keep = std::getenv("VEXO_KEEP_SHOTS"))
        std::filesystem::copy_file(png, std::string(keep) + "/shell.png",
                                   std::filesystem::copy_options::overwrite_existing);

    const double W = screenW(), barTop = screenH() - 49;
    auto isWhite = [](const kit::Color& c) { return c.r > 0.98 && c.g > 0.98 && c.b > 0.98; };
    auto isGrey = [](const kit::Color& c) { return c.r < 0.96 && std::abs(c.r - c.b) < 0.02; };

    // Away from the middle: the page's grey above the bar, white inside it.
    EXPECT_TRUE(isGrey(ui.pixel({20, barTop - 4})));
    EXPECT_TRUE(isWhite(ui.pixel({20, barTop + 4})));
    // Over the middle the white bump rises up to 12 points above the bar:
    // beside the round button it is white where the flat edge would be grey.
    EXPECT_TRUE(isWhite(ui.pixel({W / 2 - 19, barTop - 2})));
    EXPECT_TRUE(isGrey(ui.pixel({W / 2 - 40, barTop - 2})));
    // Above the bump's top the page shows again.
    EXPECT_TRUE(isGrey(ui.pixel({W / 2, barTop - 16})));
    // No dark hairline along the bar's top edge: the flat edge is the drawn
    // light grey line, not darker than grey 0.7.
    const kit::Color edge = ui.pixel({40, barTop + 0.25});
    EXPECT_GT(edge.r, 0.7);

    // Titles: dark or coloured pixels in each item's title area; the
    // selected title is in the accent colour.
    auto bar = barOf(shell);
    const double buttonBottom = bar->centerBtn->convertRectTo(bar->centerBtn->bounds(), nullptr).maxY();
    for (std::size_t i = 0; i < 5; ++i) {
        auto label = bar->buttonForItem(i)->titleLabel();
        const kit::Rect r = label->convertRectTo(label->bounds(), nullptr);
        int ink = 0, accent = 0;
        // Below the round button, which reaches down to the titles' top.
        for (double y = std::max(r.minY(), buttonBottom + 0.5); y < r.maxY(); y += 0.5)
            for (double x = r.minX(); x < r.maxX(); x += 0.5) {
                const kit::Color c = ui.lastRender().colorAt(x, y);
                if (c.r < 0.8 || c.g < 0.8)
                    ++ink;
                if (c.r > 0.9 && c.g < 0.55 && c.b < 0.55)
                    ++accent;
            }
        SCOPED_TRACE(label->text());
        EXPECT_GT(ink, 10);
        if (i == 0)
            EXPECT_GT(accent, 10);
        else
            EXPECT_EQ(accent, 0);
    }
}

// ---- base screens -----------------------------------------------------------

class BaseScreenTest : public ScreenTest {};

TEST_F(BaseScreenTest, BackButtonPopsAndAtTheRootDoesNothing)
{
    auto root = std::make_shared<PushedVC>();
    auto nav = std::make_shared<BaseNavVC>(root);
    ui.show(nav);
    EXPECT_EQ(root->view()->backgroundColor, kit::Color::fromHex(0xeeeeee));
    EXPECT_EQ(nav->navigationBar()->barTintColor(), kit::Color::white());
    ASSERT_NE(root->backButton(), nullptr);
    // The bar places the item's view; its size is the button's own.
    EXPECT_EQ(root->backButton()->frame().size, kit::Size(10, 20));
    EXPECT_EQ(root->navigationItem()->leftBarButtonItem()->customView(), root->backButton());
    EXPECT_EQ(imageName(root->backButton()->backgroundImageForState(kit::ControlState::Normal)), "qv_back.png");
    EXPECT_TRUE(root->navigationItem()->hidesBackButton());

    // At the root the button shows and a tap changes nothing.
    ASSERT_TRUE(ui.tap(root->backButton()));
    ui.advance(1);
    EXPECT_EQ(ui.navigationClassNames(), std::vector<std::string>{"PushedVC"});

    auto second = std::make_shared<PushedVC>();
    nav->push(second, true);
    ui.advance(1);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    ASSERT_TRUE(ui.tap(second->backButton()));
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), root);

    // The arrow is drawn 10 × 20 but takes a finger's tap beside it: a
    // comfortable 44 × 44 about its middle, within the bar.
    for (const kit::Point offset : {kit::Point(2, 0), kit::Point(-12, 0), kit::Point(0, 16), kit::Point(13, -11)}) {
        auto third = std::make_shared<PushedVC>();
        nav->push(third, false);
        ui.advance(1);
        const kit::Rect arrow = third->backButton()->convertRectTo(third->backButton()->bounds(), nullptr);
        ASSERT_EQ(arrow.size, kit::Size(10, 20));
        const kit::Point beside(offset.x > 0 ? arrow.maxX() + offset.x : arrow.midX() + offset.x,
                                arrow.midY() + offset.y);
        EXPECT_EQ(ui.tapAt(beside), third->backButton()) << beside.x << ", " << beside.y;
        ui.advance(1);
        EXPECT_EQ(nav->topViewController(), root);
    }
}

TEST_F(BaseScreenTest, TermsPagePushedFromSignInShowsTheBarWithItsTitle)
{
    auto login = std::make_shared<LoginVC>();
    auto nav = std::make_shared<BaseNavVC>(login);
    ui.show(nav);
    ASSERT_TRUE(nav->isNavigationBarHidden());

    login->to_tk();
    ui.advance(1);
    auto terms = std::dynamic_pointer_cast<ServiceClauseVC>(nav->topViewController());
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(terms->title(), "服务条款");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_NE(ui.byText("服务条款"), nullptr);
    ASSERT_NE(terms->webView, nullptr);
    EXPECT_EQ(terms->webView->frame(), terms->view()->bounds());
    ASSERT_FALSE(terms->webView->loads().empty());
    EXPECT_EQ(terms->webView->loads().front().url, "http://m.vexo.example/index.php/Index/procotol");

    ASSERT_TRUE(ui.tap(terms->backButton()));
    ui.advance(1);
    EXPECT_EQ(nav->topViewController(), login);
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(BaseScreenTest, TermsPageAddressFollowsTheMobileSiteSetting)
{
    kit::Settings::set("mobile_site_url", "http://127.0.0.1:9/");
    EXPECT_EQ(ServiceClauseVC::termsURL(), "http://127.0.0.1:9/index.php/Index/procotol");
}

// ---- guide pages ------------------------------------------------------------

class GuideTest : public ScreenTest {};
class GuideStartTest : public ServiceScreenTest {};

TEST_F(GuideTest, FourPagesPagedSideways)
{
    auto guide = ui.show(std::make_shared<FirstVC>());
    const double W = screenW(), H = screenH();
    EXPECT_EQ(guide->scrollView->contentSize(), kit::Size(4 * W, 0));
    EXPECT_TRUE(guide->scrollView->pagingEnabled);
    EXPECT_TRUE(guide->pageControl->hidden);
    EXPECT_EQ(guide->pageControl->numberOfPages(), 4);
    EXPECT_EQ(guide->pageControl->frame(), kit::Rect(W / 2 - 30, H / 14 * 13, 60, 20));
    EXPECT_EQ(guide->startBtn->frame(), kit::Rect(0, H / 2, W, H / 2));

    // A vertical drag does not move the pages.
    ui.scroll(guide->scrollView, 200);
    ui.advance(1);
    EXPECT_EQ(guide->scrollView->contentOffset(), kit::Point(0, 0));
}

TEST_F(GuideTest, PageControlFollowsTheScroll)
{
    auto guide = ui.show(std::make_shared<FirstVC>());
    const double W = screenW();
    struct Case {
        double offset;
        long page;
    };
    // The page turns when more than half of the next one shows.
    const Case cases[] = {{0, 0}, {0.4, 0}, {0.6, 1}, {1, 1}, {1.49, 1}, {1.51, 2}, {3, 3}, {-0.3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        guide->scrollView->setContentOffset(kit::Point(c.offset * W, 0));
        EXPECT_EQ(guide->pageControl->currentPage(), c.page);
    }

    // A user's swipes page one by one.
    guide->scrollView->setContentOffset(kit::Point(0, 0));
    ui.scrollHorizontally(guide->scrollView, W * 0.7);
    ui.advance(1);
    EXPECT_EQ(guide->scrollView->contentOffset().x, W);
    EXPECT_EQ(guide->pageControl->currentPage(), 1);

    // The page control's own change scrolls to its page, animated.
    guide->pageControl->setCurrentPage(2);
    guide->pageControl->sendActions(kit::ControlEvent::ValueChanged);
    EXPECT_EQ(guide->scrollView->contentOffset().x, W);
    ui.advance(0.16);
    EXPECT_NEAR(guide->scrollView->contentOffset().x, 1.5 * W, 1);
    ui.advance(0.16);
    EXPECT_EQ(guide->scrollView->contentOffset().x, 2 * W);
    EXPECT_EQ(guide->pageControl->currentPage(), 2);
}

TEST_F(GuideStartTest, LastPageLowerHalfPresentsTheShellUpperHalfDoesNothing)
{
    auto guide = ui.show(std::make_shared<FirstVC>());
    const double W = screenW(), H = screenH();
    for (int i = 0; i < 3; ++i) {
        ui.scrollHorizontally(guide->scrollView, W * 0.7);
        ui.advance(1);
    }
    ASSERT_EQ(guide->scrollView->contentOffset().x, 3 * W);
    EXPECT_EQ(guide->pageControl->currentPage(), 3);

    ui.tapAt(kit::Point(W / 2, H / 4));
    ui.tapAt(kit::Point(W / 2, H / 2 - 1));
    ui.advance(1);
    EXPECT_EQ(ui.presentedViewController(), nullptr);

    ui.tapAt(kit::Point(W / 2, H * 3 / 4));
    ui.advance(1);
    auto shell = std::dynamic_pointer_cast<KBTabbarController>(ui.presentedViewController());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(ui.window()->rootViewController(), guide);
    EXPECT_EQ(ui.topScreen()->className(), "HomeVC");
    settleVersion();
}

TEST_F(GuideTest, StartControlIsOnlyOnTheLastPage)
{
    auto guide = ui.show(std::make_shared<FirstVC>());
    const double H = screenH();
    // The first page's lower half is a plain picture.
    ui.tapAt(kit::Point(screenW() / 2, H * 3 / 4));
    ui.advance(1);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
}
