// The ready-made views that screens use: refresh header and footer,
// banner carousel, image viewer, progress indicator, keyboard avoidance.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/BannerView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageBrowser.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/KeyboardManager.h"
#include "kit/ui/Label.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

class ReadyMadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().reset();
        Application::shared().reset();
        KeyboardManager::shared().reset();
        root = std::make_shared<ViewController>();
        window = std::make_shared<Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ProgressHUD::dismiss();
        if (auto fr = View::firstResponder()) fr->resignFirstResponder();
        KeyboardManager::shared().reset();
        window.reset();
        root.reset();
        Application::shared().reset();
        RunLoop::main().reset();
    }

    // A scroll view of `contentHeight` under the status bar, in the window.
    std::shared_ptr<ScrollView> list(double contentHeight) {
        auto sv = std::make_shared<ScrollView>(Rect(0, 64, 375, 600));
        sv->setContentSize(Size(375, contentHeight));
        root->view()->addSubview(sv);
        return sv;
    }
    // A finger dragging by `dy` (positive: the content moves down; past an
    // end it moves less, against the rubber band), then the content at rest.
    void drag(double dy) {
        window->sendDrag(Point(180, 300), Point(180, 300 + dy));
        RunLoop::main().advance(1);
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<Window> window;
};

TEST_F(ReadyMadeTest, PullingDownFarEnoughRefreshes) {
    auto sv = list(1000);
    int refreshes = 0;
    std::shared_ptr<RefreshHeader> header;
    header = RefreshHeader::install(sv, [&] { ++refreshes; });
    EXPECT_EQ(RefreshHeader::of(*sv), header);

    drag(40);  // not far enough
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(header->state(), RefreshComponent::State::Idle);

    drag(100);  // 50 points shown: short of the header
    EXPECT_EQ(refreshes, 0);
    drag(120);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    drag(120);  // already refreshing
    EXPECT_EQ(refreshes, 1);
    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshComponent::State::Idle);
    drag(120);
    EXPECT_EQ(refreshes, 2);

    // The screen that ends the refresh at once can be pulled again at once.
    header->setRefreshingAction([&] {
        ++refreshes;
        header->endRefreshing();
    });
    header->endRefreshing();
    drag(120);
    drag(120);
    EXPECT_EQ(refreshes, 4);
    EXPECT_FALSE(header->isRefreshing());

    // Pulling up does not refresh the header.
    drag(-300);
    EXPECT_EQ(refreshes, 4);
}

TEST_F(ReadyMadeTest, ShortListCanStillBePulledAndHeaderIsReplaced) {
    auto sv = list(100);
    int first = 0, second = 0;
    RefreshHeader::install(sv, [&] { ++first; });
    auto header = RefreshHeader::install(sv, [&] { ++second; });
    int headers = 0;
    for (auto& v : sv->subviews()) headers += std::dynamic_pointer_cast<RefreshHeader>(v) ? 1 : 0;
    EXPECT_EQ(headers, 1);
    drag(120);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(header->frame().y(), -RefreshHeader::kHeight);
}

TEST_F(ReadyMadeTest, PullingUpPastTheEndLoadsMoreUntilThereIsNoMore) {
    auto sv = list(1000);  // the end rests at offset 400
    int loads = 0;
    auto footer = RefreshFooter::install(sv, [&] {
        ++loads;
        RefreshFooter::of(*sv)->endRefreshing();
    });
    drag(-200);
    EXPECT_EQ(sv->contentOffset().y, 200);
    drag(-150);  // reaches 350: not past the end
    EXPECT_EQ(loads, 0);
    drag(-120);  // the finger 70 past the end, the content 36: short of the footer's 44
    EXPECT_EQ(loads, 0);
    drag(-160);  // back at the end, then 160 past it: 77 shown, more than the footer
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->frame().y(), 1000);

    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->state(), RefreshComponent::State::NoMoreData);
    drag(-120);
    EXPECT_EQ(loads, 1);
    footer->resetNoMoreData();
    drag(-120);
    EXPECT_EQ(loads, 2);

    // Pulling down at the top does not load more.
    sv->setContentOffset(Point(0, 0));
    drag(150);
    EXPECT_EQ(loads, 2);
}

