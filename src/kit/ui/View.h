#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Canvas.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Image.h"
#include "kit/ui/Path.h"
#include "kit/ui/Touch.h"

namespace kit {

class ViewController;
class View;
using ViewPtr = std::shared_ptr<View>;
struct Presentation;
class Animator;

// The base of everything on screen. Views are owned by shared_ptr: a
// superview owns its subviews; the superview link is weak.
//
// Geometry follows UIKit: a view keeps its center (in the superview's
// bounds coordinates), its bounds (own coordinates; the origin is the
// scroll offset) and a transform about its center. frame() is the box
// around the transformed bounds in the superview's coordinates.
//
// Drawing (done by the render layer): for each visible view, in the
// superview's bounds coordinates, concat(transformToSuperview()), then the
// shadow, background (rounded by cornerRadius), draw(), the subviews
// (clipped to the rounded bounds when masksToBounds), then the border on
// top; alpha applies to the view and its subviews as one group.
class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- identity -------------------------------------------------------
    // Class name for the screen driver ("View", "Label", "Button", ...);
    // app classes override it with their own name.
    virtual std::string className() const { return "View"; }
    // The text a user sees on this view (labels, buttons, fields); "" for
    // views that show none themselves.
    virtual std::string accessibleText() const { return {}; }
    // True for the window at the root of a tree.
    virtual bool isWindow() const { return false; }
    long tag = 0;

    // ---- geometry -------------------------------------------------------
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point c);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    // Maps own bounds coordinates to the superview's bounds coordinates.
    AffineTransform transformToSuperview() const;

    // UIKit-style conversions. A null view means the window (root)
    // coordinates. Views in different trees convert through their roots.
    Point convertPointTo(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    // Preferred size (labels and buttons measure their content).
    virtual Size sizeThatFits(Size size) const { return bounds_.size; }
    void sizeToFit();

    // ---- look -----------------------------------------------------------
    Color backgroundColor = Color::clear();
    double alpha = 1.0;
    bool hidden = false;
    bool opaque = false;
    ContentMode contentMode = ContentMode::ScaleToFill;
    // Layer look.
    double cornerRadius = 0;
    bool masksToBounds = false;
    void setClipsToBounds(bool on) { masksToBounds = on; }
    bool clipsToBounds() const { return masksToBounds; }
    double borderWidth = 0;
    Color borderColor = Color::black();
    Color shadowColor = Color::black();
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    double shadowOpacity = 0;
    std::optional<Path> shadowPath;  // the bounds (rounded) when unset
    Shadow shadow() const { return {shadowColor, shadowOffset, shadowRadius, shadowOpacity}; }

    // Own content in bounds coordinates (the canvas origin is the bounds
    // origin). `dirty` is the part of the bounds being drawn. The base
    // draws nothing (background and border are the render layer's part).
    virtual void draw(Canvas& canvas, const Rect& dirty) {}
    // Whether a user could see this view and its subtree (model values:
    // what touches and finders go by).
    bool isVisibleForDrawing() const { return !hidden && alpha >= 0.01; }

    // ---- what the screen shows --------------------------------------------
    // The model values above change at once; while an animation moves one of
    // them, the screen shows it on its way there (at the main run loop's
    // clock). The render layer draws these; without an animation they are
    // the model values.
    Point presentedCenter() const;
    Rect presentedBounds() const;
    AffineTransform presentedTransform() const;
    double presentedAlpha() const;
    Color presentedBackgroundColor() const;
    // transformToSuperview() of the presented values.
    AffineTransform presentedTransformToSuperview() const;
    // The frame the screen shows now (in the superview's coordinates).
    Rect presentedFrame() const;
    // Whether the render layer draws this view now (shown, or kept shown by
    // a transition; presented alpha >= 0.01).
    bool isShownForDrawing() const;
    // Animations, ghosts and the like of this view; null while none.
    const Presentation* presentation() const { return presentation_.get(); }

    // ---- hierarchy ------------------------------------------------------
    ViewPtr superview() const;
    // The superview without taking a reference (valid while it lives; set
    // also for subviews added inside a constructor).
    View* superviewPointer() const { return superview_; }
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    void addSubview(const ViewPtr& view);
    void insertSubview(const ViewPtr& view, std::size_t index);
    void insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling);
    void insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const ViewPtr& view);
    void sendSubviewToBack(const ViewPtr& view);
    void exchangeSubviews(std::size_t a, std::size_t b);
    bool isDescendantOf(const View* ancestor) const;  // true for itself
    // Depth first, this view first; nullptr when none has the tag.
    ViewPtr viewWithTag(long tag);
    // The window at the root of this view's tree, if it is in one.
    ViewPtr window() const;
    // The root of this view's tree (itself when it has no superview).
    ViewPtr root();

    // The controller whose view this is (set by the controller layer).
    void setOwningViewController(std::weak_ptr<ViewController> vc) { controller_ = std::move(vc); }
    std::shared_ptr<ViewController> owningViewController() const { return controller_.lock(); }

    // Hooks.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(View* newWindow) {}
    virtual void didMoveToWindow() {}
    // Also when a subview already here is put in front of others (added
    // again, inserted at another place, brought to the front).
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // ---- layout ---------------------------------------------------------
    virtual void layoutSubviews() {}
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lay out this view (when needed), then its subviews, top down.
    void layoutIfNeeded();
    // Drawing is immediate in this kit; kept so screens can say it.
    void setNeedsDisplay() {}

    // ---- touches --------------------------------------------------------
    bool userInteractionEnabled = true;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    // The deepest view that takes a touch at `p` (own bounds coordinates):
    // none when hidden, alpha < 0.01, interaction off or !pointInside(p);
    // else the front-most subview that answers, else this view.
    //
    // At the root of a tree (a view without superview), a touch that lands
    // on a view that does not use it (no control, no gesture recognizer on
    // the way up to the target's branch) goes instead to the nearest control
    // or gesture view drawn smaller than kMinTouchTarget in either direction
    // whose frame, grown about its centre to that size, holds the point;
    // the target must lie in front of the view the touch landed on and be
    // reachable at its own centre. A touch within a neighbour's drawn frame
    // stays the neighbour's.
    virtual ViewPtr hitTest(Point p);
    static constexpr double kMinTouchTarget = 44;
    virtual bool pointInside(Point p) const;
    // True when the view and all its ancestors take touches.
    bool canReceiveTouches() const;

    // The default passes the touch on to the superview (the next responder).
    virtual void touchesBegan(const Touch& t);
    virtual void touchesMoved(const Touch& t);
    virtual void touchesEnded(const Touch& t);
    virtual void touchesCancelled(const Touch& t);

    // ---- gestures -------------------------------------------------------
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // ---- first responder ------------------------------------------------
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder when it is this view or lies inside it.
    // Without `force` the responder may refuse; returns whether none is left.
    bool endEditing(bool force);
    static ViewPtr firstResponder();

    // ---- animations -----------------------------------------------------
    // The changes are applied at once (code reads the new values); the
    // screen shows every property they changed (center, bounds, frame,
    // transform, alpha, background colour) moving there from where it was
    // shown, with the ease-in-ease-out curve, from `delay` for `duration`.
    // completion(true) runs when the run loop's clock reaches now + delay +
    // duration; completion(false) as soon as everything it waited for was
    // ended early (see Animator::animate).
    using Changes = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    static void animate(double duration, Changes changes, Completion completion = nullptr);
    static void animate(double duration, double delay, Changes changes, Completion completion = nullptr);
    // A transition of one view's content. With kTransitionCrossDissolve the
    // view's old look fades into the new one over `duration`; other options
    // change it at once. The completion runs as for animate().
    static constexpr unsigned kTransitionCrossDissolve = 5u << 20;
    static constexpr unsigned kTransitionMask = 7u << 20;
    static void transition(const ViewPtr& view, double duration, unsigned options, Changes changes,
                           Completion completion = nullptr);
    // Number of animation completions still waiting (tests).
    static std::size_t pendingAnimations();

    // Every view that exists, oldest first (the animator compares them
    // before and after an animation's changes).
    template <class F>
    static void forEachView(F&& f) {
        for (View* v = firstLive(); v; v = v->nextLive_) f(*v);
    }
    // Unique to this view in the process (an address may be reused).
    std::uint64_t serial() const { return serial_; }

