#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TouchDispatcher.h"

using namespace kit;

// ---- buttons -----------------------------------------------------------------

using ButtonTest = ViewTest;

TEST_F(ButtonTest, StateValuesFallBackToNormal) {
    auto b = make<Button>(Rect(0, 0, 80, 30));
    b->setTitle("领取");
    b->setTitleColor(Color::fromHex(0xff5151));
    b->setTitle("已领取", ControlState::Selected);
    EXPECT_EQ(b->currentTitle(), "领取");
    EXPECT_EQ(b->accessibleText(), "领取");
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "已领取");
    EXPECT_EQ(b->currentTitleColor(), Color::fromHex(0xff5151));
    EXPECT_EQ(b->titleLabel()->text(), "已领取");
    b->setHighlighted(true);  // selected + highlighted falls back to selected
    EXPECT_EQ(b->currentTitle(), "已领取");
    b->setSelected(false);
    b->setHighlighted(false);
    b->setEnabled(false);
    EXPECT_EQ(b->currentTitle(), "领取");
    EXPECT_EQ(Button(Button::Type::Custom).currentTitleColor(), Color::white());
}

TEST_F(ButtonTest, TapFiresOnlyWhenEnabledAndShown) {
    auto b = make<Button>(Rect(0, 0, 80, 30));
    int fired = 0;
    b->addTarget([&](Control&) { ++fired; }, ControlEvent::TouchUpInside);
    EXPECT_TRUE(b->tap());
    b->setEnabled(false);
    EXPECT_FALSE(b->tap());
    b->setEnabled(true);
    b->hidden = true;
    EXPECT_FALSE(b->tap());
    EXPECT_EQ(fired, 1);
}

TEST_F(ButtonTest, MethodTargetsAreHeldWeakly) {
    struct Screen {
        int clicks = 0;
        long lastTag = -1;
        void to_login() { ++clicks; }
        void btnClick(Button& sender) { lastTag = sender.tag; }
    };
    auto b = make<Button>(Rect(0, 0, 80, 30));
    b->tag = 1003;
    auto screen = std::make_shared<Screen>();
    b->addTarget(screen, &Screen::to_login, ControlEvent::TouchUpInside);
    b->addTarget(screen, &Screen::btnClick, ControlEvent::TouchUpInside);
    b->tap();
    EXPECT_EQ(screen->clicks, 1);
    EXPECT_EQ(screen->lastTag, 1003);
    screen.reset();
    EXPECT_TRUE(b->tap());  // nothing left to call, and no crash
}

TEST_F(ButtonTest, TouchUpInsideOnlyWhenLiftedNearTheButton) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto b = make<Button>(Rect(10, 10, 80, 30));
    root->addSubview(b);
    std::vector<std::string> events;
    b->addTarget([&](Control&) { events.push_back("down"); }, ControlEvent::TouchDown);
    b->addTarget([&](Control&) { events.push_back("inside"); }, ControlEvent::TouchUpInside);
    b->addTarget([&](Control&) { events.push_back("outside"); }, ControlEvent::TouchUpOutside);
    TouchDispatcher d(root.get());
    d.touchDown({20, 20});
    EXPECT_TRUE(b->isHighlighted());
    d.touchMove({150, 20});  // 60 pt past the right edge: still "inside"
    d.touchUp({150, 20});
    d.touchDown({20, 20});
    d.touchMove({300, 400});
    EXPECT_FALSE(b->isHighlighted());
    d.touchUp({300, 400});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "inside", "down", "outside"}));
}

TEST_F(ButtonTest, TitleAndImageLayoutFollowInsets) {
    auto b = make<Button>(Rect(0, 0, 80, 30));
    b->setTitle("下载");  // 2 CJK characters at 15 pt: 30 wide in the built-in engine
    b->layoutIfNeeded();
    Rect t = b->titleRect();
    EXPECT_NEAR(t.midX(), 40, 1e-9);
    b->titleEdgeInsets = EdgeInsets(0, 20, 0, 0);
    b->setNeedsLayout();
    b->layoutIfNeeded();
    EXPECT_NEAR(b->titleLabel()->frame().midX(), 50, 1e-9);
    auto img = Image::filled(Color::red(), {15, 15});
    b->setImage(img);
    Rect i = b->imageRect();
    Rect t2 = b->titleRect();
    EXPECT_EQ(i.size, Size(15, 15));
    EXPECT_NEAR(t2.minX() - 10, i.maxX(), 1e-9);  // title right after the image, moved by half the inset
}

// ---- gestures --------------------------------------------------------------------

using GestureTest = ViewTest;