TEST_F(ReadyMadeTest, FooterOfAShortListSitsUnderTheViewAndStillLoads) {
    auto sv = list(100);
    int loads = 0;
    auto footer = RefreshFooter::install(sv, [&] { ++loads; });
    EXPECT_EQ(footer->frame().y(), 600);
    drag(-100);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(footer->isRefreshing());
}

class ImageSource : public BannerViewDataSource, public BannerViewDelegate {
public:
    std::size_t numberOfItemsInBanner(BannerView&) override { return count; }
    ViewPtr bannerViewForItemAtIndex(BannerView&, std::size_t index) override {
        auto label = std::make_shared<Label>();
        label->setText("item " + std::to_string(index));
        return label;
    }
    void bannerDidSelectItemAtIndex(BannerView&, std::size_t index) override { selected.push_back(index); }
    std::size_t count = 3;
    std::vector<std::size_t> selected;
};

// A carousel of `source`'s items at `frame` in `parent`, loaded.
std::shared_ptr<BannerView> carouselIn(View& parent, const std::shared_ptr<ImageSource>& source, Rect frame) {
    auto banner = std::make_shared<BannerView>(frame);
    parent.addSubview(banner);
    banner->setDataSource(source);
    banner->setDelegate(source);
    banner->reloadData();
    return banner;
}

// Where item `index` of the carousel shows, in window points.
double shownAt(const BannerView& banner, std::size_t index) {
    auto item = banner.itemView(index);
    return item->convertRectTo(item->bounds(), nullptr).x();
}

TEST_F(ReadyMadeTest, BannerMovesOnEveryIntervalAndLoops) {
    auto source = std::make_shared<ImageSource>();
    auto banner = carouselIn(*root->view(), source, Rect(0, 0, 375, 160));
    ASSERT_EQ(banner->numberOfItems(), 3u);
    EXPECT_EQ(banner->itemView(2)->accessibleText(), "item 2");
    EXPECT_EQ(banner->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(shownAt(*banner, 0), 0);

    std::vector<std::size_t> seen;
    for (int i = 0; i < 4; ++i) {
        RunLoop::main().advance(3.0);
        seen.push_back(banner->currentIndex());
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 0, 1}));
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);
    // The turn has just begun: item 0 still shows; 0.3 s later item 1 does.
    EXPECT_EQ(shownAt(*banner, 0), 0);
    RunLoop::main().advance(0.15);
    EXPECT_NEAR(shownAt(*banner, 1), 375.0 / 2, 3);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(shownAt(*banner, 1), 0);
    EXPECT_FALSE(RunLoop::main().wantsFrames());

    window->sendTap(Point(100, 80));
    EXPECT_EQ(source->selected, (std::vector<std::size_t>{1}));

    // A tap just as the next turn begins is on the item that still shows
    // most, and the carousel stays there.
    RunLoop::main().advance(2.7);
    ASSERT_EQ(banner->currentIndex(), 2u);
    ASSERT_GT(shownAt(*banner, 1), -375.0 / 2);
    window->sendTap(Point(100, 80));
    EXPECT_EQ(source->selected, (std::vector<std::size_t>{1, 1}));
    RunLoop::main().advance(1);
    EXPECT_EQ(banner->currentIndex(), 1u);
    EXPECT_EQ(shownAt(*banner, 1), 0);

    banner->setLoops(false);
    EXPECT_EQ(shownAt(*banner, 1), 0);
    RunLoop::main().advance(3.0);
    RunLoop::main().advance(3.0);
    RunLoop::main().advance(3.0);
    EXPECT_EQ(banner->currentIndex(), 2u);
}

TEST_F(ReadyMadeTest, BannerGoesOnFromTheLastItemToTheFirstForwards) {
    auto source = std::make_shared<ImageSource>();
    auto banner = carouselIn(*root->view(), source, Rect(0, 100, 375, 160));
    RunLoop::main().advance(6.5);
    ASSERT_EQ(banner->currentIndex(), 2u);
    ASSERT_EQ(shownAt(*banner, 2), 0);
    // The third turn: the last item leaves to the left and the first comes
    // in from the right, as every other turn.
    RunLoop::main().advance(2.5 + 0.15);
    EXPECT_EQ(banner->currentIndex(), 0u);
    EXPECT_NEAR(shownAt(*banner, 2), -375.0 / 2, 3);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(shownAt(*banner, 0), 0);
    EXPECT_EQ(banner->pageControl()->currentPage(), 0);
    // Backwards from the first item by hand: the last comes in from the left.
    window->sendDrag(Point(100, 180), Point(300, 180));
    RunLoop::main().advance(1);
    EXPECT_EQ(banner->currentIndex(), 2u);
    EXPECT_EQ(shownAt(*banner, 2), 0);
    EXPECT_FALSE(RunLoop::main().wantsFrames());
}

