// View controller lifecycle and containers: a small two-tab app with a
// navigation controller per tab, pushes, pops, presentations, alerts and a
// tab bar with a raised centre button.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarButton.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

using Log = std::vector<std::string>;

// A screen that writes its lifecycle calls into a shared log, and can run a
// hook from viewWillAppear (screens that switch tabs or pop to the root
// when they come into view).
class Recorder : public ViewController {
public:
    Recorder(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
    std::string className() const override { return name_; }
    void viewDidLoad() override { log_->push_back(name_ + ".load"); }
    void viewWillAppear(bool) override {
        log_->push_back(name_ + ".willAppear");
        if (onWillAppear) {
            auto hook = std::move(onWillAppear);
            onWillAppear = nullptr;
            hook();
        }
    }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }
    std::function<void()> onWillAppear;

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

// The app's own bar: a round button centred on the bar, standing 5 points
// above its top edge, that takes taps there too while the bar is shown.
class RaisedTabBar : public TabBar {
public:
    RaisedTabBar() {
        centerBtn = std::make_shared<Button>(Rect(0, 0, 40, 40));
        addSubview(centerBtn);
    }
    void layoutSubviews() override {
        TabBar::layoutSubviews();
        centerBtn->setCenter(Point(bounds().width() * 0.5, bounds().height() * 0.3));
    }
    ViewPtr hitTest(Point p) override {
        if (hidden) return TabBar::hitTest(p);
        Point q = centerBtn->convertPointFrom(p, this);
        if (centerBtn->pointInside(q)) return centerBtn;
        return TabBar::hitTest(p);
    }
    std::shared_ptr<Button> centerBtn;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().reset();
        Application::shared().reset();
        log = std::make_shared<Log>();
    }
    void TearDown() override {
        window.reset();
        Application::shared().reset();
        RunLoop::main().reset();
    }

    std::shared_ptr<Recorder> screen(const std::string& name) { return std::make_shared<Recorder>(name, log); }

    // Two tabs, "A" and "B", each the root of its own navigation controller,
    // in a visible key window.
    void launch() {
        a = screen("A");
        b = screen("B");
        a->setTitle("Home");
        b->setTitle("Mine");
        navA = std::make_shared<NavigationController>(a);
        navB = std::make_shared<NavigationController>(b);
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({navA, navB});
        window = std::make_shared<Window>();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }

    Log take() {
        Log out = *log;
        log->clear();
        return out;
    }

    std::shared_ptr<Log> log;
    std::shared_ptr<Recorder> a, b;
    std::shared_ptr<NavigationController> navA, navB;
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<Window> window;
};

TEST_F(ControllerTest, LaunchShowsOnlyTheSelectedTabRoot) {
    launch();
    EXPECT_EQ(take(), (Log{"A.load", "A.willAppear", "A.didAppear"}));
    EXPECT_FALSE(b->isViewLoaded());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Application::shared().keyWindow(), window);
    EXPECT_EQ(a->navigationController(), navA);
    EXPECT_EQ(a->tabBarController(), tabs);
    EXPECT_EQ(navA->tabBarController(), tabs);
    EXPECT_EQ(a->view()->window(), window);
    // The navigation controller shows its root's tab item.
    EXPECT_EQ(tabs->tabBar()->items().at(0)->title(), "Home");
    EXPECT_EQ(tabs->tabBar()->items().at(1)->title(), "Mine");
}

TEST_F(ControllerTest, ViewLoadsLazilyOnce) {
    auto vc = screen("V");
    EXPECT_FALSE(vc->isViewLoaded());
    auto v1 = vc->view();
    auto v2 = vc->view();
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(take(), (Log{"V.load"}));
    EXPECT_EQ(v1->frame(), Screen::main().bounds());
    EXPECT_EQ(v1->owningViewController(), vc);
}