TEST_F(GestureTest, TapRecognizerCancelsPlainViewTouchesButNotAButtonsTap) {
    struct Plain : View {
        using View::View;
        int ended = 0, cancelled = 0;
        void touchesEnded(const Touch&) override { ++ended; }
        void touchesCancelled(const Touch&) override { ++cancelled; }
    };
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto page = make<View>(Rect(0, 0, 375, 667));
    root->addSubview(page);
    auto plain = make<Plain>(Rect(0, 0, 100, 100));
    auto btn = make<Button>(Rect(200, 0, 100, 40));
    page->addSubview(plain);
    page->addSubview(btn);
    int fingerTapped = 0, clicks = 0;
    page->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        EXPECT_EQ(g.state(), GestureRecognizer::State::Ended);
        ++fingerTapped;
    }));
    btn->addTarget([&](Control&) { ++clicks; }, ControlEvent::TouchUpInside);
    TouchDispatcher d(root.get());

    d.tap({50, 50});
    EXPECT_EQ(fingerTapped, 1);
    EXPECT_EQ(plain->cancelled, 1);
    EXPECT_EQ(plain->ended, 0);

    d.tap({250, 20});  // the button keeps its own tap
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fingerTapped, 1);

    btn->setEnabled(false);  // a disabled button does not: the page gets it
    d.tap({250, 20});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fingerTapped, 2);

    // A move beyond the allowed distance is no tap.
    d.touchDown({50, 50});
    d.touchMove({50, 80});
    d.touchUp({50, 80});
    EXPECT_EQ(fingerTapped, 2);
    EXPECT_EQ(plain->ended, 1);
}

TEST_F(GestureTest, LongPressBeginsOnceAfterItsDurationAndBlocksTheTap) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto row = make<Button>(Rect(0, 0, 375, 40));
    root->addSubview(row);
    int taps = 0;
    std::vector<GestureRecognizer::State> states;
    row->addTarget([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
    auto lp = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    lp->minimumPressDuration = 1.5;
    row->addGestureRecognizer(lp);
    TouchDispatcher d(root.get());

    // Shorter than the duration: an ordinary tap.
    d.touchDown({100, 20});
    advance(1.4);
    d.touchUp({100, 20});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(taps, 1);

    d.touchDown({100, 20});
    advance(1.4999);
    EXPECT_TRUE(states.empty());
    advance(0.0001);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], GestureRecognizer::State::Began);
    advance(5);  // staying down reports nothing more
    EXPECT_EQ(states.size(), 1u);
    d.touchUp({100, 20});
    EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
    EXPECT_EQ(taps, 1);  // the button's touch was cancelled when the press began
    EXPECT_FALSE(row->isHighlighted());

    // Removing the view while the finger is down leaves no timer behind.
    states.clear();
    d.touchDown({100, 20});
    row->removeGestureRecognizer(lp);
    advance(2);
    d.touchUp({100, 20});
    EXPECT_TRUE(states.empty());
}

// ---- text fields ----------------------------------------------------------------------

namespace {

// A phone-number field: digits only, at most 11.
struct PhoneDelegate : TextFieldDelegate {
    std::vector<std::pair<AttributedString::Range, std::string>> asked;
    bool allowBegin = true;
    bool allowEnd = true;
    int began = 0, ended = 0, returned = 0;
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { ++began; }
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { ++ended; }
    bool textFieldShouldReturn(TextField& f) override {
        ++returned;
        f.resignFirstResponder();
        return true;
    }
    bool shouldChangeCharactersInRange(TextField& f, AttributedString::Range r, const std::string& s) override {
        asked.emplace_back(r, s);
        if (s.empty()) return true;
        if (r.location >= 11) return false;
        return s.find_first_not_of("0123456789") == std::string::npos;
    }
};

}  // namespace

using TextFieldTest = ViewTest;

TEST_F(TextFieldTest, TypingGoesThroughTheDelegateAndNotifiesOnlyUserEdits) {
    auto field = make<TextField>(Rect(0, 0, 200, 30));
    field->placeholder = "请输入手机号";
    auto delegate = std::make_shared<PhoneDelegate>();
    field->setDelegate(delegate);
    int notified = 0, changedActions = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        TextField::TextDidChangeNotification, [&](const Notification& n) {
            EXPECT_EQ(n.object, field.get());
            ++notified;
        });
    field->addTarget([&](Control&) { ++changedActions; }, ControlEvent::EditingChanged);

    EXPECT_EQ(field->accessibleText(), "请输入手机号");
    field->setText("139");  // by code: no notification, no action, no delegate
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(changedActions, 0);
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_EQ(field->accessibleText(), "139");

    field->setText("");
    EXPECT_TRUE(field->typeText("138a0013800012"));
    EXPECT_EQ(field->text(), "13800138000");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(delegate->began, 1);
    // Each key was asked about: 14 keys, 11 accepted.
    ASSERT_EQ(delegate->asked.size(), 14u);
    EXPECT_EQ(delegate->asked[3].second, "a");
    EXPECT_EQ(delegate->asked[4].first.location, 3u);  // "a" was refused, so "0" goes to 3
    EXPECT_EQ(delegate->asked[4].second, "0");
    EXPECT_EQ(notified, 11);
    EXPECT_EQ(changedActions, 11);

    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "1380013800");
    EXPECT_EQ(delegate->asked.back().first.location, 10u);
    EXPECT_EQ(delegate->asked.back().first.length, 1u);
    EXPECT_EQ(notified, 12);

    field->setText("12");
    EXPECT_EQ(notified, 12);

    EXPECT_TRUE(field->pressReturn());
    EXPECT_EQ(delegate->returned, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->ended, 1);
}

