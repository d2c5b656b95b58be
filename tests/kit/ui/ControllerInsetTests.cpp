// Scroll views under bars: the navigation controller insets the top
// controller's first scroll view by the bars lying over it.

#include <gtest/gtest.h>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

class ListScreen : public ViewController {
public:
    bool hideBar = false;
    std::shared_ptr<ScrollView> list;
    void viewDidLoad() override {
        list = std::make_shared<ScrollView>(Rect(0, 0, 375, 667 - 49));
        list->setContentSize(Size{375, 2000});
        view()->addSubview(list);
    }
    void viewWillAppear(bool) override {
        if (auto nav = navigationController()) nav->setNavigationBarHidden(hideBar);
    }
};

struct InsetTest : ::testing::Test {
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        window = std::make_shared<Window>(Screen::main().bounds());
    }
    void TearDown() override { RunLoop::main().reset(); }
    std::shared_ptr<Window> window;
};

}  // namespace

TEST_F(InsetTest, TabRootGetsBothBarsAndFollowsTheBarBeingHidden) {
    auto screen = std::make_shared<ListScreen>();
    auto nav = std::make_shared<NavigationController>(screen);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({nav});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();

    ASSERT_TRUE(screen->list);
    EXPECT_DOUBLE_EQ(screen->list->contentInset().top, 64);
    EXPECT_DOUBLE_EQ(screen->list->contentInset().bottom, 49);
    EXPECT_DOUBLE_EQ(screen->list->contentOffset().y, -64);

    nav->setNavigationBarHidden(true);
    EXPECT_DOUBLE_EQ(screen->list->contentInset().top, 0);
    EXPECT_DOUBLE_EQ(screen->list->contentOffset().y, 0);
}

TEST_F(InsetTest, ScreenThatHidesTheBarOrOptsOutKeepsItsOwnInsets) {
    auto first = std::make_shared<ListScreen>();
    auto nav = std::make_shared<NavigationController>(first);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    EXPECT_DOUBLE_EQ(first->list->contentInset().top, 64);
    EXPECT_DOUBLE_EQ(first->list->contentInset().bottom, 0);

    auto bare = std::make_shared<ListScreen>();
    bare->hideBar = true;
    nav->push(bare, true);
    EXPECT_DOUBLE_EQ(bare->list->contentInset().top, 0);

    auto optOut = std::make_shared<ListScreen>();
    optOut->automaticallyAdjustsScrollViewInsets = false;
    nav->push(optOut, true);
    optOut->list->setContentInset(EdgeInsets(5, 0, 0, 0));
    nav->setNavigationBarHidden(false);
    EXPECT_DOUBLE_EQ(optOut->list->contentInset().top, 5);
}