TEST_F(ControllerTest, PushAndPopFollowNavigationOrder) {
    launch();
    take();
    auto c = screen("C");
    std::weak_ptr<ViewController> weakC = c;
    navA->push(c, true);
    EXPECT_EQ(take(), (Log{"C.load", "A.willDisappear", "C.willAppear", "A.didDisappear", "C.didAppear"}));
    EXPECT_EQ(navA->topViewController(), c);
    EXPECT_EQ(c->navigationController(), navA);
    EXPECT_EQ(c->view()->superview(), navA->view());
    EXPECT_EQ(a->view()->superview(), nullptr);

    c.reset();
    auto popped = navA->pop(true);
    EXPECT_EQ(take(), (Log{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(popped, weakC.lock());
    popped.reset();
    EXPECT_TRUE(weakC.expired());  // the stack held the last reference
    EXPECT_EQ(navA->viewControllers().size(), 1u);
    EXPECT_EQ(navA->pop(true), nullptr);  // never pops the root
    EXPECT_TRUE(take().empty());
}

TEST_F(ControllerTest, PopToRootTellsOnlyTheTopAndTheRoot) {
    launch();
    auto c = screen("C"), d = screen("D");
    navA->push(c, false);
    navA->push(d, false);
    std::weak_ptr<ViewController> weakC = c, weakD = d;
    c.reset();
    d.reset();
    take();
    auto popped = navA->popToRoot(true);
    EXPECT_EQ(take(), (Log{"D.willDisappear", "A.willAppear", "D.didDisappear", "A.didAppear"}));
    ASSERT_EQ(popped.size(), 2u);
    popped.clear();
    EXPECT_TRUE(weakC.expired());
    EXPECT_TRUE(weakD.expired());
    EXPECT_EQ(a->appearState(), ViewController::AppearState::Appeared);
}

TEST_F(ControllerTest, PopToControllerAndSetViewControllers) {
    launch();
    auto c = screen("C"), d = screen("D"), e = screen("E");
    navA->setViewControllers({a, c, d}, false);
    EXPECT_EQ(navA->topViewController(), d);
    take();
    auto popped = navA->popTo(c, true);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{d}));
    // C was never on top: its view loads as it comes into view.
    EXPECT_EQ(take(), (Log{"C.load", "D.willDisappear", "C.willAppear", "D.didDisappear", "C.didAppear"}));
    EXPECT_TRUE(navA->popTo(e, true).empty());  // not on the stack
    navA->setViewControllers({a, e}, true);
    EXPECT_EQ(take(), (Log{"E.load", "C.willDisappear", "E.willAppear", "C.didDisappear", "E.didAppear"}));
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(e->parent(), navA);
}

TEST_F(ControllerTest, PushOnAHiddenTabTellsNobodyUntilTheTabShows) {
    launch();
    auto c = screen("C");
    navB->push(c, true);
    EXPECT_EQ(take(), (Log{"A.load", "A.willAppear", "A.didAppear"}));
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Log{"C.load", "C.willAppear", "A.willDisappear", "A.didDisappear", "C.didAppear"}));
    EXPECT_FALSE(b->isViewLoaded());
}

