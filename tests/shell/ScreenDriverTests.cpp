// The screen driver on a tiny screen of its own: what a user's taps, typing
// and waiting do, and what the driver reports back.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "service/ToolClass.h"
#include "support/ScreenDriver.h"

namespace {

// Accepts digits only, at most four.
class PinDelegate : public kit::TextFieldDelegate {
public:
    bool shouldChangeCharactersInRange(kit::TextField& field, kit::AttributedString::Range range,
                                       const std::string& replacement) override {
        for (char c : replacement)
            if (c < '0' || c > '9') return false;
        return field.text().size() + replacement.size() <= 4;
    }
};

// A button that counts taps into a label and, two seconds after a tap,
// shows "done"; a PIN field below.
class SampleVC : public kit::ViewController {
public:
    std::string className() const override { return "SampleVC"; }
    void viewDidLoad() override {
        view()->backgroundColor = kit::Color::white();
        button = kit::make<kit::Button>(kit::Rect(20, 100, 120, 44));
        button->setTitle("Count");
        button->backgroundColor = kit::Color::red();
        std::weak_ptr<SampleVC> weak = std::static_pointer_cast<SampleVC>(shared_from_this());
        button->addTarget([weak](kit::Control&) {
            if (auto self = weak.lock()) self->counted();
        }, kit::ControlEvent::TouchUpInside);
        view()->addSubview(button);

        label = kit::make<kit::Label>(kit::Rect(20, 160, 300, 24));
        label->setText("taps: 0");
        view()->addSubview(label);

        field = kit::make<kit::TextField>(kit::Rect(20, 200, 200, 36));
        field->placeholder = "PIN";
        field->setDelegate(pinDelegate);
        view()->addSubview(field);
    }
    void counted() {
        ++taps;
        label->setText("taps: " + std::to_string(taps));
        std::weak_ptr<SampleVC> weak = std::static_pointer_cast<SampleVC>(shared_from_this());
        kit::RunLoop::main().schedule(2, [weak] {
            if (auto self = weak.lock()) self->label->setText("done");
        });
    }

