#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class Window;

// A screen. Its view is made lazily: the first call of view() runs
// loadView() (a plain view with the main screen's bounds unless a subclass
// makes its own) and then viewDidLoad().
//
// Appearance follows UIKit: containers (navigation, tab bar, presentation)
// tell a controller viewWillAppear/viewDidAppear and
// viewWillDisappear/viewDidDisappear as it comes into view and leaves it.
// A container hears of a transition before the children that it passes it
// on to. Calls are balanced: a controller that is told it will appear and
// then, before it did, that it will disappear, ends with viewDidDisappear.
//
// Ownership: a parent owns its children, a presenting controller the one it
// presents; parent, presenter and the containers found from a controller are
// weak back references.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    using Completion = std::function<void()>;
    enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Class name for the screen driver; app screens override it.
    virtual std::string className() const { return "ViewController"; }

    // ---- view -----------------------------------------------------------
    // Loads the view on first access.
    ViewPtr view();
    ViewPtr viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    // Installs a view (as loadView implementations do).
    void setView(const ViewPtr& view);

    // ---- lifecycle hooks ------------------------------------------------
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void didReceiveMemoryWarning() {}
    virtual void willMoveToParentViewController(ViewController* parent) {}
    virtual void didMoveToParentViewController(ViewController* parent) {}

    AppearState appearState() const { return appearState_; }
    // True between viewWillAppear and viewWillDisappear.
    bool isShowing() const {
        return appearState_ == AppearState::Appearing || appearState_ == AppearState::Appeared;
    }

    // Drives the appearance calls of this controller and of the children it
    // shows (appearanceChildren). Containers call these; a screen that
    // embeds children in its own view may call them for its children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children that appear and disappear with this controller: all
    // children by default, the top one of a navigation controller, the
    // selected one of a tab bar controller.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const { return children_; }

    // ---- title and items -------------------------------------------------
    const std::string& title() const { return title_; }
    // Also titles the navigation item and the tab bar item.
    virtual void setTitle(const std::string& title);
    std::shared_ptr<NavigationItem> navigationItem();
    // Made on first use (titled with the controller's title).
    virtual std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
    // Whether a navigation controller inside a tab bar controller hides the
    // tab bar while this controller is on its stack (above the root).
    bool hidesBottomBarWhenPushed = false;
    // When the view's first subview is a scroll view (or a web view), a
    // navigation controller insets it by the visible navigation bar (64) and
    // tab bar (49), as the phone does for bars that content scrolls under.
    bool automaticallyAdjustsScrollViewInsets = true;
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed = on; }

    // ---- containment ------------------------------------------------------
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    // Plain containment: the caller adds the child's view where it wants it.
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    // The nearest navigation / tab bar controller among the ancestors.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    // The window that shows this controller's view, if any.
    std::shared_ptr<Window> window() const;

    // ---- presentation -------------------------------------------------------
    // FullScreen: the presented controller covers the presenter, which
    // disappears meanwhile. OverFullScreen (alerts): the presenter stays in
    // view and hears nothing.
    enum class ModalPresentationStyle { FullScreen, OverFullScreen };
    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;
    // Presented over the screen (OverFullScreen) with an animation: true when
    // the controller moves its own view in or out over `duration` (an action
    // sheet rises); otherwise its view fades as a whole.
    virtual bool animateOverScreen(bool appearing, double duration) { return false; }
    // Shows `vc` full screen over this controller's window. The presenting
    // controller is the root-most ancestor of this controller (a tab root
    // presents through its tab bar controller). Nothing happens when that
    // controller already presents one, when `vc` is already shown somewhere
    // or when this controller is not in a window. The change is made at
    // once; `completion` runs after the appearance calls.
    void present(const std::shared_ptr<ViewController>& vc, bool animated, Completion completion = nullptr);
    // Called on a presenting controller: dismisses what it presents (with
    // everything presented above that). Called on a presented controller
    // (or a child of one) that presents nothing: dismisses itself.
    void dismiss(bool animated, Completion completion = nullptr);
    // The controller that presented this one (or its root-most ancestor).
    std::shared_ptr<ViewController> presentingViewController() const;
    // The controller that this one (or its root-most ancestor) presents.
    std::shared_ptr<ViewController> presentedViewController() const;
    bool isBeingPresented() const { return !presenting_.expired(); }

    // The root-most ancestor (itself without a parent).
    std::shared_ptr<ViewController> rootAncestor() const;

protected:
    // Containers call these to adopt and release children without the
    // appearance calls that plain containment leaves to the caller.
    void adoptChild(const std::shared_ptr<ViewController>& child);
    void releaseChild(const std::shared_ptr<ViewController>& child);
    // Runs begin for each of `begins` (stopping when another transition
    // starts meanwhile), then ends every controller it began, in `ends`
    // order. Containers use it for their switches.
    struct Step {
        std::shared_ptr<ViewController> vc;
        bool appearing;
    };
    static void runTransition(const std::vector<Step>& begins,
                              const std::vector<std::shared_ptr<ViewController>>& ends, bool animated);
    // A container swaps the child it shows from `from` to `to`: while the
    // container is shown, `from` disappears and `to` appears. Navigation
    // order: from-will, to-will, from-did, to-did; tab order: to-will,
    // from-will, from-did, to-did. While the container itself is still
    // appearing, `to` completes with it; while it is disappearing, `to`
    // stays out of view.
    enum class SwitchOrder { Navigation, Tab };
    void switchShownChild(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                          bool animated, SwitchOrder order);
    // Puts the children in this order (others keep their place after them).
    void orderChildren(const std::vector<std::shared_ptr<ViewController>>& order);
    // The tab bar item set on (or made for) this controller itself.
    std::shared_ptr<TabBarItem> ownTabBarItem() const { return tabBarItem_; }

private:
    friend class Window;
    void dismissPresented(bool animated, Completion completion);

    ViewPtr view_;
    bool loadingView_ = false;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<ViewController> presented_;
    AppearState appearState_ = AppearState::Disappeared;
    bool appearAnimated_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace kit