TEST_F(ControllerTest, TabSwitchFollowsTabOrder) {
    launch();
    take();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Log{"B.load", "B.willAppear", "A.willDisappear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(tabs->selectedViewController(), navB);
    EXPECT_EQ(tabs->tabBar()->selectedIndex(), std::optional<std::size_t>(1));
    tabs->setSelectedIndex(1);  // already selected
    tabs->setSelectedIndex(7);  // out of range
    EXPECT_TRUE(take().empty());
    tabs->setSelectedIndex(0);
    EXPECT_EQ(take(), (Log{"A.willAppear", "B.willDisappear", "B.didDisappear", "A.didAppear"}));
}

TEST_F(ControllerTest, PresentAndDismissFollowModalOrder) {
    launch();
    take();
    auto login = screen("L");
    auto nav = std::make_shared<NavigationController>(login);
    std::weak_ptr<ViewController> weakLogin = login, weakNav = nav;
    bool presented = false;
    a->present(nav, true, [&] { presented = true; });
    EXPECT_TRUE(presented);
    EXPECT_EQ(take(), (Log{"L.load", "A.willDisappear", "L.willAppear", "L.didAppear", "A.didDisappear"}));
    // A tab root presents through its tab bar controller.
    EXPECT_EQ(nav->presentingViewController(), tabs);
    EXPECT_EQ(login->presentingViewController(), tabs);
    EXPECT_EQ(a->presentedViewController(), nav);
    EXPECT_EQ(window->topViewController(), nav);
    EXPECT_EQ(tabs->view()->superview(), nullptr);  // covered: out of the window
    EXPECT_EQ(nav->view()->superview(), window);

    login.reset();
    nav.reset();
    bool dismissed = false;
    weakLogin.lock()->dismiss(true, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), (Log{"L.willDisappear", "A.willAppear", "A.didAppear", "L.didDisappear"}));
    EXPECT_TRUE(weakLogin.expired());
    EXPECT_TRUE(weakNav.expired());
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(tabs->view()->superview(), window);
    EXPECT_EQ(window->topViewController(), tabs);
}

TEST_F(ControllerTest, DismissFromThePresenterTakesTheWholeChain) {
    launch();
    auto p1 = screen("P1"), p2 = screen("P2");
    a->present(p1, false);
    p1->present(p2, false);
    take();
    EXPECT_EQ(window->topViewController(), p2);
    std::weak_ptr<ViewController> weak1 = p1, weak2 = p2;
    p1.reset();
    p2.reset();
    a->dismiss(true);
    // Only the controller on top was in view; the middle one hears nothing.
    EXPECT_EQ(take(), (Log{"P2.willDisappear", "A.willAppear", "A.didAppear", "P2.didDisappear"}));
    EXPECT_TRUE(weak1.expired());
    EXPECT_TRUE(weak2.expired());
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(ControllerTest, PresentIsRefusedWhenAlreadyPresentingOrOutOfTheWindow) {
    launch();
    auto p1 = screen("P1"), p2 = screen("P2"), loose = screen("X");
    a->present(p1, false);
    take();
    bool ran = false;
    b->present(p2, false, [&] { ran = true; });  // tab B shares the presenting tab controller
    EXPECT_FALSE(ran);
    EXPECT_EQ(p2->presentingViewController(), nullptr);
    loose->present(p2, false, [&] { ran = true; });  // not in a window
    EXPECT_FALSE(ran);
    p1->present(p1, false);  // itself
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(window->topViewController(), p1);
}

TEST_F(ControllerTest, TabRootThatSwitchesTabsWhenItAppears) {
    launch();
    take();
    b->onWillAppear = [this] { tabs->setSelectedIndex(0); };
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), (Log{"B.load", "B.willAppear", "B.willDisappear", "B.didDisappear"}));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(a->appearState(), ViewController::AppearState::Appeared);
    EXPECT_EQ(b->appearState(), ViewController::AppearState::Disappeared);
    EXPECT_EQ(a->view()->superview(), navA->view());
    EXPECT_EQ(navA->view()->superview(), tabs->view());
    EXPECT_EQ(navB->view()->superview(), nullptr);
}

