#pragma once
#include <memory>
#include <vector>

#include "kit/ui/ViewController.h"

namespace kit {

class NavigationBar;

// A stack of controllers with a navigation bar. Only the top controller's
// view is in the navigation controller's view, under the bar; it fills the
// whole view (the bar lies over its top).
//
// Push, pop, pop to root, pop to a controller and setViewControllers change
// the stack at once and, while the navigation controller is shown, tell the
// leaving top controller that it will and did disappear and the new one that
// it will and did appear (in UIKit's order: from-will, to-will, from-did,
// to-did). Popped controllers are released unless someone else holds them.
//
// Inside a tab bar controller, the tab bar is hidden while a controller
// above the root of the stack has hidesBottomBarWhenPushed.
class NavigationController : public ViewController {
public:
    NavigationController();
    // The root is adopted when the controller is first used.
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;
    std::string className() const override { return "NavigationController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers();
    std::shared_ptr<ViewController> topViewController();
    // The top controller, or what the navigation controller presents.
    std::shared_ptr<ViewController> visibleViewController();

    void push(const std::shared_ptr<ViewController>& vc, bool animated);
    // Pops the top controller (never the root); returns it or null.
    std::shared_ptr<ViewController> pop(bool animated);
    // Returns the popped controllers, bottom first.
    std::vector<std::shared_ptr<ViewController>> popToRoot(bool animated);
    // Pops down to `vc` (nothing when it is not on the stack).
    std::vector<std::shared_ptr<ViewController>> popTo(const std::shared_ptr<ViewController>& vc, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden();
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // The tab bar item of the root controller, unless one was set on the
    // navigation controller itself.
    std::shared_ptr<TabBarItem> tabBarItem() override;

    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    void loadView() override;
    void viewDidAppear(bool animated) override;
    // Insets the top controller's first scroll view by the bars over it.
    void adjustScrollViewInsets();

    // Whether a controller above the root asks to hide the bottom bar.
    bool hidesBottomBar();

private:
    void adoptPendingRoot();
    // Applies a new stack: adopts and releases children, swaps the shown
    // view, updates bar and tab bar, then runs the appearance calls.
    void applyStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
    void showTopView();
    void slide(const ViewPtr& oldView, bool pushed, bool barBefore, const std::vector<ViewPtr>& barViewsBefore,
               const ViewPtr& barPicture, bool tabBarBefore);
    void updateBar();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<ViewController> pendingRoot_;
    std::shared_ptr<NavigationBar> bar_;
    std::weak_ptr<View> shownView_;
};

}  // namespace kit
