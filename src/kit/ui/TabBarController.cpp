#include "kit/ui/TabBarController.h"

#include <algorithm>

#include "kit/ui/ContainerView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/TabBarItem.h"

namespace kit {

TabBarController::TabBarController() = default;

TabBarController::~TabBarController() = default;

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
    auto keep = shared_from_this();
    std::vector<std::shared_ptr<ViewController>> tabs;
    for (auto& vc : vcs) {
        if (!vc || vc.get() == this) continue;
        if (std::find(tabs.begin(), tabs.end(), vc) != tabs.end()) continue;
        tabs.push_back(vc);
    }
    auto oldTabs = tabs_;
    auto oldSelected = selectedViewController();
    tabs_ = std::move(tabs);
    for (auto& vc : tabs_) {
        if (vc->parent().get() != this) {
            vc->willMoveToParentViewController(this);
            adoptChild(vc);
            vc->didMoveToParentViewController(this);
        }
    }
    orderChildren(tabs_);
    // Keep the selected child when it stays, else the same index, else 0.
    auto it = std::find(tabs_.begin(), tabs_.end(), oldSelected);
    if (it != tabs_.end()) {
        selected_ = static_cast<std::size_t>(it - tabs_.begin());
    } else if (tabs_.empty()) {
        selected_ = kNoSelection;
    } else if (selected_ == kNoSelection || selected_ >= tabs_.size()) {
        selected_ = 0;
    }
    refreshItems();
    auto newSelected = selectedViewController();
    showSelectedView();
    updateTabBarVisibility();
    switchShownChild(oldSelected, newSelected, animated, SwitchOrder::Tab);

    for (auto& vc : oldTabs) {
        if (std::find(tabs_.begin(), tabs_.end(), vc) != tabs_.end()) continue;
        if (vc->parent().get() != this) continue;
        vc->willMoveToParentViewController(nullptr);
        releaseChild(vc);
        if (auto v = vc->viewIfLoaded(); v && v->superview() && v->superview() == viewIfLoaded()) v->removeFromSuperview();
        vc->didMoveToParentViewController(nullptr);
    }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& vc) {
    auto it = std::find(tabs_.begin(), tabs_.end(), vc);
    if (it != tabs_.end()) setSelectedIndex(static_cast<std::size_t>(it - tabs_.begin()));
}

void TabBarController::setSelectedIndex(std::size_t index) {
    if (index >= tabs_.size() || index == selected_) return;
    auto keep = shared_from_this();
    auto oldSelected = selectedViewController();
    selected_ = index;
    auto newSelected = selectedViewController();
    tabBar()->setSelectedIndex(selected_);
    showSelectedView();
    updateTabBarVisibility();
    switchShownChild(oldSelected, newSelected, false, SwitchOrder::Tab);
}

void TabBarController::userSelect(std::size_t index) {
    if (index >= tabs_.size()) return;
    auto keep = shared_from_this();
    auto vc = tabs_[index];
    auto d = delegate();
    if (d && !d->shouldSelectViewController(*this, vc)) return;
    if (index == selected_) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) nav->popToRoot(true);
    } else {
        setSelectedIndex(index);
    }
    if (auto d2 = delegate()) d2->didSelectViewController(*this, vc);
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
    if (!bar_) {
        bar_ = std::make_shared<TabBar>();
        wireBar();
        refreshItems();
    }
    return bar_;
}

void TabBarController::wireBar() {
    std::weak_ptr<TabBarController> weak = std::static_pointer_cast<TabBarController>(shared_from_this());
    bar_->setSelectionHandler([weak](std::size_t index) {
        if (auto self = weak.lock()) self->userSelect(index);
    });
}

void TabBarController::setTabBar(const std::shared_ptr<TabBar>& bar) {
    if (!bar || bar == bar_) return;
    auto old = bar_;
    bar_ = bar;
    if (old) {
        bar_->setFrame(old->frame());
        bar_->hidden = old->hidden;
        old->setSelectionHandler(nullptr);
        old->setItems({});
    }
    wireBar();
    refreshItems();
    if (auto container = viewIfLoaded()) {
        if (old && old->superview() == container) {
            container->insertSubviewAbove(bar_, old);
            old->removeFromSuperview();
        } else {
            container->addSubview(bar_);
        }
        layout();
    }
}

void TabBarController::refreshItems() {
    if (!bar_) return;
    std::vector<TabBarItemPtr> items;
    for (auto& vc : tabs_) items.push_back(vc->tabBarItem());
    bar_->setItems(std::move(items));
    bar_->setSelectedIndex(selected_ < tabs_.size() ? std::optional<std::size_t>(selected_) : std::nullopt);
}

void TabBarController::updateTabBarVisibility() {
    auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    tabBar()->hidden = nav && nav->hidesBottomBar();
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
    if (auto vc = selectedViewController()) return {vc};
    return {};
}

void TabBarController::loadView() {
    auto container = std::make_shared<ContainerView>(Screen::main().bounds());
    std::weak_ptr<TabBarController> weak = std::static_pointer_cast<TabBarController>(shared_from_this());
    container->onLayout = [weak] {
        if (auto self = weak.lock()) self->layout();
    };
    setView(container);
    auto bar = tabBar();
    container->addSubview(bar);
    layout();
    showSelectedView();
}

void TabBarController::layout() {
    auto container = viewIfLoaded();
    if (!container) return;
    Rect b = container->bounds();
    if (auto shown = shownView_.lock()) shown->setFrame(b);
    if (bar_) {
        double h = bar_->frame().height() > 0 ? bar_->frame().height() : TabBar::kHeight;
        bar_->setFrame(Rect(b.x(), b.maxY() - h, b.width(), h));
    }
}

void TabBarController::showSelectedView() {
    auto container = viewIfLoaded();
    if (!container) return;
    auto vc = selectedViewController();
    ViewPtr v = vc ? vc->view() : nullptr;
    auto shown = shownView_.lock();
    if (shown && shown != v && shown->superview() == container) shown->removeFromSuperview();
    if (v) {
        v->setFrame(container->bounds());
        if (v->superview() != container) {
            if (bar_ && bar_->superview() == container) {
                container->insertSubviewBelow(v, bar_);
            } else {
                container->addSubview(v);
            }
        }
    }
    shownView_ = v;
}

}  // namespace kit