TEST_F(TextFieldTest, EditingRulesOfTheDelegateHold) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto acc = make<TextField>(Rect(0, 0, 200, 30));
    auto qty = make<TextField>(Rect(0, 40, 200, 30));
    root->addSubview(acc);
    root->addSubview(qty);
    auto d = std::make_shared<PhoneDelegate>();
    qty->setDelegate(d);

    d->allowBegin = false;
    EXPECT_FALSE(qty->typeText("5"));  // typing needs editing, which is refused
    EXPECT_EQ(qty->text(), "");
    d->allowBegin = true;

    EXPECT_TRUE(qty->becomeFirstResponder());
    d->allowEnd = false;  // e.g. a quantity rule keeps the field
    EXPECT_FALSE(acc->becomeFirstResponder());
    EXPECT_TRUE(qty->isFirstResponder());
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_TRUE(root->endEditing(true));  // forced
    EXPECT_FALSE(qty->isFirstResponder());
    EXPECT_FALSE(qty->isEditing());
    EXPECT_EQ(d->ended, 1);

    // A tap on a field begins editing.
    d->allowEnd = true;
    TouchDispatcher disp(root.get());
    disp.tap({10, 50});
    EXPECT_TRUE(qty->isFirstResponder());
    disp.tap({10, 10});
    EXPECT_TRUE(acc->isFirstResponder());

    // Removing the field from the screen ends its editing.
    acc->removeFromSuperview();
    EXPECT_EQ(View::firstResponder(), nullptr);
}

TEST_F(TextFieldTest, SecureTextShowsBullets) {
    auto f = make<TextField>(Rect(0, 0, 100, 30));
    f->secureTextEntry = true;
    f->setText("密码ab");
    EXPECT_EQ(f->accessibleText(), "\u2022\u2022\u2022\u2022");
}

// ---- segmented and page controls ---------------------------------------------------------

using SmallControls = ViewTest;

TEST_F(SmallControls, SegmentTapsChangeValueCodeDoesNot) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto seg = make<SegmentedControl>(std::vector<std::string>{"今日开服", "明日开服"});
    seg->setFrame({87.5, 27, 200, 30});
    seg->setSelectedSegmentIndex(0);
    root->addSubview(seg);
    std::vector<long> changes;
    seg->addTarget([&](Control& c) { changes.push_back(static_cast<SegmentedControl&>(c).selectedSegmentIndex()); },
                   ControlEvent::ValueChanged);
    TouchDispatcher d(root.get());
    d.tap({87.5 + 150, 40});
    d.tap({87.5 + 150, 40});  // the selected one again: no change
    seg->setSelectedSegmentIndex(0);
    seg->tapSegment(1);
    seg->setSelectedSegmentIndex(5);
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::NoSegment);
    EXPECT_EQ(changes, (std::vector<long>{1, 1}));
    EXPECT_EQ(seg->titleForSegmentAtIndex(1), "明日开服");
}

TEST_F(SmallControls, PageControlStepsTowardTheTap) {
    auto root = make<View>(Rect(0, 0, 375, 667));
    auto pc = make<PageControl>(Rect(157.5, 600, 60, 20));
    pc->setNumberOfPages(4);
    root->addSubview(pc);
    int changed = 0;
    pc->addTarget([&](Control&) { ++changed; }, ControlEvent::ValueChanged);
    TouchDispatcher d(root.get());
    d.tap({210, 610});
    EXPECT_EQ(pc->currentPage(), 1);
    d.tap({160, 610});
    EXPECT_EQ(pc->currentPage(), 0);
    d.tap({160, 610});  // already at the first page
    EXPECT_EQ(pc->currentPage(), 0);
    EXPECT_EQ(changed, 2);
    pc->setCurrentPage(9);
    EXPECT_EQ(pc->currentPage(), 3);
}
