// What the screen shows while views animate: model values at once, the
// presented values moving along the curve on the run loop's clock, the
// completion once, frames asked only while something moves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

using namespace kit;

namespace {

using AnimationTest = ViewTest;

double angleOf(const AffineTransform& t) { return std::atan2(t.b, t.a); }

}  // namespace

TEST(AnimationCurve, EaseInOutIsSymmetricAndSlowAtBothEnds) {
    EXPECT_DOUBLE_EQ(curveProgress(AnimationCurve::EaseInOut, 0), 0);
    EXPECT_DOUBLE_EQ(curveProgress(AnimationCurve::EaseInOut, 1), 1);
    EXPECT_NEAR(curveProgress(AnimationCurve::EaseInOut, 0.5), 0.5, 1e-6);
    for (double t : {0.1, 0.25, 0.4})
        EXPECT_NEAR(curveProgress(AnimationCurve::EaseInOut, t) + curveProgress(AnimationCurve::EaseInOut, 1 - t), 1,
                    1e-6);
    // Slower than linear at the start, faster in the middle.
    EXPECT_LT(curveProgress(AnimationCurve::EaseInOut, 0.1), 0.1 / 2);
    EXPECT_GT(curveProgress(AnimationCurve::EaseInOut, 0.6) - curveProgress(AnimationCurve::EaseInOut, 0.4), 0.2 * 1.4);
    // The cubic Bézier (0.42, 0, 0.58, 1) at x = 0.25.
    EXPECT_NEAR(curveProgress(AnimationCurve::EaseInOut, 0.25), 0.1291, 2e-4);
    EXPECT_NEAR(curveProgress(AnimationCurve::Linear, 0.3), 0.3, 1e-12);
}

TEST(AnimationValues, ATurnGoesTheShortWayAndKeepsItsScale) {
    const auto from = AffineTransform::identity();
    const auto to = AffineTransform::rotation(std::numbers::pi / 2);
    const auto mid = interpolate(from, to, 0.5);
    EXPECT_NEAR(angleOf(mid), std::numbers::pi / 4, 1e-9);
    EXPECT_NEAR(std::hypot(mid.a, mid.b), 1, 1e-9);  // a turn, not a shrink through the diagonal
    // Between 170 and -170 degrees, either way: through 180, not through 0.
    const auto a = AffineTransform::rotation(170 * std::numbers::pi / 180);
    const auto b = AffineTransform::rotation(-170 * std::numbers::pi / 180);
    EXPECT_NEAR(std::fabs(angleOf(interpolate(a, b, 0.5))), std::numbers::pi, 1e-9);
    EXPECT_NEAR(std::fabs(angleOf(interpolate(b, a, 0.5))), std::numbers::pi, 1e-9);
    // Scale and translation move linearly.
    const auto s = interpolate(AffineTransform::scale(1, 1), AffineTransform::scale(3, 2).translated(10, 0), 0.5);
    EXPECT_NEAR(s.a, 2, 1e-9);
    EXPECT_NEAR(s.d, 1.5, 1e-9);
}