TEST_F(ReadyMadeTest, BannerDragHoldsTheTimerAndSettlesOnAPage) {
    auto source = std::make_shared<ImageSource>();
    auto banner = carouselIn(*root->view(), source, Rect(0, 100, 375, 160));
    RunLoop::main().advance(2.0);
    window->touchDown(Point(300, 180));
    window->touchMove(Point(250, 180));
    window->touchMove(Point(100, 180));
    RunLoop::main().advance(5.0);  // held: no automatic move meanwhile
    EXPECT_EQ(banner->currentIndex(), 0u);
    EXPECT_EQ(banner->pageControl()->currentPage(), 1);  // the dots follow what shows most
    window->touchUp(Point(100, 180));
    // Let go past half a page without speed: it settles on the next one.
    double settled = 0;
    while (banner->scrollView()->isDecelerating() && settled < 2) {
        RunLoop::main().advance(RunLoop::kFrameInterval);
        settled += RunLoop::kFrameInterval;
    }
    EXPECT_GT(settled, 0.2);
    EXPECT_LT(settled, 0.6);
    EXPECT_EQ(banner->currentIndex(), 1u);
    EXPECT_EQ(shownAt(*banner, 1), 0);
    // The interval starts again once it rests.
    RunLoop::main().advance(2.9);
    EXPECT_EQ(banner->currentIndex(), 1u);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(banner->currentIndex(), 2u);

    // A short flick turns the page too.
    RunLoop::main().advance(1);
    for (int i = 0; i <= 5; ++i) {
        const Point at(250 - 10.0 * i, 180);
        if (i == 0) window->touchDown(at);
        else window->touchMove(at);
        RunLoop::main().advance(0.01);
    }
    window->touchUp(Point(200, 180));
    RunLoop::main().advance(1);
    EXPECT_EQ(banner->currentIndex(), 0u);  // on from the last: the first
    EXPECT_EQ(shownAt(*banner, 0), 0);
}

TEST_F(ReadyMadeTest, BannerOfOneOrNoItemsStaysAndReleasedBannerStopsTicking) {
    auto source = std::make_shared<ImageSource>();
    source->count = 0;
    auto banner = std::make_shared<BannerView>(Rect(0, 0, 375, 160));
    banner->setDataSource(source);
    std::size_t before = RunLoop::main().pendingTimers();
    banner->reloadData();
    EXPECT_EQ(banner->numberOfItems(), 0u);
    EXPECT_EQ(RunLoop::main().pendingTimers(), before);
    int taps = 0;
    banner->setSelectionHandler([&](std::size_t) { ++taps; });
    root->view()->addSubview(banner);
    window->sendTap(Point(100, 80));
    EXPECT_EQ(taps, 0);  // nothing to select

    banner->setImageNames({"a", "b"});
    EXPECT_EQ(banner->numberOfItems(), 2u);
    banner->removeFromSuperview();
    std::weak_ptr<BannerView> weak = banner;
    banner.reset();
    EXPECT_TRUE(weak.expired());
    RunLoop::main().advance(10.0);  // no timer of the released banner fires
}

TEST_F(ReadyMadeTest, ImageViewerOpensAtTheTappedPictureAndClosesOnATap) {
    std::vector<std::shared_ptr<ImageView>> shots;
    for (int i = 0; i < 3; ++i) {
        auto iv = std::make_shared<ImageView>(Rect(10 + 110 * i, 300, 100, 180));
        iv->setImage(Image::filled(Color::fromHex(0x112233 * (i + 1)), {100, 180}));
        shots.push_back(iv);
        root->view()->addSubview(iv);
    }
    auto browser = ImageBrowser::show(shots, shots[1]);
    ASSERT_TRUE(browser);
    EXPECT_EQ(ImageBrowser::current(), browser);
    EXPECT_EQ(browser->superview(), window);
    EXPECT_EQ(window->subviews().back(), browser);
    EXPECT_EQ(browser->count(), 3u);
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_EQ(browser->indexLabel()->text(), "2/3");
    EXPECT_EQ(browser->pageView(1)->image(), shots[1]->image());

    browser->scrollToIndex(2);
    EXPECT_EQ(browser->indexLabel()->text(), "3/3");
    window->sendTap(Point(180, 300));
    EXPECT_FALSE(browser->isShowing());
    EXPECT_EQ(ImageBrowser::current(), nullptr);

    // A selected view that is none of the pictures starts at the first.
    auto other = ImageBrowser::show(shots, std::make_shared<View>());
    EXPECT_EQ(other->currentIndex(), 0u);
    other->dismiss();
}

