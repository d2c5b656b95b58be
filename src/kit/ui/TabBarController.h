#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "kit/ui/TabBarControllerDelegate.h"
#include "kit/ui/ViewController.h"

namespace kit {

class TabBar;

// Children side by side, one shown at a time, chosen with the tab bar.
// The selected child's view fills the controller's view; the tab bar lies
// over its bottom 49 points.
//
// Selecting another child (by code or by a tap on its item) makes the
// selected one disappear and the new one appear while the controller is
// shown, in UIKit's order: new-will, old-will, old-did, new-did. A tap on
// the item of the selected tab pops its navigation controller to the root.
// The delegate hears of taps only.
class TabBarController : public ViewController {
public:
    static constexpr std::size_t kNoSelection = static_cast<std::size_t>(-1);

    TabBarController();
    ~TabBarController() override;
    std::string className() const override { return "TabBarController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);

    std::size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& vc);

    // What a tap on item `index` does: asks the delegate, selects (or pops
    // the selected navigation controller to its root), tells the delegate.
    void userSelect(std::size_t index);

    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    // The bar (a plain TabBar unless replaced).
    std::shared_ptr<TabBar> tabBar();
    // Puts `bar` in place of the current bar: it takes over the items, the
    // selection, the frame and the hidden state.
    void setTabBar(const std::shared_ptr<TabBar>& bar);

    // Hides the bar while the selected navigation controller shows a
    // controller that asks to hide it (called by navigation controllers).
    void updateTabBarVisibility();
    // Re-reads the children's tab bar items.
    void refreshItems();

    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    void loadView() override;

private:
    void showSelectedView();
    void layout();
    void wireBar();

    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::size_t selected_ = kNoSelection;
    std::shared_ptr<TabBar> bar_;
    std::weak_ptr<View> shownView_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace kit