// Each animated property: the model at once, the presented value at the
// start, in the middle (the curve's middle is the halfway value) and at the
// end, and the completion exactly once at the end.
TEST_F(AnimationTest, EveryPropertyIsShownOnItsWayWhileTheModelChangesAtOnce) {
    struct Case {
        std::string name;
        std::function<void(View&)> change;
        std::function<double(const View&)> shown;
        std::function<double(const View&)> model;
        double from, to;
    };
    const std::vector<Case> cases = {
        {"center", [](View& v) { v.setCenter({200, 50}); }, [](const View& v) { return v.presentedCenter().x; },
         [](const View& v) { return v.center().x; }, 50, 200},
        {"frame", [](View& v) { v.setFrame({0, 300, 100, 100}); }, [](const View& v) { return v.presentedFrame().y(); },
         [](const View& v) { return v.frame().y(); }, 0, 300},
        {"bounds size", [](View& v) { v.setFrame({0, 0, 300, 100}); },
         [](const View& v) { return v.presentedBounds().width(); }, [](const View& v) { return v.bounds().width(); },
         100, 300},
        {"alpha", [](View& v) { v.alpha = 0; }, [](const View& v) { return v.presentedAlpha(); },
         [](const View& v) { return v.alpha; }, 1, 0},
        {"rotation", [](View& v) { v.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); },
         [](const View& v) { return angleOf(v.presentedTransform()); },
         [](const View& v) { return angleOf(v.transform()); }, 0, std::numbers::pi / 2},
        {"background", [](View& v) { v.backgroundColor = Color(1, 0, 0, 1); },
         [](const View& v) { return v.presentedBackgroundColor().r; }, [](const View& v) { return v.backgroundColor.r; },
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = make<View>(Rect(0, 0, 100, 100));
        v->backgroundColor = Color(0, 0, 1, 1);
        int done = 0;
        bool finished = false;
        View::animate(0.5, [&] { c.change(*v); }, [&](bool f) {
            ++done;
            finished = f;
        });
        EXPECT_NEAR(c.model(*v), c.to, 1e-9);
        EXPECT_NEAR(c.shown(*v), c.from, 1e-9);
        advance(0.125);
        const double quarter = c.shown(*v);
        EXPECT_GT(std::fabs(quarter - c.from), 0.02 * std::fabs(c.to - c.from));
        EXPECT_LT(std::fabs(quarter - c.from), 0.25 * std::fabs(c.to - c.from));  // eased: slow at first
        advance(0.125);
        EXPECT_NEAR(c.shown(*v), (c.from + c.to) / 2, 1e-4 * std::max(1.0, std::fabs(c.to)));
        EXPECT_EQ(done, 0);
        advance(0.25);
        EXPECT_NEAR(c.shown(*v), c.to, 1e-9);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(finished);
        advance(1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(v->presentation(), nullptr);
    }
}

TEST_F(AnimationTest, ADelayedAnimationShowsWhereItWasUntilItStarts) {
    auto v = make<View>(Rect(0, 0, 10, 10));
    View::animate(0.2, 0.3, [&] { v->setCenter({105, 5}); });
    advance(0.29);
    EXPECT_DOUBLE_EQ(v->presentedCenter().x, 5);
    advance(0.11);
    EXPECT_NEAR(v->presentedCenter().x, 55, 1e-6);
    advance(0.1);
    EXPECT_DOUBLE_EQ(v->presentedCenter().x, 105);
}

// A second animation of a property starts from where the first had got to
// and ends the first, whose completion hears false at once.
TEST_F(AnimationTest, ANewAnimationStartsFromWhereThePropertyIsShown) {
    auto v = make<View>(Rect(0, 0, 10, 10));
    std::vector<std::string> heard;
    View::animate(1.0, [&] { v->setCenter({105, 5}); }, [&](bool f) { heard.push_back(f ? "first:true" : "first:false"); });
    advance(0.5);
    const double shown = v->presentedCenter().x;
    EXPECT_NEAR(shown, 55, 1e-6);
    View::animate(1.0, [&] { v->setCenter({5, 5}); }, [&](bool f) { heard.push_back(f ? "second:true" : "second:false"); });
    EXPECT_DOUBLE_EQ(v->presentedCenter().x, shown);  // no jump
    advance(0.01);
    EXPECT_EQ(heard, std::vector<std::string>{"first:false"});
    advance(0.49);
    EXPECT_NEAR(v->presentedCenter().x, (shown + 5) / 2, 0.5);
    advance(0.5);
    EXPECT_EQ(heard, (std::vector<std::string>{"first:false", "second:true"}));
    EXPECT_DOUBLE_EQ(v->presentedCenter().x, 5);
}

// Animating only some of a group's properties again leaves the others
// running: the first completion waits for them and hears false.
TEST_F(AnimationTest, AGroupPartlyTakenOverEndsWithFalseAtItsOwnEnd) {
    auto a = make<View>(Rect(0, 0, 10, 10));
    auto b = make<View>(Rect(0, 0, 10, 10));
    int done = 0;
    bool finished = true;
    View::animate(1.0, [&] { a->alpha = 0; b->alpha = 0; }, [&](bool f) { ++done; finished = f; });
    advance(0.2);
    View::animate(0.2, [&] { a->alpha = 1; });
    advance(0.5);
    EXPECT_EQ(done, 0);
    EXPECT_GT(b->presentedAlpha(), 0.0);
    advance(0.3);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(finished);
}

TEST_F(AnimationTest, AChangeOutsideAnAnimationShowsAtOnceAndEndsTheAnimation) {
    auto v = make<View>(Rect(0, 0, 10, 10));
    int done = 0;
    bool finished = true;
    View::animate(1.0, [&] { v->alpha = 0; v->setCenter({100, 5}); }, [&](bool f) { ++done; finished = f; });
    advance(0.3);
    v->alpha = 0.5;  // a plain field: seen at the next frame at the latest
    v->setCenter({50, 50});
    EXPECT_DOUBLE_EQ(v->presentedAlpha(), 0.5);
    EXPECT_EQ(v->presentedCenter(), Point(50, 50));
    advance(RunLoop::kFrameInterval * 2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(finished);
    // Setting the value it is already going to keeps the animation.
    View::animate(1.0, [&] { v->setCenter({0, 0}); });
    advance(0.5);
    v->setCenter({0, 0});
    EXPECT_GT(v->presentedCenter().x, 1);
}

TEST_F(AnimationTest, AViewTakenOutMidAnimationIsGoneAndItsCompletionHearsFalse) {
    auto parent = make<View>(Rect(0, 0, 100, 100));
    auto v = make<View>(Rect(0, 0, 10, 10));
    auto child = make<View>(Rect(0, 0, 5, 5));
    parent->addSubview(v);
    v->addSubview(child);
    std::vector<bool> heard;
    View::animate(1.0, [&] { child->alpha = 0; }, [&](bool f) { heard.push_back(f); });
    advance(0.4);
    v->removeFromSuperview();
    EXPECT_EQ(child->presentedAlpha(), 0);
    advance(0.01);
    EXPECT_EQ(heard, std::vector<bool>{false});
    advance(1);
    EXPECT_EQ(heard, std::vector<bool>{false});

    // Destroyed mid-animation: the same, and nothing is left behind.
    auto gone = make<View>(Rect(0, 0, 10, 10));
    heard.clear();
    View::animate(1.0, [&] { gone->setCenter({50, 50}); }, [&](bool f) { heard.push_back(f); });
    gone.reset();
    advance(0.01);
    EXPECT_EQ(heard, std::vector<bool>{false});
    advance(2);
    EXPECT_FALSE(Animator::isAnimating());
}

// Views made inside the changes are not animated from anything: they show
// where they were put.
TEST_F(AnimationTest, ViewsMadeByTheChangesAppearWhereTheyArePut) {
    auto parent = make<View>(Rect(0, 0, 100, 100));
    ViewPtr made;
    View::animate(1.0, [&] {
        made = make<View>(Rect(0, 0, 10, 10));
        parent->addSubview(made);
        made->setCenter({80, 80});
        made->alpha = 0.5;
    });
    EXPECT_EQ(made->presentedCenter(), Point(80, 80));
    EXPECT_DOUBLE_EQ(made->presentedAlpha(), 0.5);
}

// An animation inside another's changes keeps its own timing; the outer
// one leaves what the inner one animates alone.
TEST_F(AnimationTest, AnAnimationInsideAnotherKeepsItsOwnDuration) {
    auto a = make<View>(Rect(0, 0, 10, 10));
    auto b = make<View>(Rect(0, 0, 10, 10));
    View::animate(1.0, [&] {
        a->setCenter({105, 5});
        View::animate(0.2, [&] { b->setCenter({105, 5}); });
    });
    advance(0.2);
    EXPECT_DOUBLE_EQ(b->presentedCenter().x, 105);
    EXPECT_LT(a->presentedCenter().x, 50);
}

// Frames are asked of the run loop only while something moves; the loop
// has nothing left to do within a frame of the end.
TEST_F(AnimationTest, FramesAreAskedOnlyWhileSomethingMoves) {
    auto& loop = RunLoop::main();
    auto v = make<View>(Rect(0, 0, 10, 10));
    EXPECT_FALSE(loop.wantsFrames());
    // (An end between two frames' beats.)
    View::animate(0.26, [&] { v->alpha = 0; });
    EXPECT_TRUE(loop.wantsFrames());
    EXPECT_TRUE(Animator::isAnimating());
    advance(0.26);
    // The frame of the end is the last: nothing more is asked.
    EXPECT_FALSE(Animator::isAnimating());
    EXPECT_FALSE(loop.wantsFrames());
    EXPECT_EQ(loop.pendingTimers(), 0u);
    // Something shown for a while without an animation of its own (a bar
    // kept on the screen as it leaves) asks frames until its time is over.
    Animator::keepShown(*v, loop.now() + 0.2);
    EXPECT_TRUE(loop.wantsFrames());
    advance(0.2 + RunLoop::kFrameInterval);
    EXPECT_FALSE(loop.wantsFrames());
    EXPECT_EQ(v->presentation(), nullptr);
    // Nothing changed: no frames at all, the completion still at the end.
    int done = 0;
    View::animate(0.25, [&] { v->alpha = 0; }, [&](bool) { ++done; });
    EXPECT_FALSE(loop.wantsFrames());
    advance(0.25);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);
    // Nor does such an animation keep another's frames going past its end.
    View::animate(1.0, [&] { v->alpha = 0; }, [&](bool) { ++done; });
    View::animate(0.1, [&] { v->alpha = 1; });
    EXPECT_TRUE(loop.wantsFrames());
    advance(0.1 + RunLoop::kFrameInterval);
    EXPECT_FALSE(loop.wantsFrames());
    advance(0.9);
    EXPECT_EQ(done, 2);
}

// ---- rows ----------------------------------------------------------------------

namespace {

struct Names : TableViewDataSource, TableViewDelegate {
    std::vector<std::string> names;
    explicit Names(int n) {
        for (int i = 0; i < n; ++i) names.push_back("row " + std::to_string(i));
    }
    long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
        auto cell = tv.dequeueReusableCell("Row");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
        cell->textLabel()->setText(names[static_cast<std::size_t>(ip.row)]);
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) override { tv.deselectRowAtIndexPath(ip, true); }
};

struct RowsInWindow {
    std::shared_ptr<Names> names;
    std::shared_ptr<Window> window = make<Window>(Rect(0, 0, 375, 667));
    std::shared_ptr<TableView> table = make<TableView>(Rect(0, 0, 375, 667));
    explicit RowsInWindow(int n) : names(std::make_shared<Names>(n)) {
        table->setDataSource(names);
        table->setDelegate(names);
        window->addSubview(table);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    std::shared_ptr<TableViewCell> cell(long row) { return table->cellForRowAtIndexPath(IndexPath::forRow(row, 0)); }
};

}  // namespace

// A tapped row that its screen deselects with an animation: the highlight
// is gone from the model at once and fades on the screen.
TEST_F(AnimationTest, ARowDeselectedWithAnAnimationFadesItsHighlight) {
    RowsInWindow rows(5);
    auto cell = rows.cell(1);
    ASSERT_TRUE(cell);
    rows.window->sendTap(Point(100, 44 + 22));
    EXPECT_FALSE(cell->isSelected());
    const Color grey = Color::fromHex(0xd9d9d9);
    EXPECT_EQ(cell->presentedBackgroundColor().hex(), grey.hex());
    advance(TransitionTimes::kDeselect / 2);
    const Color mid = cell->presentedBackgroundColor();
    EXPECT_GT(mid.r, grey.r + 0.03);
    EXPECT_LT(mid.r, 0.97);
    advance(TransitionTimes::kDeselect / 2);
    EXPECT_EQ(cell->presentedBackgroundColor().hex(), Color::white().hex());

    // A row that shows no selection has nothing to fade.
    cell->selectionStyle = TableViewCellSelectionStyle::None;
    rows.window->sendTap(Point(100, 44 + 22));
    EXPECT_EQ(cell->presentation(), nullptr);
}

// A deleted row: the rows after it are in their new places at once and are
// shown moving up from their old ones.
TEST_F(AnimationTest, RowsAfterADeletedOneMoveUpIntoItsPlace) {
    RowsInWindow rows(6);
    rows.names->names.erase(rows.names->names.begin() + 2);
    rows.table->deleteRowsAtIndexPaths({IndexPath::forRow(2, 0)});
    auto moved = rows.cell(2);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->textLabel()->text(), "row 3");
    EXPECT_EQ(moved->frame().y(), 88);
    EXPECT_EQ(moved->presentedFrame().y(), 132);  // where "row 3" was
    advance(TransitionTimes::kRowChange / 2);
    EXPECT_NEAR(moved->presentedFrame().y(), 110, 1e-6);
    EXPECT_EQ(rows.table->presentation(), nullptr) << "no picture without a renderer";
    EXPECT_EQ(rows.cell(1)->presentedFrame().y(), 44);  // rows before it stay
    advance(TransitionTimes::kRowChange / 2);
    EXPECT_EQ(moved->presentedFrame().y(), 88);
    // A row that comes into sight from below the table rises from where it
    // stood below, also the old last row.
    {
        RowsInWindow more(17);  // rows 0 to 15 in sight, 16 below
        more.names->names.erase(more.names->names.begin() + 5);
        more.table->deleteRowsAtIndexPaths({IndexPath::forRow(5, 0)});
        auto risen = more.cell(15);
        ASSERT_TRUE(risen);
        EXPECT_EQ(risen->textLabel()->text(), "row 16");
        EXPECT_EQ(risen->presentedFrame().y(), 16 * 44);
    }
    // Without an animation the rows are in place at once.
    rows.names->names.erase(rows.names->names.begin());
    rows.table->deleteRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::None);
    EXPECT_EQ(rows.cell(0)->presentedFrame().y(), 0);
}

