#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "ViewTestSupport.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TouchDispatcher.h"
#include "kit/ui/View.h"

using namespace kit;

namespace {

// A bar whose centre button stands above its top edge, as a tab bar with a
// raised middle button: the bar answers taps on the button wherever the
// button reaches.
class RaisedBar : public View {
public:
    using View::View;
    std::shared_ptr<Button> centerBtn;
    bool overrideHitTest = true;

    void layoutSubviews() override {
        centerBtn->setCenter({bounds().width() * 0.5, bounds().height() * 0.3});
    }
    ViewPtr hitTest(Point p) override {
        if (!overrideHitTest || hidden) return View::hitTest(p);
        Point q = centerBtn->convertPointFrom(p, this);
        if (centerBtn->pointInside(q) && centerBtn->canReceiveTouches()) return centerBtn;
        return View::hitTest(p);
    }
};

struct TabScreen {
    std::shared_ptr<View> root = make<View>(Rect(0, 0, 375, 667));
    std::shared_ptr<RaisedBar> bar = make<RaisedBar>(Rect(0, 618, 375, 49));
    // As large as a comfortable target, so that only the override reaches
    // its part above the bar.
    std::shared_ptr<Button> btn = make<Button>(Rect(0, 0, 44, 44));
    int taps = 0;
    TabScreen() {
        root->addSubview(bar);
        bar->centerBtn = btn;
        bar->addSubview(btn);
        btn->addTarget([this](Control&) { ++taps; }, ControlEvent::TouchUpInside);
        root->layoutIfNeeded();
    }
    // Window point 3 pt above the bar, on the button.
    Point aboveBar() const { return {187.5, 618 - 3}; }
};

}  // namespace

using ViewHitTest = ViewTest;

TEST_F(ViewHitTest, RaisedButtonTakesTapAboveBarOnlyThroughOverride) {
    TabScreen s;
    // The button's top stands 7.3 pt above the bar (centre at 0.3 × 49 = 14.7).
    EXPECT_NEAR(s.btn->frame().minY(), -7.3, 1e-9);
    EXPECT_EQ(s.root->hitTest(s.aboveBar()), s.btn);

    TouchDispatcher d(s.root.get());
    d.tap(s.aboveBar());
    EXPECT_EQ(s.taps, 1);

    s.bar->overrideHitTest = false;
    EXPECT_EQ(s.root->hitTest(s.aboveBar()), s.root);
    d.tap(s.aboveBar());
    EXPECT_EQ(s.taps, 1);
    // Inside the bar the plain hit test finds the button anyway.
    d.tap({187.5, 625});
    EXPECT_EQ(s.taps, 2);
}

TEST_F(ViewHitTest, HiddenTransparentAndInertViewsTakeNoTouch) {
    struct Case {
        const char* name;
        std::function<void(View&)> change;
    };
    const Case cases[] = {
        {"hidden", [](View& v) { v.hidden = true; }},
        {"alpha below 0.01", [](View& v) { v.alpha = 0.005; }},
        {"interaction off", [](View& v) { v.userInteractionEnabled = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TabScreen s;
        c.change(*s.btn);
        // Neither the override nor the plain walk may hand out the button.
        EXPECT_NE(s.root->hitTest(s.aboveBar()), s.btn);
        EXPECT_NE(s.root->hitTest({187.5, 625}), s.btn);
        TouchDispatcher d(s.root.get());
        d.tap(s.aboveBar());
        d.tap({187.5, 625});
        EXPECT_EQ(s.taps, 0);
    }
    // A hidden bar takes nothing, button included.
    TabScreen s;
    s.bar->hidden = true;
    EXPECT_EQ(s.root->hitTest(s.aboveBar()), s.root);
    EXPECT_EQ(s.root->hitTest({187.5, 625}), s.root);
}

TEST_F(ViewHitTest, FrontMostSubviewWinsAndAlphaLowButVisibleStillTakes) {
    auto root = make<View>(Rect(0, 0, 100, 100));
    auto a = make<View>(Rect(0, 0, 50, 50));
    auto b = make<View>(Rect(25, 25, 50, 50));
    root->addSubview(a);
    root->addSubview(b);
    EXPECT_EQ(root->hitTest({30, 30}), b);
    root->bringSubviewToFront(a);
    EXPECT_EQ(root->hitTest({30, 30}), a);
    a->alpha = 0.02;
    EXPECT_EQ(root->hitTest({30, 30}), a);
    // Outside its superview a subview is not found without an override.
    auto child = make<View>(Rect(40, 40, 30, 30));
    a->addSubview(child);
    EXPECT_EQ(root->hitTest({60, 60}), b);
}

namespace {

// A bar with small targets, as a navigation bar or a popup's corner holds
// them: a 10 × 20 back arrow, a 20 × 20 icon with a tap recognizer right of
// it, a 60 × 30 button and a disabled 40 × 30 one; each tap is written down
// by name.
struct SmallTargets {
    std::shared_ptr<View> root = make<View>(Rect(0, 0, 375, 667));
    std::shared_ptr<View> bar = make<View>(Rect(0, 20, 375, 44));
    std::shared_ptr<Button> back = make<Button>(Rect(15, 12, 10, 20));
    std::shared_ptr<View> icon = make<View>(Rect(40, 12, 20, 20));
    std::shared_ptr<Button> wide = make<Button>(Rect(70, 7, 60, 30));
    std::shared_ptr<Button> off = make<Button>(Rect(150, 7, 40, 30));
    std::vector<std::string> taps;

    SmallTargets() {
        root->addSubview(bar);
        for (auto [button, name] : {std::pair{back, "back"}, std::pair{wide, "wide"}, std::pair{off, "off"}}) {
            bar->addSubview(button);
            button->addTarget([this, label = name](Control&) { taps.push_back(label); }, ControlEvent::TouchUpInside);
        }
        off->setEnabled(false);
        bar->addSubview(icon);
        icon->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
            if (g.state() == GestureRecognizer::State::Ended) taps.push_back("icon");
        }));
        root->layoutIfNeeded();
    }
    // What a tap at `p` (root coordinates) reached ("" for nothing).
    std::string tap(Point p) {
        taps.clear();
        TouchDispatcher d(root.get());
        d.tap(p);
        return taps.empty() ? "" : taps.back();
    }
};

}  // namespace