// The messages tab presents sign-in from its viewWillAppear while nobody is
// signed in. The tab that was left must still hear that it disappeared, or it
// would take itself for shown and miss its next viewWillAppear (the home
// avatar stayed grey after signing in from the messages tab).
TEST_F(ControllerTest, TabThatPresentsWhenItAppearsStillLetsTheOldTabDisappear) {
    launch();
    take();
    auto login = screen("L");
    b->onWillAppear = [this, login] { b->present(std::make_shared<NavigationController>(login), true); };
    tabs->userSelect(1);
    EXPECT_EQ(take(), (Log{"B.load", "B.willAppear", "L.load", "B.willDisappear", "L.willAppear", "L.didAppear",
                           "B.didDisappear", "A.willDisappear", "A.didDisappear"}));
    for (auto& vc : {std::static_pointer_cast<ViewController>(a), std::static_pointer_cast<ViewController>(b)})
        EXPECT_EQ(vc->appearState(), ViewController::AppearState::Disappeared);
    EXPECT_EQ(window->topViewController(), login->navigationController());

    // Signed in: the sign-in screen goes, the messages tab shows again...
    login->dismiss(true);
    EXPECT_EQ(take(), (Log{"L.willDisappear", "B.willAppear", "B.didAppear", "L.didDisappear"}));
    // ...and one tap on the home tab makes home appear (and refresh).
    tabs->userSelect(0);
    EXPECT_EQ(take(), (Log{"A.willAppear", "B.willDisappear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(a->appearState(), ViewController::AppearState::Appeared);
}

TEST_F(ControllerTest, PushedScreenThatPopsToTheRootWhenItAppears) {
    launch();
    auto c = screen("C"), d = screen("D");
    navA->push(c, false);
    take();
    d->onWillAppear = [this] { navA->popToRoot(true); };
    navA->push(d, true);
    EXPECT_EQ(take(), (Log{"D.load", "C.willDisappear", "D.willAppear", "D.willDisappear", "A.willAppear",
                           "D.didDisappear", "A.didAppear", "C.didDisappear"}));
    EXPECT_EQ(navA->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a}));
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(d->parent(), nullptr);
    for (auto& vc : {std::static_pointer_cast<ViewController>(c), std::static_pointer_cast<ViewController>(d)})
        EXPECT_EQ(vc->appearState(), ViewController::AppearState::Disappeared);
    EXPECT_EQ(a->view()->superview(), navA->view());
    EXPECT_EQ(d->view()->superview(), nullptr);
}

TEST_F(ControllerTest, DismissingBackToAScreenThatPopsToTheRoot) {
    launch();
    auto c = screen("C"), modal = screen("M");
    navA->push(c, false);
    c->present(modal, false);
    take();
    c->onWillAppear = [this] { navA->popToRoot(false); };
    modal->dismiss(true);
    // A completes its appearance along with the tab bar controller, before
    // the dismissed screen has gone.
    EXPECT_EQ(take(), (Log{"M.willDisappear", "C.willAppear", "C.willDisappear", "A.willAppear", "C.didDisappear",
                           "A.didAppear", "M.didDisappear"}));
    EXPECT_EQ(navA->topViewController(), a);
    EXPECT_EQ(a->appearState(), ViewController::AppearState::Appeared);
    EXPECT_EQ(tabs->appearState(), ViewController::AppearState::Appeared);
}

TEST_F(ControllerTest, AlertKeepsThePresenterInViewAndRunsTheChosenHandler) {
    launch();
    take();
    std::vector<std::string> ran;
    auto alert = AlertController::create("提示", "确认退出吗？", AlertController::Style::Alert);
    alert->addAction(AlertAction::create("取消", AlertAction::Style::Cancel));
    alert->addAction(AlertAction::create("确认", AlertAction::Style::Default, [&](AlertAction& action) {
        // Runs after the alert has gone: the screen may present again.
        ran.push_back(action.title());
        EXPECT_EQ(a->presentedViewController(), nullptr);
    }));
    a->present(alert, true);
    EXPECT_EQ(take(), Log{});  // no appearance calls for the screen under an alert
    EXPECT_EQ(a->presentedViewController(), alert);
    EXPECT_EQ(tabs->view()->superview(), window);
    ASSERT_TRUE(alert->buttonForAction("确认"));
    EXPECT_EQ(alert->displayedActions().front()->title(), "取消");  // cancel on the left of two

    // A user's tap on the button, through the window, once the alert is in.
    RunLoop::main().advance(Animator::transitionRemaining());
    auto button = alert->buttonForAction("确认");
    Point p = button->convertPointTo(button->bounds().center(), nullptr);
    window->sendTap(p);
    EXPECT_EQ(ran, (std::vector<std::string>{"确认"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(take(), Log{});
    EXPECT_FALSE(alert->tapAction("取消"));  // answered already
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(ControllerTest, ActionSheetCancelsOnATapBesideIt) {
    launch();
    int cancelled = 0;
    auto sheet = AlertController::create(std::nullopt, std::nullopt, AlertController::Style::ActionSheet);
    sheet->addAction(AlertAction::create("取消", AlertAction::Style::Cancel, [&](AlertAction&) { ++cancelled; }));
    sheet->addAction(AlertAction::create("拍照", AlertAction::Style::Default));
    sheet->addAction(AlertAction::create("从相册选取", AlertAction::Style::Default));
    a->present(sheet, true);
    EXPECT_EQ(sheet->displayedActions().back()->title(), "取消");
    EXPECT_FALSE(sheet->tapAction("不存在"));
    window->sendTap(Point(100, 100));  // still rising: the tap is not taken
    EXPECT_EQ(cancelled, 0);
    RunLoop::main().advance(Animator::transitionRemaining());
    window->sendTap(Point(100, 100));  // on the dimmed screen above the sheet
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ControllerTest, AlertWithoutAPresenterStillRunsItsHandler) {
    int ran = 0;
    auto alert = AlertController::create("t", std::nullopt, AlertController::Style::Alert);
    alert->addAction(AlertAction::create("确定", AlertAction::Style::Cancel, [&](AlertAction&) { ++ran; }));
    EXPECT_TRUE(alert->tapAction("确定"));
    EXPECT_EQ(ran, 1);
}

TEST_F(ControllerTest, PushedScreenThatHidesTheTabBar) {
    launch();
    auto c = screen("C"), d = screen("D");
    c->setHidesBottomBarWhenPushed(true);
    navA->push(c, true);
    EXPECT_TRUE(tabs->tabBar()->hidden);
    navA->push(d, true);  // screens pushed above it stay without the bar
    EXPECT_TRUE(tabs->tabBar()->hidden);
    tabs->setSelectedIndex(1);
    EXPECT_FALSE(tabs->tabBar()->hidden);
    tabs->setSelectedIndex(0);
    EXPECT_TRUE(tabs->tabBar()->hidden);
    navA->popToRoot(true);
    EXPECT_FALSE(tabs->tabBar()->hidden);
}

TEST_F(ControllerTest, RaisedCentreButtonTakesTapsAboveTheBarOnlyWhileTheBarShows) {
    launch();
    auto bar = std::make_shared<RaisedTabBar>();
    tabs->setTabBar(bar);
    int centreTaps = 0;
    bar->centerBtn->addTarget([&](Control&) { ++centreTaps; }, ControlEvent::TouchUpInside);
    // Something of the screen below, right where the button stands out.
    const Rect screenRect = Screen::main().bounds();
    const double barTop = screenRect.height() - TabBar::kHeight;
    int screenTaps = 0;
    auto under = std::make_shared<Button>(Rect(screenRect.width() / 2 - 30, barTop - 20, 60, 20));
    under->addTarget([&](Control&) { ++screenTaps; }, ControlEvent::TouchUpInside);
    a->view()->addSubview(under);

    EXPECT_EQ(tabs->tabBar(), bar);
    EXPECT_EQ(bar->frame(), Rect(0, barTop, screenRect.width(), TabBar::kHeight));
    ASSERT_EQ(bar->items().size(), 2u);  // took over the items
    window->layoutIfNeeded();
    bar->layoutSubviews();
    EXPECT_NEAR(bar->centerBtn->frame().y(), 49 * 0.3 - 20, 1e-9);  // about 5 pt above the bar

    const Point aboveBar(screenRect.width() / 2, barTop - 3);
    EXPECT_EQ(window->sendTap(aboveBar), bar->centerBtn);
    EXPECT_EQ(centreTaps, 1);
    EXPECT_EQ(screenTaps, 0);

    auto c = screen("C");
    c->setHidesBottomBarWhenPushed(true);
    c->view()->addSubview(under);
    navA->push(c, false);
    ASSERT_TRUE(bar->hidden);
    EXPECT_EQ(window->sendTap(aboveBar), under);
    EXPECT_EQ(centreTaps, 1);
    EXPECT_EQ(screenTaps, 1);
}

class RecordingTabDelegate : public TabBarControllerDelegate {
public:
    bool shouldSelectViewController(TabBarController&, const std::shared_ptr<ViewController>& vc) override {
        asked.push_back(vc);
        return allow;
    }
    void didSelectViewController(TabBarController&, const std::shared_ptr<ViewController>& vc) override {
        selected.push_back(vc);
    }
    bool allow = true;
    std::vector<std::shared_ptr<ViewController>> asked, selected;
};

TEST_F(ControllerTest, TappingTabItemsAsksTheDelegateAndRetapPopsToRoot) {
    launch();
    auto delegate = std::make_shared<RecordingTabDelegate>();
    tabs->setDelegate(delegate);
    auto itemCentre = [&](std::size_t i) {
        auto button = tabs->tabBar()->buttonForItem(i);
        return button->convertPointTo(button->bounds().center(), nullptr);
    };
    window->layoutIfNeeded();
    tabs->tabBar()->layoutSubviews();

    delegate->allow = false;
    window->sendTap(itemCentre(1));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(delegate->asked.size(), 1u);
    EXPECT_TRUE(delegate->selected.empty());

    delegate->allow = true;
    window->sendTap(itemCentre(1));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(delegate->selected, (std::vector<std::shared_ptr<ViewController>>{navB}));

    // Selecting by code does not involve the delegate.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(delegate->asked.size(), 2u);

    navA->push(screen("C"), false);
    window->sendTap(itemCentre(0));  // the selected tab again
    EXPECT_EQ(navA->viewControllers().size(), 1u);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
}

TEST_F(ControllerTest, TabTitlesTakeTheSelectedColourOfTheirItem) {
    launch();
    a->tabBarItem()->setTitleTextAttributes(TextAttributes{Color::fromHex(0xff5151), {}, {}, {}},
                                            ControlState::Selected);
    auto buttonA = tabs->tabBar()->buttonForItem(0);
    auto buttonB = tabs->tabBar()->buttonForItem(1);
    EXPECT_EQ(buttonA->titleLabel()->textColor, Color::fromHex(0xff5151));
    EXPECT_EQ(buttonB->titleLabel()->textColor, Color::fromHex(0x929292));
    tabs->tabBar()->setTintColor(Color::fromHex(0x123456));
    tabs->setSelectedIndex(1);
    EXPECT_EQ(buttonB->titleLabel()->textColor, Color::fromHex(0x123456));
    EXPECT_EQ(buttonA->titleLabel()->textColor, Color::fromHex(0x929292));
    // A badge appears on the item's button.
    b->tabBarItem()->setBadgeValue("3");
    EXPECT_FALSE(buttonB->badgeLabel()->hidden);
    EXPECT_EQ(buttonB->badgeLabel()->text(), "3");
}

TEST_F(ControllerTest, NavigationBarShowsTitleItemsAndABackButtonThatPops) {
    launch();
    auto bar = navA->navigationBar();
    ASSERT_TRUE(bar->titleLabel());
    EXPECT_EQ(bar->titleLabel()->text(), "Home");
    EXPECT_FALSE(bar->showsBackButton());
    EXPECT_EQ(bar->frame().height(), 64);

    auto c = screen("C");
    c->setTitle("Detail");
    navA->push(c, true);
    EXPECT_EQ(bar->titleLabel()->text(), "Detail");
    ASSERT_TRUE(bar->showsBackButton());
    EXPECT_EQ(bar->backButtonTitle(), "Home");
    c->setTitle("Renamed");  // the bar follows the top item
    EXPECT_EQ(bar->titleLabel()->text(), "Renamed");

    window->layoutIfNeeded();
    auto back = bar->backButton();
    window->sendTap(back->convertPointTo(back->bounds().center(), nullptr));
    EXPECT_EQ(navA->topViewController(), c) << "the push was still under way: the tap was not taken";
    RunLoop::main().advance(Animator::transitionRemaining());
    window->sendTap(back->convertPointTo(back->bounds().center(), nullptr));
    EXPECT_EQ(navA->topViewController(), a);
    RunLoop::main().advance(Animator::transitionRemaining());

    // Hidden back button, a custom left view and a titled right item.
    auto d = screen("D");
    int leftTaps = 0, rightTaps = 0;
    d->navigationItem()->setHidesBackButton(true);
    auto custom = std::make_shared<Button>(Rect(15, 12, 10, 20));
    custom->addTarget([&](Control&) { ++leftTaps; }, ControlEvent::TouchUpInside);
    d->navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(custom));
    d->navigationItem()->setRightBarButtonItem(
        BarButtonItem::withTitle("刷新", BarButtonItem::Style::Plain, [&] { ++rightTaps; }));
    navA->push(d, false);
    EXPECT_FALSE(bar->showsBackButton());
    EXPECT_EQ(bar->backButton(), nullptr);
    ASSERT_EQ(bar->leftItemViews().size(), 1u);
    EXPECT_EQ(bar->leftItemViews()[0], custom);
    EXPECT_EQ(custom->superview(), bar);
    EXPECT_EQ(custom->frame().size, Size(10, 20));
    window->layoutIfNeeded();
    window->sendTap(custom->convertPointTo(custom->bounds().center(), nullptr));
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    auto right = bar->rightItemViews()[0];
    window->sendTap(right->convertPointTo(right->bounds().center(), nullptr));
    EXPECT_EQ(leftTaps, 1);
    EXPECT_EQ(rightTaps, 1);
    EXPECT_EQ(navA->topViewController(), d);
}

TEST_F(ControllerTest, NavigationBarHiddenLetsTouchesReachTheScreen) {
    launch();
    int taps = 0;
    auto button = std::make_shared<Button>(Rect(100, 30, 100, 30));
    button->addTarget([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
    a->view()->addSubview(button);
    window->sendTap(Point(150, 45));
    EXPECT_EQ(taps, 0);  // under the bar
    navA->setNavigationBarHidden(true, true);
    EXPECT_TRUE(navA->isNavigationBarHidden());
    window->sendTap(Point(150, 45));
    EXPECT_EQ(taps, 1);
}

TEST_F(ControllerTest, RootReplacementAndContainment) {
    launch();
    take();
    auto other = screen("R");
    window->setRootViewController(other);
    EXPECT_EQ(take(), (Log{"R.load", "A.willDisappear", "R.willAppear", "A.didDisappear", "R.didAppear"}));
    EXPECT_EQ(tabs->view()->superview(), nullptr);

    auto child = screen("Child");
    other->addChild(child);
    EXPECT_EQ(child->parent(), other);
    EXPECT_EQ(other->children().size(), 1u);
    other->addChild(child);  // once only
    EXPECT_EQ(other->children().size(), 1u);
    child->removeFromParent();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(other->children().empty());
}

TEST_F(ControllerTest, ScreenModes) {
    struct Case {
        Size pixels;
        Rect bounds;
        double scale;
        bool small;
    };
    const Case cases[] = {
        {{640, 960}, {0, 0, 320, 480}, 2, true},
        {{640, 1136}, {0, 0, 320, 568}, 2, true},
        {{750, 1334}, {0, 0, 375, 667}, 2, false},
        {{1242, 2208}, {0, 0, 414, 736}, 3, false},
    };
    for (const auto& c : cases) {
        Screen::main().setMode(c.pixels);
        EXPECT_EQ(Screen::main().bounds(), c.bounds);
        EXPECT_EQ(Screen::main().scale(), c.scale);
        EXPECT_EQ(Screen::main().currentModeSize(), c.pixels);
        EXPECT_EQ(Screen::main().isSmallDisplay(), c.small);
    }
    Screen::main().reset();
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 375, 667));
    EXPECT_EQ(Screen::main().currentModeSize(), Size(750, 1334));
}

}  // namespace