// ---- transitions ----------------------------------------------------------------

// A push with the bar shown on both sides: the bar's title and back button
// cross-fade (the old ones drawn fading where they were, the new ones
// coming up), as the screens slide.
TEST_F(AnimationTest, APushCrossFadesTheBarsTitles) {
    auto root = std::make_shared<ViewController>();
    root->setTitle("首页");
    auto nav = std::make_shared<NavigationController>(root);
    auto window = make<Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto bar = nav->navigationBar();
    auto oldTitle = bar->titleLabel();
    auto next = std::make_shared<ViewController>();
    next->setTitle("详情");
    nav->push(next, true);
    auto newTitle = bar->titleLabel();
    ASSERT_NE(newTitle, oldTitle);
    EXPECT_EQ(newTitle->text(), "详情");
    ASSERT_TRUE(bar->presentation());
    bool oldShown = false;
    for (const auto& g : bar->presentation()->ghosts) oldShown = oldShown || g.view == oldTitle;
    EXPECT_TRUE(oldShown) << "the old title is still drawn, fading";
    advance(TransitionTimes::kPush / 2);
    EXPECT_NEAR(newTitle->presentedAlpha(), 0.5, 1e-6);
    EXPECT_NEAR(oldTitle->presentedAlpha(), 0.5, 1e-6);
    EXPECT_TRUE(Animator::transitionUnderWay());
    advance(TransitionTimes::kPush / 2);
    EXPECT_DOUBLE_EQ(newTitle->presentedAlpha(), 1);
    EXPECT_FALSE(Animator::transitionUnderWay());
    EXPECT_EQ(bar->presentation(), nullptr) << "the old title is let go";
}

