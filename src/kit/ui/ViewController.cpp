/*
 * Implements a screen controller: lazy view loading, a four-state appearance machine whose
 * will/did calls are passed on to appearanceChildren, containment with owned children and weak
 * parents, and modal presentation chains kept on each root ancestor. Transitions run every begin
 * call first and then the end calls, and a global generation counter lets a transition notice that
 * a callback started another. present and dismissPresented change the window at once, run the
 * appearance calls, then may start an animation that draws views already removed from the window
 * as ghosts. Several methods call shared_from_this, so controllers must be owned by a shared_ptr.
 */
#include "kit/ui/ViewController.h"

#include <algorithm>
#include <cstdint>

#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Animation.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
// Bumped by every transition; a transition that sees it change while it
// runs knows that a callback started another one and stops beginning more.
std::uint64_t g_transitionGeneration = 0;
}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // Hands the view an empty owner so it no longer refers back to a controller that is being
    // destroyed.
    if (view_) view_->setOwningViewController({});
}

ViewPtr ViewController::view() {
    // loadingView_ blocks re-entry: a view() call made from inside loadView returns the current
    // view_ (possibly null) instead of loading again.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // A loadView override that installs no view still gets a plain view sized to the main
        // screen.
        if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(const ViewPtr& view) {
    // Installing the same view does nothing; otherwise the old view loses its owner before the new
    // one gets this controller as a weak owner.
    if (view_ == view) return;
    if (view_) view_->setOwningViewController({});
    view_ = view;
    if (view_) view_->setOwningViewController(weak_from_this());
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::main().bounds())); }

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // Repeated calls are ignored: appearing while Appearing or Appeared, or disappearing while
        // Disappearing or Disappeared, returns before any callback. The state is set before the
        // will-callback so that the callback already sees it.
        if (isShowing()) return;
        view();  // a controller appears with its view loaded
        appearState_ = AppearState::Appearing;
        appearAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (!isShowing()) return;
        appearState_ = AppearState::Disappearing;
        appearAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // The callback may have moved this controller on already.
    bool stillAppearing = appearing ? appearState_ == AppearState::Appearing
                                    : appearState_ == AppearState::Disappearing;
    if (!stillAppearing) return;
    for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    // Holds this controller alive in case a did-callback drops its last owner. From Appeared or
    // Disappeared no callback fires, but children are still ended. Example: will-appear, then
    // will-disappear before the end, leaves Disappearing, so the end sends viewDidDisappear.
    auto keep = shared_from_this();
    if (appearState_ == AppearState::Appearing) {
        appearState_ = AppearState::Appeared;
        viewDidAppear(appearAnimated_);
    } else if (appearState_ == AppearState::Disappearing) {
        appearState_ = AppearState::Disappeared;
        viewDidDisappear(appearAnimated_);
    }
    for (const auto& child : appearanceChildren()) child->endAppearanceTransition();
}

void ViewController::runTransition(const std::vector<Step>& begins,
                                   const std::vector<std::shared_ptr<ViewController>>& ends, bool animated) {
    // A nested transition started from a callback bumps the counter, so the loop stops before the
    // next step. Example: if the first step's viewWillDisappear starts another transition, the
    // second controller is never begun and, as it is not in begun, is never ended.
    const std::uint64_t generation = ++g_transitionGeneration;
    std::vector<std::shared_ptr<ViewController>> begun;
    for (const auto& step : begins) {
        if (!step.vc) continue;
        if (generation != g_transitionGeneration) break;
        begun.push_back(step.vc);
        step.vc->beginAppearanceTransition(step.appearing, animated);
    }
    for (const auto& vc : ends) {
        // Only controllers that were begun are ended, in the order of ends, so will and did calls
        // stay paired.
        if (vc && std::find(begun.begin(), begun.end(), vc) != begun.end()) vc->endAppearanceTransition();
    }
}