TEST_F(ViewHitTest, SmallTargetsTakeTapsBesideThemWithoutStealingANeighboursTaps) {
    SmallTargets s;
    struct Case {
        const char* where;
        Point p;
        const char* reached;
    };
    const Case cases[] = {
        {"on the arrow", {20, 42}, "back"},
        {"2 pt right of the arrow", {27, 42}, "back"},
        {"above the arrow, inside its 44-pt box", {20, 21}, "back"},
        {"left of the arrow, at the bar's edge", {0, 42}, "back"},
        {"nearer the arrow than the icon", {31, 42}, "back"},
        {"nearer the icon than the arrow", {35, 42}, "icon"},
        {"beside the icon", {64, 42}, "icon"},
        {"in the wide button's frame, inside the icon's box", {71, 42}, "wide"},
        {"in the disabled button's frame", {151, 42}, ""},
        {"below the arrow's box", {20, 66}, ""},
        {"far from all", {300, 42}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(s.tap(c.p), c.reached);
    }
    // The arrow keeps the frame it is drawn in.
    EXPECT_EQ(s.back->frame(), Rect(15, 12, 10, 20));
    EXPECT_EQ(s.root->hitTest({27, 42}), s.back);
    EXPECT_EQ(s.bar->hitTest({27, 22}), s.bar) << "only the root of a tree widens small targets";
}

TEST_F(ViewHitTest, ASmallTargetUnderAnotherViewTakesNoTapsBesideIt) {
    struct Case {
        const char* what;
        std::function<void(SmallTargets&)> cover;
        const char* reached;  // by a tap 2 pt right of the arrow
    };
    const Case cases[] = {
        {"a mask over the screen", [](SmallTargets& s) { s.root->addSubview(make<View>(Rect(0, 0, 375, 667))); }, ""},
        {"a panel over the bar beside the arrow",
         [](SmallTargets& s) { s.root->addSubview(make<View>(Rect(26, 20, 349, 44))); }, ""},
        {"a tap recognizer on the bar",
         [](SmallTargets& s) { s.bar->addGestureRecognizer(std::make_shared<TapGestureRecognizer>()); }, ""},
        {"a hidden mask", [](SmallTargets& s) {
             auto mask = make<View>(Rect(0, 0, 375, 667));
             mask->hidden = true;
             s.root->addSubview(mask);
         }, "back"},
        {"an arrow that takes no touches", [](SmallTargets& s) { s.back->userInteractionEnabled = false; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmallTargets s;
        c.cover(s);
        EXPECT_EQ(s.tap({27, 42}), c.reached);
    }
}

// ---- geometry ------------------------------------------------------------

using ViewGeometry = ViewTest;

TEST_F(ViewGeometry, FrameCenterBoundsAndTransform) {
    auto v = make<View>(Rect(10, 59, 100, 1));
    EXPECT_EQ(v->center(), Point(60, 59.5));
    v->setTransform(AffineTransform::scale(1, 2));
    EXPECT_EQ(v->frame(), Rect(10, 59 - 0.5, 100, 2));
    EXPECT_EQ(v->bounds().size, Size(100, 1));

    auto arrow = make<View>(Rect(0, 0, 20, 10));
    arrow->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    Rect f = arrow->frame();
    EXPECT_NEAR(f.width(), 10, 1e-9);
    EXPECT_NEAR(f.height(), 20, 1e-9);
    EXPECT_NEAR(f.midX(), 10, 1e-9);
    arrow->setTransform(AffineTransform::rotation(0));
    EXPECT_EQ(arrow->frame(), Rect(0, 0, 20, 10));
}

// What drawing takes from a rect: any infinite or NaN coordinate makes it
// one nothing is drawn for.
TEST_F(ViewGeometry, ARectIsFiniteOnlyWhenEachCoordinateIs) {
    EXPECT_TRUE(Rect(-5, 0, 1e300, 0).isFinite());
    const double bad[] = {INFINITY, -INFINITY, NAN};
    for (const double v : bad) {
        EXPECT_FALSE(Rect(v, 0, 1, 1).isFinite()) << v;
        EXPECT_FALSE(Rect(0, v, 1, 1).isFinite()) << v;
        EXPECT_FALSE(Rect(0, 0, v, 1).isFinite()) << v;
        EXPECT_FALSE(Rect(0, 0, 1, v).isFinite()) << v;
    }
}

TEST_F(ViewGeometry, ConvertThroughScrollOffsetsAndTransforms) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto scroller = make<View>(Rect(0, 64, 375, 603));
    auto content = make<View>(Rect(10, 500, 100, 40));
    root->addSubview(scroller);
    scroller->addSubview(content);
    scroller->setBounds(Rect(0, 300, 375, 603));  // scrolled down by 300

    EXPECT_EQ(content->convertPointTo({0, 0}, nullptr), Point(10, 264));
    EXPECT_EQ(content->convertPointFrom({10, 264}, nullptr), Point(0, 0));
    EXPECT_EQ(content->convertRectTo(content->bounds(), root.get()), Rect(10, 264, 100, 40));

    // Scaled about its centre: the local point (0, 0) moves away from it.
    content->setTransform(AffineTransform::scale(2, 2));
    Point p = content->convertPointTo({0, 0}, root.get());
    EXPECT_NEAR(p.x, 60 - 100, 1e-9);
    EXPECT_NEAR(p.y, 264 + 20 - 40, 1e-9);
    Point back = content->convertPointFrom(p, root.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);

    // Between siblings.
    auto other = make<View>(Rect(200, 100, 50, 50));
    root->addSubview(other);
    content->setTransform(AffineTransform::identity());
    EXPECT_EQ(other->convertPointFrom({0, 0}, content.get()), Point(10 - 200, 264 - 100));
}

// ---- hierarchy -------------------------------------------------------------

namespace {
struct HierarchyRecorder : View {
    using View::View;
    std::vector<std::string>* log = nullptr;
    std::string name;
    void didMoveToSuperview() override { log->push_back(name + ":superview"); }
    void didMoveToWindow() override { log->push_back(name + ":window"); }
};
struct FakeWindow : View {
    using View::View;
    bool isWindow() const override { return true; }
};
}  // namespace

using ViewHierarchy = ViewTest;

TEST_F(ViewHierarchy, InsertOrderAndMoves) {
    auto root = make<View>();
    auto a = make<View>(), b = make<View>(), c = make<View>();
    root->addSubview(a);
    root->addSubview(c);
    root->insertSubviewBelow(b, c);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{a, b, c}));
    root->insertSubview(c, 0);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{c, a, b}));
    root->sendSubviewToBack(b);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{b, c, a}));
    root->addSubview(b);  // adding again brings it to the front
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{c, a, b}));

    auto other = make<View>();
    other->addSubview(a);  // moves: one superview at a time
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{c, b}));
    EXPECT_EQ(a->superview(), other);

    a->addSubview(other);  // would make a cycle: refused
    EXPECT_EQ(other->superview(), nullptr);

    b->tag = 7;
    auto inner = make<View>();
    inner->tag = 9;
    b->addSubview(inner);
    EXPECT_EQ(root->viewWithTag(9), inner);
    EXPECT_EQ(root->viewWithTag(7), b);
    EXPECT_EQ(root->viewWithTag(8), nullptr);

    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{c}));
}