protected:
    // For first-responder bookkeeping of subclasses.
    static void setFirstResponder(const ViewPtr& v);
    static void clearFirstResponder(const View* v);
    // True while endEditing(true) makes the responder resign: text inputs
    // then resign even when their delegate says no.
    static bool forcingResign();

    // Called when bounds.size changed (views that lay out content override).
    virtual void boundsSizeDidChange(Size oldSize) {}

private:
    friend class Animator;
    static View* firstLive();
    void link();
    // hitTest without the small targets' room.
    ViewPtr hitTestHere(Point p);
    ViewPtr nearbySmallTarget(Point p, const ViewPtr& hit);
    void notifyWillMoveToWindow(View* newWindow);
    void notifyDidMoveToWindow();
    void insertAt(const ViewPtr& view, std::size_t index);
    View* windowPointer() const;
    Point pointToRoot(Point p) const;
    Point pointFromRoot(Point p) const;

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    View* superview_ = nullptr;  // the superview owns us; it clears this when it goes
    std::vector<ViewPtr> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    std::weak_ptr<ViewController> controller_;
    bool needsLayout_ = true;
    std::unique_ptr<Presentation> presentation_;
    // The list of every view (forEachView).
    View* prevLive_ = nullptr;
    View* nextLive_ = nullptr;
    std::uint64_t serial_ = 0;
};

// make_shared for views: `auto l = kit::make<Label>(Rect(0, 0, 100, 20));`
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace kit
