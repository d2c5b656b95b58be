// A carousel that no one can see rests: out of any window (its tab not
// shown) no timer of it runs, so a still screen elsewhere does not wake;
// back in a window it turns again, a whole interval later.

#include <gtest/gtest.h>

#include <memory>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/BannerView.h"
#include "kit/ui/BannerViewDataSource.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

class ThreeItems : public BannerViewDataSource {
public:
    std::size_t numberOfItemsInBanner(BannerView&) override { return 3; }
    ViewPtr bannerViewForItemAtIndex(BannerView&, std::size_t) override { return make<View>(Rect(0, 0, 375, 160)); }
};

TEST(BannerRest, ACarouselOutOfAnyWindowRunsNoTimerAndTurnsAgainWhenBack) {
    RunLoop::main().reset();
    RunLoop::main().setClock(std::make_shared<ManualClock>());
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    auto tab = make<View>(Rect(0, 0, 375, 667));
    auto source = std::make_shared<ThreeItems>();
    auto banner = make<BannerView>(Rect(0, 0, 375, 160));
    banner->setDataSource(source);
    tab->addSubview(banner);
    banner->reloadData();
    banner->setAutoScroll(true);  // made before its screen is shown
    EXPECT_EQ(RunLoop::main().pendingTimers(), 0u);

    window->addSubview(tab);
    RunLoop::main().advance(3.1);
    EXPECT_EQ(banner->currentIndex(), 1u);

    tab->removeFromSuperview();  // another tab is shown
    RunLoop::main().advance(0.5);  // the turn's animation ends
    EXPECT_EQ(RunLoop::main().pendingTimers(), 0u);
    RunLoop::main().advance(30);
    EXPECT_EQ(banner->currentIndex(), 1u);

    window->addSubview(tab);
    RunLoop::main().advance(2.9);
    EXPECT_EQ(banner->currentIndex(), 1u);
    RunLoop::main().advance(0.2);
    EXPECT_EQ(banner->currentIndex(), 2u);
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);
}

}  // namespace