void ViewController::switchShownChild(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated, SwitchOrder order) {
    // Swapping a child for itself is a no-op. keep holds the container alive while callbacks run.
    if (from == to) return;
    auto keep = shared_from_this();
    std::vector<Step> begins;
    if (order == SwitchOrder::Navigation) {
        begins = {{from, false}, {to, true}};
    } else {
        begins = {{to, true}, {from, false}};
    }
    switch (appearState_) {
    case AppearState::Disappeared:
        // A container out of view switches children silently, and neither child hears anything.
        return;
    case AppearState::Disappearing:
        // `from` was told that it goes along with this container.
        if (from) from->endAppearanceTransition();
        return;
    case AppearState::Appearing:
    case AppearState::Appeared:
        break;
    }
    // `to` finishes appearing when this container does, if it is appearing.
    std::vector<std::shared_ptr<ViewController>> ends{from};
    // While the container is only Appearing, to is begun here but is ended by the container's own
    // endAppearanceTransition. Example for an Appeared container with Navigation order: from-will,
    // to-will, from-did, to-did.
    if (appearState_ == AppearState::Appeared) ends.push_back(to);

    // A callback of one step may change what this container shows (a tab
    // that presents the sign-in screen from its viewWillAppear covers the
    // whole tab bar controller). Each step is therefore weighed against what
    // holds when it comes: a controller appears only while this container
    // shows it and is itself in view; one that it no longer shows is told
    // that it disappears, so that none is left believing it is in view (and
    // then skips its next viewWillAppear).
    auto shownHere = [this](const std::shared_ptr<ViewController>& vc) {
        // The caller must already have made appearanceChildren return the new child. Otherwise to
        // fails the check below and is skipped.
        if (!isShowing()) return false;
        const auto shown = appearanceChildren();
        return std::find(shown.begin(), shown.end(), vc) != shown.end();
    };
    // Bumping the counter stops any outer runTransition from beginning further steps. This loop
    // does not check it; it re-checks each step instead.
    ++g_transitionGeneration;
    std::vector<std::shared_ptr<ViewController>> begun;
    for (const auto& step : begins) {
        // A step runs only when its direction matches what is now true. Example: with Tab order,
        // if to's viewWillAppear covers the container, from is then not shown here and still
        // begins disappearing.
        if (!step.vc || shownHere(step.vc) != step.appearing) continue;
        begun.push_back(step.vc);
        step.vc->beginAppearanceTransition(step.appearing, animated);
    }
    for (const auto& vc : ends) {
        if (vc && std::find(begun.begin(), begun.end(), vc) != begun.end()) vc->endAppearanceTransition();
    }
}

// Entries that are not children, and repeats, are dropped. Example: children [A,B,C] with order
// [C,X,C,A] become [C,A,B].
void ViewController::orderChildren(const std::vector<std::shared_ptr<ViewController>>& order) {
    std::vector<std::shared_ptr<ViewController>> sorted;
    for (const auto& vc : order) {
        if (std::find(children_.begin(), children_.end(), vc) != children_.end() &&
            std::find(sorted.begin(), sorted.end(), vc) == sorted.end())
            sorted.push_back(vc);
    }
    for (const auto& vc : children_) {
        if (std::find(sorted.begin(), sorted.end(), vc) == sorted.end()) sorted.push_back(vc);
    }
    children_ = std::move(sorted);
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    // Both accessors create their item on first use, so setting a title always makes both items.
    navigationItem()->setTitle(title);
    tabBarItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    // The item takes the current title only when it is created; later titles arrive through
    // setTitle.
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>();
        tabBarItem_->setTitle(title_);
    }
    return tabBarItem_;
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    // Null, self, or a child already owned by this controller is ignored, so the move hooks never
    // repeat. No appearance calls are made here.
    if (!child || child.get() == this) return;
    if (child->parent().get() == this) return;
    child->willMoveToParentViewController(this);
    adoptChild(child);
    child->didMoveToParentViewController(this);
}