TEST_F(ViewHierarchy, WindowHooksFollowTheTree) {
    std::vector<std::string> log;
    auto window = make<FakeWindow>(Rect(0, 0, 100, 100));
    auto parent = make<HierarchyRecorder>();
    parent->log = &log;
    parent->name = "parent";
    auto child = make<HierarchyRecorder>();
    child->log = &log;
    child->name = "child";
    parent->addSubview(child);
    EXPECT_EQ(log, (std::vector<std::string>{"child:superview"}));
    log.clear();

    window->addSubview(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"parent:superview", "parent:window", "child:window"}));
    EXPECT_EQ(child->window(), window);
    log.clear();
    parent->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"parent:superview", "parent:window", "child:window"}));
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(ViewHierarchy, SubviewsOutliveNoParentAndParentLinksAreWeak) {
    std::weak_ptr<View> weakParent;
    auto child = make<View>();
    {
        auto parent = make<View>();
        parent->addSubview(child);
        weakParent = parent;
    }
    EXPECT_TRUE(weakParent.expired());
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->superviewPointer(), nullptr);

    // A subview added inside a constructor knows its superview once the
    // owner is made.
    auto b = make<Button>(Rect(0, 0, 50, 20));
    EXPECT_EQ(b->titleLabel()->superview(), b);
}

