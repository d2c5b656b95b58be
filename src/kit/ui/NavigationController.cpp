#include "kit/ui/NavigationController.h"

#include <algorithm>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/ContainerView.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/WebView.h"

namespace kit {

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> root) : pendingRoot_(std::move(root)) {}

NavigationController::~NavigationController() = default;

void NavigationController::adoptPendingRoot() {
    if (!pendingRoot_) return;
    auto root = std::move(pendingRoot_);
    pendingRoot_.reset();
    if (stack_.empty()) applyStack({root}, false);
}

const std::vector<std::shared_ptr<ViewController>>& NavigationController::viewControllers() {
    adoptPendingRoot();
    return stack_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() {
    adoptPendingRoot();
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() {
    if (auto p = presentedViewController()) return p;
    return topViewController();
}

void NavigationController::push(const std::shared_ptr<ViewController>& vc, bool animated) {
    adoptPendingRoot();
    if (!vc || vc.get() == this) return;
    if (std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) {
        Log::line("Pushing the same view controller instance more than once is not supported");
        return;
    }
    auto stack = stack_;
    stack.push_back(vc);
    applyStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::pop(bool animated) {
    adoptPendingRoot();
    if (stack_.size() < 2) return nullptr;
    auto top = stack_.back();
    auto stack = stack_;
    stack.pop_back();
    applyStack(std::move(stack), animated);
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRoot(bool animated) {
    adoptPendingRoot();
    if (stack_.empty()) return {};
    return popTo(stack_.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popTo(const std::shared_ptr<ViewController>& vc,
                                                                         bool animated) {
    adoptPendingRoot();
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (it == stack_.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    if (popped.empty()) return {};
    std::vector<std::shared_ptr<ViewController>> stack(stack_.begin(), it + 1);
    applyStack(std::move(stack), animated);
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
    pendingRoot_.reset();
    std::vector<std::shared_ptr<ViewController>> stack;
    for (auto& vc : vcs) {
        if (!vc || vc.get() == this) continue;
        if (std::find(stack.begin(), stack.end(), vc) != stack.end()) continue;
        stack.push_back(vc);
    }
    applyStack(std::move(stack), animated);
}

namespace {

// What the screen showed before a change of the stack, for the slide.
struct Before {
    ViewPtr view;            // the top screen's view, when it was in view
    bool bar = false;        // the bar was shown
    std::vector<ViewPtr> barViews;
    ViewPtr barPicture;      // the bar as it looked (it leaves with its screen if it hides)
    bool tabBar = false;     // the tab bar was shown
};

}  // namespace

void NavigationController::applyStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated) {
    auto keep = shared_from_this();
    auto oldStack = stack_;  // keeps leaving controllers alive through their callbacks
    auto oldTop = oldStack.empty() ? nullptr : oldStack.back();
    Before before;
    auto container = viewIfLoaded();
    const bool inView = animated && container && container->window() && isShowing();
    if (inView) {
        if (auto shown = shownView_.lock(); shown && shown->superview() == container) before.view = shown;
        before.bar = bar_ && !bar_->hidden;
        if (bar_) before.barViews = bar_->subviews();
        // Before the screens hear of the change (a screen that leaves may
        // restyle the bar for the next one).
        if (before.bar) before.barPicture = Animator::pictureOf(*bar_);
        if (auto tabs = tabBarController(); tabs && tabs->tabBar()) before.tabBar = !tabs->tabBar()->hidden;
    }
    stack_ = std::move(stack);
    for (auto& vc : stack_) {
        if (vc->parent().get() != this) {
            vc->willMoveToParentViewController(this);
            adoptChild(vc);
            vc->didMoveToParentViewController(this);
        }
    }
    orderChildren(stack_);
    auto newTop = stack_.empty() ? nullptr : stack_.back();

    showTopView();
    updateBar();
    if (auto tabs = tabBarController()) tabs->updateTabBarVisibility();

    switchShownChild(oldTop, newTop, animated, SwitchOrder::Navigation);
    adjustScrollViewInsets();
    if (inView && before.view && newTop && newTop != oldTop) {
        const bool pushed = std::find(oldStack.begin(), oldStack.end(), newTop) == oldStack.end();
        slide(before.view, pushed, before.bar, before.barViews, before.barPicture, before.tabBar);
    }

    // Controllers that left the stack (and were not put back meanwhile) leave
    // their parent after their disappearance calls.
    for (auto& vc : oldStack) {
        if (std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) continue;
        if (vc->parent().get() != this) continue;
        vc->willMoveToParentViewController(nullptr);
        releaseChild(vc);
        if (auto v = vc->viewIfLoaded(); v && v.get() != shownView_.lock().get() && v->superview().get() == viewIfLoaded().get())
            v->removeFromSuperview();
        vc->didMoveToParentViewController(nullptr);
    }
}

// The phone's push: the new screen comes in from the right over the old
// one, which moves a third of the width to the left under it; a pop runs it
// backwards. The bar's titles and items cross-fade. A bar (the navigation
// bar, the tab bar) that shows on one side only goes with the screen it
// belongs to: with the screen on top when that one moves whole, or edge to
// edge beside it when its own screen is the one underneath.
void NavigationController::slide(const ViewPtr& oldView, bool pushed, bool barBefore,
                                 const std::vector<ViewPtr>& barViewsBefore, const ViewPtr& barPicture,
                                 bool tabBarBefore) {
    auto container = viewIfLoaded();
    auto newView = shownView_.lock();
    if (!container || !newView || newView == oldView || newView->superview() != container) return;
    Animator::Timing timing;
    timing.duration = TransitionTimes::kPush;
    const double w = container->bounds().width();
    const double end = RunLoop::main().now() + timing.duration;
    Animator::beginTransition(timing.duration);
    if (pushed) {
        Animator::slide(*newView, Point(w, 0), Point(), timing);
        if (!oldView->superviewPointer()) {
            Animator::slide(*oldView, Point(), Point(-w / 3, 0), timing);
            Animator::addGhost(*container, oldView, newView, end);
        }
    } else {
        Animator::slide(*newView, Point(-w / 3, 0), Point(), timing);
        if (!oldView->superviewPointer()) {
            Animator::slide(*oldView, Point(), Point(w, 0), timing);
            Animator::addGhost(*container, oldView, bar_, end);
        }
    }
    // A bar of the screen on top moves whole with it; one of the screen
    // underneath keeps its edge at the top screen's edge.
    auto moveBar = [&](View& bar, bool shownBefore, bool shownAfter) {
        if (shownBefore == shownAfter) return;
        if (shownBefore) Animator::keepShown(bar, end);
        const bool ofTopScreen = pushed ? shownAfter : shownBefore;
        const Point away(ofTopScreen ? w : -w, 0);
        if (shownAfter) Animator::slide(bar, away, Point(), timing);
        else Animator::slide(bar, Point(), away, timing);
    };
    if (bar_) {
        const bool barAfter = !bar_->hidden;
        if (barBefore && barAfter) Animator::crossFadeSubviews(*bar_, barViewsBefore, timing);
        if (barBefore && !barAfter && barPicture) {
            // The bar that leaves shows what it showed: its picture goes.
            moveBar(*barPicture, true, false);
            barPicture->hidden = false;
            Animator::addGhost(*container, barPicture, {}, end);
        } else {
            moveBar(*bar_, barBefore, barAfter);
        }
    }
    if (auto tabs = tabBarController(); tabs && tabs->tabBar()) moveBar(*tabs->tabBar(), tabBarBefore, !tabs->tabBar()->hidden);
}

void NavigationController::loadView() {
    auto container = std::make_shared<ContainerView>(Screen::main().bounds());
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    container->onLayout = [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto v = self->viewIfLoaded();
        if (!v) return;
        if (auto shown = self->shownView_.lock()) shown->setFrame(v->bounds());
        self->adjustScrollViewInsets();
        if (self->bar_) {
            Rect b = v->bounds();
            self->bar_->setFrame(Rect(b.x(), b.y(), b.width(), NavigationBar::kTotalHeight));
        }
    };
    setView(container);
    auto bar = navigationBar();
    bar->setFrame(Rect(0, 0, container->bounds().width(), NavigationBar::kTotalHeight));
    container->addSubview(bar);
    adoptPendingRoot();
    showTopView();
}

void NavigationController::showTopView() {
    auto container = viewIfLoaded();
    if (!container) return;
    auto top = stack_.empty() ? nullptr : stack_.back();
    ViewPtr topView = top ? top->view() : nullptr;
    auto shown = shownView_.lock();
    if (shown && shown != topView && shown->superview() == container) shown->removeFromSuperview();
    if (topView) {
        topView->setFrame(container->bounds());
        if (topView->superview() != container) {
            if (bar_ && bar_->superview() == container) {
                container->insertSubviewBelow(topView, bar_);
            } else {
                container->addSubview(topView);
            }
        }
    }
    shownView_ = topView;
}

void NavigationController::updateBar() {
    auto bar = navigationBar();
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& vc : stack_) items.push_back(vc->navigationItem());
    bar->setItems(std::move(items));
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>();
        std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
        bar_->setBackAction([weak] {
            if (auto self = weak.lock()) self->pop(true);
        });
    }
    return bar_;
}

bool NavigationController::isNavigationBarHidden() { return navigationBar()->hidden; }

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    navigationBar()->hidden = hidden;
    adjustScrollViewInsets();
}

void NavigationController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    adjustScrollViewInsets();
}

void NavigationController::adjustScrollViewInsets() {
    auto top = stack_.empty() ? nullptr : stack_.back();
    if (!top || !top->automaticallyAdjustsScrollViewInsets) return;
    auto v = top->viewIfLoaded();
    if (!v || v->subviews().empty()) return;
    auto scroll = std::dynamic_pointer_cast<ScrollView>(v->subviews().front());
    auto web = std::dynamic_pointer_cast<WebView>(v->subviews().front());
    if (!scroll && !web) return;
    EdgeInsets inset;
    if (bar_ && !bar_->hidden) inset.top = NavigationBar::kTotalHeight;
    if (auto tabs = tabBarController(); tabs && !hidesBottomBar()) {
        auto tb = tabs->tabBar();
        if (tb && !tb->hidden) inset.bottom = tb->bounds().height() > 0 ? tb->bounds().height() : 49;
    }
    if (scroll) scroll->setSystemInset(inset);
    else web->setSystemInset(inset);
}

std::shared_ptr<TabBarItem> NavigationController::tabBarItem() {
    if (auto own = ownTabBarItem()) return own;
    adoptPendingRoot();
    if (!stack_.empty()) return stack_.front()->tabBarItem();
    return ViewController::tabBarItem();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    auto self = const_cast<NavigationController*>(this);
    self->adoptPendingRoot();
    if (stack_.empty()) return {};
    return {stack_.back()};
}

bool NavigationController::hidesBottomBar() {
    adoptPendingRoot();
    for (std::size_t i = 1; i < stack_.size(); ++i) {
        if (stack_[i]->hidesBottomBarWhenPushed) return true;
    }
    return false;
}

}  // namespace kit