void ViewController::removeFromParent() {
    auto p = parent();
    if (!p) return;
    // The parent's children_ may hold the last strong reference, so keep holds it until didMove
    // has run.
    auto keep = shared_from_this();
    willMoveToParentViewController(nullptr);
    p->releaseChild(keep);
    didMoveToParentViewController(nullptr);
}

void ViewController::adoptChild(const std::shared_ptr<ViewController>& child) {
    // A child held by another parent is released from it first, without that parent's hooks. The
    // find check prevents duplicate entries.
    if (auto old = child->parent(); old && old.get() != this) old->releaseChild(child);
    if (std::find(children_.begin(), children_.end(), child) == children_.end()) children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::releaseChild(const std::shared_ptr<ViewController>& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // parent_ is cleared before erase, because child may refer to the vector element that erase
    // destroys.
    child->parent_.reset();
    children_.erase(it);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The search starts at the parent and ends at the first match, so the nearest container wins
    // and this controller itself is never returned.
    for (auto p = parent(); p; p = p->parent()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent(); p; p = p->parent()) {
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(p)) return tabs;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::rootAncestor() const {
    // In a const method shared_from_this yields a pointer to const, hence the cast. A controller
    // without a parent returns itself.
    auto self = std::const_pointer_cast<ViewController>(shared_from_this());
    while (auto p = self->parent()) self = p;
    return self;
}

std::shared_ptr<Window> ViewController::window() const {
    // Does not load the view; an unloaded controller has no window.
    if (!view_) return nullptr;
    return std::dynamic_pointer_cast<Window>(view_->window());
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    // Presentation links live on the root ancestor, so a child of a presented screen reports its
    // root's presenter.
    return rootAncestor()->presenting_.lock();
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    return rootAncestor()->presented_;
}

void ViewController::present(const std::shared_ptr<ViewController>& vc, bool animated, Completion completion) {
    // A null vc, like each refused case below, returns without running completion.
    if (!vc) return;
    auto presenter = rootAncestor();
    if (presenter->presented_) {
        Log::line("Attempt to present " + vc->className() + " on " + presenter->className() +
                  " which is already presenting " + presenter->presented_->className());
        return;
    }
    if (vc == presenter || vc->parent() || !vc->presenting_.expired() || vc->window()) {
        Log::line("Attempt to present " + vc->className() + " which is already shown");
        return;
    }
    auto win = presenter->window();
    if (!win) {
        Log::line("Attempt to present " + vc->className() + " on " + presenter->className() +
                  " whose view is not in the window hierarchy");
        return;
    }
    // The links are set before loading and before the callbacks, so those callbacks already see
    // presentedViewController.
    presenter->presented_ = vc;
    vc->presenting_ = presenter;
    vc->view();  // loads before the presenter hears that it goes
    win->showPresentedView(presenter, vc);
    // Taken before hideCoveredView removes the presenter's view from the window; it is then used
    // for the ghost.
    const ViewPtr covered = presenter->viewIfLoaded();
    const bool over = vc->modalPresentationStyle == ModalPresentationStyle::OverFullScreen;
    if (over) {
        // An OverFullScreen screen begins and ends alone. FullScreen sends presenter-will,
        // vc-will, vc-did, presenter-did.
        runTransition({{vc, true}}, {vc}, animated);
    } else {
        runTransition({{presenter, false}, {vc, true}}, {vc, presenter}, animated);
        // The covered controller's view leaves the window until it is
        // uncovered again (unless a callback dismissed meanwhile).
        if (presenter->presented_ == vc) win->hideCoveredView(presenter);
    }
    // Skipped when a callback has already dismissed vc.
    if (animated && presenter->presented_ == vc) {
        // A full-screen one rises from the bottom over the screen it covers
        // (still shown until it is covered); an alert fades in.
        auto shown = vc->viewIfLoaded();
        if (shown && shown->superview() == win) {
            Animator::Timing timing;
            if (over) {
                timing.duration = TransitionTimes::kAlertIn;
                if (!vc->animateOverScreen(true, timing.duration)) Animator::fade(*shown, 0, 1, timing);
            } else {
                timing.duration = TransitionTimes::kPresent;
                Animator::slide(*shown, Point(0, win->bounds().height()), Point(), timing);
                // The covered view has left the window, so a ghost of it is drawn beside the shown
                // view until the slide ends.
                if (covered && !covered->superviewPointer())
                    Animator::addGhost(*win, covered, shown, RunLoop::main().now() + timing.duration);
            }
            Animator::beginTransition(timing.duration);
        }
    }
    // Runs synchronously before any animation finishes.
    if (completion) completion();
}

void ViewController::dismiss(bool animated, Completion completion) {
    // If the root presents something, that chain is dismissed. Otherwise, if the root is itself
    // presented, its presenter dismisses it. If neither holds, nothing happens and completion does
    // not run.
    auto root = rootAncestor();
    if (root->presented_) {
        root->dismissPresented(animated, std::move(completion));
    } else if (auto presenter = root->presenting_.lock()) {
        presenter->dismissPresented(animated, std::move(completion));
    }
}

void ViewController::dismissPresented(bool animated, Completion completion) {
    auto keep = shared_from_this();
    auto presented = presented_;
    if (!presented) return;
    // The one on top of the chain is what the user sees leave.
    auto top = presented;
    while (top->presented_) top = top->presented_;
    // Falls back to this controller's window when the top view is not in one.
    auto win = top->window();
    if (!win) win = window();

    // The presenter's view is restored before the calls, so it is in the window at viewWillAppear.
    // Controllers between presented and top hear nothing; a presenter still Appeared ignores the
    // begin, and its end fires no callback.
    if (win) win->uncoverView(keep, top);
    // A presenter that stayed in view (under an alert) is shown already and
    // hears nothing.
    runTransition({{top, false}, {keep, true}}, {keep, top}, animated);

    // What the user sees leave goes down (an alert fades), drawn where it
    // was until then.
    ViewPtr leaving;
    std::weak_ptr<View> under;
    const bool over = top->modalPresentationStyle == ModalPresentationStyle::OverFullScreen;
    if (animated && win && presented_ == presented) {
        leaving = top->viewIfLoaded();
        if (leaving && leaving->superview() == win) {
            const auto& siblings = win->subviews();
            for (std::size_t i = 0; i < siblings.size(); ++i)
                if (siblings[i] == leaving && i + 1 < siblings.size()) under = siblings[i + 1];
        } else {
            leaving.reset();
        }
    }

    // Unlink the chain above this controller; dropping presented_ releases it.
    if (presented_ == presented) {
        // Skipped if a callback already changed presented_. Each controller in the chain loses its
        // presenter, and its view leaves the window.
        for (auto p = presented; p; p = p->presented_) {
            p->presenting_.reset();
            if (win) win->removePresentedView(p);
        }
        std::vector<std::shared_ptr<ViewController>> chain;
        // The chain is collected first, because resetting presented_ while walking would cut off
        // the next link.
        for (auto p = presented; p; p = p->presented_) chain.push_back(p);
        for (auto& p : chain) p->presented_.reset();
        presented_.reset();
    }
    // Animates only a view that really left the window; the ghost lasts exactly the animation's
    // duration.
    if (leaving && !leaving->superviewPointer()) {
        Animator::Timing timing;
        timing.duration = over ? TransitionTimes::kAlertOut : TransitionTimes::kPresent;
        if (over) {
            if (!top->animateOverScreen(false, timing.duration)) Animator::fade(*leaving, 1, 0, timing);
        } else {
            Animator::slide(*leaving, Point(), Point(0, win->bounds().height()), timing);
        }
        Animator::addGhost(*win, leaving, under, RunLoop::main().now() + timing.duration);
        Animator::beginTransition(timing.duration);
    }
    if (completion) completion();
}

}  // namespace kit