TEST_F(ViewHierarchy, LayoutRunsOnceWhenNeededTopDown) {
    struct Counting : View {
        int* order;
        int id;
        int runs = 0;
        Counting(int* o, int i) : order(o), id(i) {}
        void layoutSubviews() override {
            ++runs;
            EXPECT_EQ(*order, id);
            ++*order;
        }
    };
    int order = 0;
    auto parent = make<Counting>(&order, 0);
    auto child = make<Counting>(&order, 1);
    parent->addSubview(child);
    parent->layoutIfNeeded();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->runs, 1);
    EXPECT_EQ(child->runs, 1);
    order = 0;
    parent->setFrame({0, 0, 10, 10});  // a size change asks for layout
    child->setNeedsLayout();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->runs, 2);
    EXPECT_EQ(child->runs, 2);
}

// ---- animations --------------------------------------------------------------

using ViewAnimation = ViewTest;

TEST_F(ViewAnimation, ChangesApplyAtOnceCompletionAtTheEnd) {
    auto v = make<View>(Rect(0, 0, 10, 10));
    int done = 0;
    bool finished = false;
    View::animate(0.25, [&] { v->alpha = 0; v->setFrame({0, 100, 10, 10}); },
                  [&](bool f) { ++done; finished = f; });
    EXPECT_EQ(v->alpha, 0);
    EXPECT_EQ(v->frame().y(), 100);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(View::pendingAnimations(), 1u);
    advance(0.2499);
    EXPECT_EQ(done, 0);
    advance(0.0001);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(View::pendingAnimations(), 0u);
    advance(10);
    EXPECT_EQ(done, 1);
}

TEST_F(ViewAnimation, DelayAddsToTheDurationAndZeroDurationIsDeferred) {
    std::vector<std::string> order;
    View::animate(0.25, 0.5, nullptr, [&](bool) { order.push_back("delayed"); });
    View::animate(0, nullptr, [&](bool) { order.push_back("instant"); });
    EXPECT_TRUE(order.empty());  // never inside the call
    advance(0);
    EXPECT_EQ(order, (std::vector<std::string>{"instant"}));
    advance(0.7499);
    EXPECT_EQ(order.size(), 1u);
    advance(0.0001);
    EXPECT_EQ(order, (std::vector<std::string>{"instant", "delayed"}));
}

TEST_F(ViewAnimation, FadeThenRemoveIsGoneAtExactlyTheEnd) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto toast = make<Label>(Rect(100, 300, 175, 40));
    toast->setText("已复制");
    root->addSubview(toast);
    std::weak_ptr<View> weakToast = toast;
    View::animate(2.0, [toast] { toast->alpha = 0; },
                  [weakToast](bool) {
                      if (auto t = weakToast.lock()) t->removeFromSuperview();
                  });
    toast.reset();
    advance(1.999);
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(root->subviews()[0]->accessibleText(), "已复制");
    advance(0.001);
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_TRUE(weakToast.expired());
}

TEST_F(ViewAnimation, CompletionsRunInTimeOrder) {
    std::vector<int> order;
    View::animate(0.3, nullptr, [&](bool) { order.push_back(3); });
    View::animate(0.1, nullptr, [&](bool) { order.push_back(1); });
    View::transition(nullptr, 0.2, 0, nullptr, [&](bool) { order.push_back(2); });
    advance(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