// An action sheet rises from the bottom edge over a dimming that fades in,
// and goes back down when it is answered.
TEST_F(AnimationTest, AnActionSheetRisesAndGoesDown) {
    auto root = std::make_shared<ViewController>();
    auto window = make<Window>(Rect(0, 0, 375, 667));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto sheet = AlertController::create(std::nullopt, std::nullopt, AlertController::Style::ActionSheet);
    sheet->addAction(AlertAction::create("拍照", AlertAction::Style::Default));
    sheet->addAction(AlertAction::create("取消", AlertAction::Style::Cancel));
    root->present(sheet, true);
    auto cancel = sheet->buttonForAction("取消")->superview();
    const double restY = cancel->frame().y();
    const auto dim = sheet->view()->subviews().front();
    EXPECT_GE(cancel->presentedFrame().y(), 667) << "below the window at first";
    EXPECT_DOUBLE_EQ(dim->presentedAlpha(), 0);
    EXPECT_DOUBLE_EQ(sheet->view()->presentedAlpha(), 1) << "the sheet does not fade";
    advance(TransitionTimes::kAlertIn / 2);
    EXPECT_GT(cancel->presentedFrame().y(), restY + 10);
    EXPECT_LT(cancel->presentedFrame().y(), 667);
    advance(TransitionTimes::kAlertIn / 2);
    EXPECT_DOUBLE_EQ(cancel->presentedFrame().y(), restY);
    ASSERT_TRUE(sheet->tapAction("取消"));
    advance(TransitionTimes::kAlertOut / 2);
    EXPECT_GT(cancel->presentedFrame().y(), restY + 10) << "going down, still drawn";
    EXPECT_LT(dim->presentedAlpha(), 1);
}

// The deleted row's picture fades under the rows, which close up over it.
TEST_F(AnimationTest, ADeletedRowFadesUnderTheRowsThatCloseUp) {
    Animator::setSnapshotter([](View& v) { return Image::filled(Color::fromHex(0xd9d9d9), v.bounds().size); });
    RowsInWindow rows(6);
    rows.names->names.erase(rows.names->names.begin() + 2);
    rows.table->deleteRowsAtIndexPaths({IndexPath::forRow(2, 0)});
    Animator::setSnapshotter(nullptr);
    ASSERT_TRUE(rows.table->presentation());
    const auto& ghosts = rows.table->presentation()->ghosts;
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_TRUE(ghosts[0].underAll);
    EXPECT_EQ(ghosts[0].view->frame().y(), 88);
    EXPECT_DOUBLE_EQ(ghosts[0].view->presentedAlpha(), 1);
    advance(TransitionTimes::kRowChange / 2);
    EXPECT_NEAR(ghosts[0].view->presentedAlpha(), 0.5, 1e-6);
    advance(TransitionTimes::kRowChange / 2);
    EXPECT_EQ(rows.table->presentation(), nullptr);
}