    std::shared_ptr<kit::Button> button;
    std::shared_ptr<kit::Label> label;
    std::shared_ptr<kit::TextField> field;
    std::shared_ptr<PinDelegate> pinDelegate = std::make_shared<PinDelegate>();
    int taps = 0;
};

class ScreenDriverTest : public ScreenTest {
protected:
    std::shared_ptr<SampleVC> vc = ui.show(std::make_shared<SampleVC>());
};

TEST_F(ScreenDriverTest, PreparesAFreshWorld) {
    EXPECT_EQ(ui.window()->bounds(), kit::Rect(0, 0, 375, 667));
    EXPECT_TRUE(kit::RunLoop::main().manualClock());
    EXPECT_EQ(kit::Paths::home(), ui.home());
    EXPECT_TRUE(std::filesystem::is_directory(kit::Paths::bundle() + "/images"));
    EXPECT_EQ(ui.topViewController(), vc);
    EXPECT_EQ(vc->appearState(), kit::ViewController::AppearState::Appeared);
}

TEST_F(ScreenDriverTest, TapTypeAndAdvanceActAsAUser) {
    ASSERT_TRUE(ui.tap("Count"));
    EXPECT_TRUE(ui.tap(vc->button));
    EXPECT_EQ(vc->taps, 2);
    EXPECT_NE(ui.byText("taps: 2"), nullptr);
    EXPECT_EQ(ui.byTextContaining("taps:"), vc->label);

    // Timers move with the manual clock only.
    ui.advance(1.9);
    EXPECT_NE(ui.byText("taps: 2"), nullptr);
    ui.advance(0.1);
    EXPECT_EQ(ui.byText("done"), vc->label);

    // The field is found by its placeholder, focused by the tap, and each
    // key goes through the delegate: letters and a fifth digit are refused.
    ASSERT_EQ(ui.byText("PIN"), vc->field);
    ui.type(ui.byText("PIN"), "12a345");
    EXPECT_TRUE(vc->field->isFirstResponder());
    EXPECT_EQ(vc->field->text(), "1234");
    EXPECT_TRUE(ui.replaceText(vc->field, "99"));
    EXPECT_EQ(vc->field->text(), "99");
    EXPECT_FALSE(ui.replaceText(vc->field, "x1"));
    EXPECT_EQ(vc->field->text(), "");
    EXPECT_TRUE(ui.clear(vc->field));
}

TEST_F(ScreenDriverTest, FindersSeeOnlyWhatAUserSees) {
    // A button's title label is not listed a second time.
    EXPECT_EQ(ui.allByText("Count").size(), 1u);
    EXPECT_EQ(ui.byClassName("Button"), vc->button);
    EXPECT_EQ(ui.byClass<kit::TextField>(), vc->field);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Count", "taps: 0", "PIN"}));

    vc->label->alpha = 0;
    EXPECT_EQ(ui.byText("taps: 0"), nullptr);
    EXPECT_EQ(ui.allByText("taps: 0", nullptr, false).size(), 1u);
    vc->label->alpha = 1;
    vc->label->setFrame(kit::Rect(20, 700, 100, 20));  // below the screen
    EXPECT_FALSE(ui.isVisible(*vc->label));

    // Content scrolled out of a scroll view is out of sight until scrolled to.
    auto scroller = kit::make<kit::ScrollView>(kit::Rect(0, 300, 375, 300));
    scroller->setContentSize(kit::Size(375, 2000));
    auto far = kit::make<kit::Label>(kit::Rect(20, 1500, 200, 30));
    far->setText("far away");
    scroller->addSubview(far);
    vc->view()->addSubview(scroller);
    EXPECT_EQ(ui.byText("far away"), nullptr);
    ui.scroll(scroller, 1400);
    EXPECT_EQ(scroller->contentOffset().y, 1400);
    EXPECT_EQ(ui.byText("far away"), far);
}

// A user cannot tap what is hidden or covered; tryTap reports it, tap()
// fails the test naming what was hit. A disabled button takes the touch
// and does nothing.
TEST_F(ScreenDriverTest, HiddenOrCoveredButtonsDoNotTakeTheTap) {
    auto cover = kit::make<kit::View>(kit::Rect(0, 90, 375, 70));
    vc->view()->addSubview(cover);
    EXPECT_FALSE(ui.tryTap(vc->button));
    EXPECT_NONFATAL_FAILURE(ui.tap(vc->button), "landed on View at (0, 90, 375, 70)");
    EXPECT_EQ(vc->taps, 0);

    // A cover that ignores touches lets them through.
    cover->userInteractionEnabled = false;
    EXPECT_TRUE(ui.tap(vc->button));
    EXPECT_EQ(vc->taps, 1);
    cover->removeFromSuperview();

    vc->button->hidden = true;
    EXPECT_FALSE(ui.tryTap(vc->button));
    EXPECT_NONFATAL_FAILURE(ui.tap(vc->button), "is not visible");
    EXPECT_NONFATAL_FAILURE(ui.tap("Count"), "no visible view shows \"Count\"");
    EXPECT_EQ(vc->taps, 1);

    vc->button->hidden = false;
    vc->button->setEnabled(false);
    EXPECT_TRUE(ui.tap(vc->button));
    EXPECT_EQ(vc->taps, 1);

    // A button sticking out of its superview's bounds cannot be tapped there.
    vc->button->setEnabled(true);
    auto box = kit::make<kit::View>(kit::Rect(0, 400, 100, 40));
    vc->view()->addSubview(box);
    vc->button->setFrame(kit::Rect(200, 0, 80, 40));
    box->addSubview(vc->button);
    EXPECT_FALSE(ui.tryTap(vc->button));
    EXPECT_EQ(vc->taps, 1);
}

TEST_F(ScreenDriverTest, LabelOnAButtonPassesTheTapToIt) {
    auto caption = kit::make<kit::Label>(kit::Rect(0, 0, 120, 44));
    caption->setText("caption");
    caption->userInteractionEnabled = false;
    vc->button->addSubview(caption);
    EXPECT_TRUE(ui.tap("caption"));
    EXPECT_EQ(vc->taps, 1);
}

TEST_F(ScreenDriverTest, ReportsNavigationAlertsToastsAndProgress) {
    auto nav = ui.showInNavigation(vc);
    auto second = std::make_shared<kit::ViewController>();
    nav->push(second, false);
    ui.pump();
    EXPECT_EQ(ui.topViewController(), second);
    EXPECT_EQ(ui.navigationClassNames(), (std::vector<std::string>{"SampleVC", "ViewController"}));

    bool deleted = false;
    auto alert = kit::AlertController::create("Delete?", "It cannot be undone", kit::AlertController::Style::Alert);
    alert->addAction(kit::AlertAction::create("Cancel", kit::AlertAction::Style::Cancel));
    alert->addAction(kit::AlertAction::create("Delete", kit::AlertAction::Style::Destructive,
                                              [&](kit::AlertAction&) { deleted = true; }));
    second->present(alert, false);
    ui.pump();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->title, "Delete?");
    EXPECT_EQ(ui.alert()->message, "It cannot be undone");
    EXPECT_EQ(ui.alert()->actions, (std::vector<std::string>{"Cancel", "Delete"}));
    EXPECT_EQ(ui.topScreen(), second);
    EXPECT_EQ(ui.presentedViewController(), alert);
    EXPECT_NONFATAL_FAILURE(ui.tapAlertAction("OK"), "has no action \"OK\"");
    EXPECT_TRUE(ui.tapAlertAction("Delete"));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(ui.alert());
    EXPECT_EQ(ui.topViewController(), second);

    EXPECT_EQ(ui.lastToast(), "");
    ToolClass::showMessage("saved");
    EXPECT_EQ(ui.lastToast(), "saved");
    EXPECT_FALSE(ui.progressShowing());
    ToolClass::showStatus("loading");
    EXPECT_TRUE(ui.progressShowing());
}

TEST_F(ScreenDriverTest, PumpUntilWaitsInRealTimeAndFiresDueTimersOnly) {
    bool arrived = false, dueFired = false, laterFired = false;
    kit::RunLoop::main().schedule(0, [&] { dueFired = true; });
    kit::RunLoop::main().schedule(1, [&] { laterFired = true; });
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kit::RunLoop::main().post([&] { arrived = true; });
    });
    const double before = kit::RunLoop::main().now();
    EXPECT_TRUE(ui.pumpUntil([&] { return arrived; }));
    worker.join();
    EXPECT_TRUE(dueFired);
    EXPECT_FALSE(laterFired);
    EXPECT_EQ(kit::RunLoop::main().now(), before);

    EXPECT_NONFATAL_FAILURE(ui.pumpUntil([] { return false; }, 0.05, "the answer"),
                            "the answer not met within 0.05 s; visible texts: [\"Count\"");
}

TEST_F(ScreenDriverTest, RendersTheWindow) {
    const std::string path = ui.home() + "/shot.png";
    ASSERT_TRUE(ui.shot(path));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(ui.lastRender().width(), 750);
    EXPECT_EQ(ui.pixel(kit::Point(30, 105)), kit::Color::red());
    EXPECT_EQ(ui.pixel(kit::Point(300, 600)), kit::Color::white());
}

}  // namespace