TEST_F(ReadyMadeTest, ProgressIndicatorLeavesTheScreenUsable) {
    int taps = 0;
    const Rect s = Screen::main().bounds();
    auto button = std::make_shared<Button>(Rect(0, 0, s.width(), s.height()));
    button->addTarget([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
    root->view()->addSubview(button);

    ProgressHUD::show("加载中...");
    EXPECT_TRUE(ProgressHUD::isVisible());
    EXPECT_EQ(ProgressHUD::status(), "加载中...");
    auto hud = ProgressHUD::current();
    EXPECT_EQ(hud->superview(), window);
    EXPECT_TRUE(hud->frame().contains(s.center()));
    window->sendTap(s.center());  // right on the indicator
    EXPECT_EQ(taps, 1);

    ProgressHUD::show("请稍候");  // one indicator, new text
    int huds = 0;
    for (auto& v : window->subviews()) huds += std::dynamic_pointer_cast<ProgressHUD>(v) ? 1 : 0;
    EXPECT_EQ(huds, 1);
    EXPECT_EQ(ProgressHUD::status(), "请稍候");

    ProgressHUD::dismiss();
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_EQ(hud->superview(), nullptr);
    ProgressHUD::dismiss();  // twice is fine

    Application::shared().setKeyWindow(nullptr);
    ProgressHUD::show("加载中...");
    EXPECT_FALSE(ProgressHUD::isVisible());  // no window to show it on
}

TEST_F(ReadyMadeTest, KeyboardAvoidanceMovesTheScreenWhileAFieldLowDownIsEdited) {
    auto low = std::make_shared<TextField>(Rect(20, 560, 300, 40));
    auto high = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    root->view()->addSubview(low);
    root->view()->addSubview(high);
    const double keyboardTop = 667 - KeyboardManager::kKeyboardHeight - KeyboardManager::kToolbarHeight;

    ASSERT_TRUE(low->becomeFirstResponder());
    EXPECT_DOUBLE_EQ(KeyboardManager::shared().currentShift(), 600 + KeyboardManager::kGap - keyboardTop);
    EXPECT_DOUBLE_EQ(root->view()->frame().y(), -(600 + KeyboardManager::kGap - keyboardTop));
    EXPECT_EQ(KeyboardManager::shared().keyboardFrame().y(), keyboardTop);
    EXPECT_EQ(window->firstResponder(), low);
    EXPECT_TRUE(window->sendText("ab"));
    EXPECT_EQ(low->text(), "ab");

    ASSERT_TRUE(high->becomeFirstResponder());  // high enough: back in place
    EXPECT_EQ(KeyboardManager::shared().currentShift(), 0);
    EXPECT_EQ(root->view()->frame().y(), 0);

    high->resignFirstResponder();
    KeyboardManager::shared().setEnabled(false);
    ASSERT_TRUE(low->becomeFirstResponder());
    EXPECT_EQ(root->view()->frame().y(), 0);
    KeyboardManager::shared().setEnabled(true);
    low->resignFirstResponder();
    EXPECT_EQ(root->view()->frame().y(), 0);
    EXPECT_TRUE(KeyboardManager::shared().keyboardFrame().isEmpty());
    EXPECT_FALSE(window->sendText("x"));
}

TEST_F(ReadyMadeTest, SwitchingTheKeyboardManagerOffPutsAMovedScreenBack) {
    auto low = std::make_shared<TextField>(Rect(20, 600, 300, 40));
    root->view()->addSubview(low);
    ASSERT_TRUE(low->becomeFirstResponder());
    EXPECT_LT(root->view()->frame().y(), 0);
    KeyboardManager::shared().setEnabled(false);
    EXPECT_EQ(root->view()->frame().y(), 0);
    window->layoutIfNeeded();
    EXPECT_EQ(root->view()->frame().y(), 0);
}

}  // namespace
