/*
 * Builds an alert or action sheet as a view tree: a full-screen dimming view at subview 0, then
 * one card holding text labels and buttons, plus, for a sheet, one separate card per cancel
 * action. Each button and the dimming view's tap lead to choose(). choose() accepts only the first
 * answer, then dismisses and runs the action's handler. buttons_ pairs each action with its button
 * and is filled only by loadView(), so buttonForAction() finds nothing before the view loads.
 * animateOverScreen() relies on that subview order.
 */
#include "kit/ui/AlertController.h"

#include <algorithm>

#include "kit/ui/Animation.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace kit {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kPadding = 16;
const Color kDim = Color::fromWhite(0, 0.4);
const Color kCard = Color::fromWhite(0.97, 1);
const Color kRule = Color::fromWhite(0.8, 1);

// An empty string counts as absent, so no label or padding is laid out for it.
std::optional<std::string> nonEmpty(std::optional<std::string> s) {
    if (s && s->empty()) return std::nullopt;
    return s;
}
}  // namespace

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : title_(nonEmpty(std::move(title))), message_(nonEmpty(std::move(message))), style_(style) {
    // Over full screen, so the presenting screen stays visible behind the dimming.
    modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
    if (title_) ViewController::setTitle(*title_);
}

void AlertController::addAction(const AlertActionPtr& action) {
    // Null actions are dropped here, so later code can dereference every entry.
    if (action) actions_.push_back(action);
}

std::vector<AlertActionPtr> AlertController::displayedActions() const {
    std::vector<AlertActionPtr> shown;
    // Example: [Delete (destructive), Cancel] shows as [Cancel, Delete] in a two-action alert, and
    // as [Delete, Cancel] in a sheet or in an alert of three. Order among actions of the same kind
    // is the order of adding.
    if (style_ == Style::Alert && actions_.size() == 2) {
        for (auto& a : actions_)
            if (a->style() == AlertAction::Style::Cancel) shown.push_back(a);
        for (auto& a : actions_)
            if (a->style() != AlertAction::Style::Cancel) shown.push_back(a);
        return shown;
    }
    for (auto& a : actions_)
        if (a->style() != AlertAction::Style::Cancel) shown.push_back(a);
    for (auto& a : actions_)
        if (a->style() == AlertAction::Style::Cancel) shown.push_back(a);
    return shown;
}

bool AlertController::tapAction(const std::string& title) {
    if (answered_) return false;
    // Duplicate titles: the first enabled action with that title wins, and disabled ones are
    // skipped.
    for (auto& a : actions_) {
        if (a->title() == title && a->enabled) {
            choose(a);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Button> AlertController::buttonForAction(const std::string& title) const {
    for (auto& [action, button] : buttons_)
        if (action->title() == title) return button;
    return nullptr;
}

void AlertController::choose(const AlertActionPtr& action) {
    if (answered_) return;
    // Set before dismissing, so a second tap during the dismissal animation does nothing.
    answered_ = true;
    // Holds a reference to the controller until choose() returns, even if dismissing releases the
    // last other owner.
    auto keep = shared_from_this();
    auto chosen = action;
    auto run = [chosen] {
        if (chosen->handler()) chosen->handler()(*chosen);
    };
    if (presentingViewController()) {
        dismiss(true, run);
    } else {
        run();  // shown some other way: the handler still runs
    }
}

void AlertController::tappedOutside() {
    // Alerts ignore outside taps. A sheet without an enabled cancel action also ignores them.
    if (style_ != Style::ActionSheet) return;
    for (auto& a : actions_) {
        if (a->style() == AlertAction::Style::Cancel && a->enabled) {
            choose(a);
            return;
        }
    }
}

// An action sheet rises from the bottom edge over a dimming that fades in,
// and goes back down; an alert fades as a whole.
bool AlertController::animateOverScreen(bool appearing, double duration) {
    auto root = viewIfLoaded();
    // False means nothing was animated here. Subview 0 is the dimming view and the rest are cards,
    // as loadView() adds them.
    if (style_ != Style::ActionSheet || !root || root->subviews().empty()) return false;
    Animator::Timing timing;
    timing.duration = duration;
    const auto& parts = root->subviews();
    double top = root->bounds().height();
    // Example: a screen 800 high with the highest card at y 500 gives below = (0, 300). Every card
    // then starts 300 lower, just past the bottom edge.
    for (std::size_t i = 1; i < parts.size(); ++i) top = std::min(top, parts[i]->frame().y());
    const Point below(0, root->bounds().height() - top);
    Animator::fade(*parts.front(), appearing ? 0 : 1, appearing ? 1 : 0, timing);
    for (std::size_t i = 1; i < parts.size(); ++i)
        Animator::slide(*parts[i], appearing ? below : Point(), appearing ? Point() : below, timing);
    return true;
}

void AlertController::loadView() {
    const Rect screen = Screen::main().bounds();
    auto root = std::make_shared<View>(screen);
    auto dim = std::make_shared<View>(screen);
    dim->backgroundColor = kDim;
    // Weak, so the gesture recognizer, owned through the view, holds no strong reference back to
    // the controller.
    std::weak_ptr<AlertController> weak = std::static_pointer_cast<AlertController>(shared_from_this());
    dim->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->tappedOutside();
    }));
    root->addSubview(dim);

    const bool sheet = style_ == Style::ActionSheet;
    // A sheet leaves a 10-point margin on each side.
    const double cardWidth = sheet ? screen.width() - 20 : kAlertWidth;
    auto card = std::make_shared<View>(Rect(0, 0, cardWidth, 0));
    card->backgroundColor = kCard;
    card->cornerRadius = 13;
    card->masksToBounds = true;

    double y = 0;
    // With a title 22 high: y starts at 20, becomes 46 after the label, then 58 after the closing
    // padding below.
    if (title_ || message_) y = kPadding + 4;
    auto addText = [&](const std::string& text, Font font, Color color) {
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->font = font;
        label->textColor = color;
        label->numberOfLines = 0;
        label->textAlignment = TextAlignment::Center;
        Size s = label->sizeThatFits(Size(cardWidth - 2 * kPadding, 0));
        label->setFrame(Rect(kPadding, y, cardWidth - 2 * kPadding, s.height));
        card->addSubview(label);
        y += s.height + 4;
    };
    if (title_) addText(*title_, sheet ? Font::bold(13) : Font::bold(17), sheet ? Color::gray() : Color::black());
    if (message_) addText(*message_, Font::system(13), Color::fromWhite(0.2));
    if (title_ || message_) y += kPadding - 4;

    auto makeButton = [&](const AlertActionPtr& action) {
        auto button = std::make_shared<Button>(Button::Type::System);
        button->setTitle(action->title());
        Color color = action->style() == AlertAction::Style::Destructive ? Color::fromHex(0xff3b30) : Color::systemBlue();
        button->setTitleColor(color);
        button->titleLabel()->font =
            action->style() == AlertAction::Style::Cancel && !sheet ? Font::bold(17) : Font::system(sheet ? 20 : 17);
        button->setEnabled(action->enabled);
        std::weak_ptr<AlertAction> weakAction = action;
        // Enabled is checked again at tap time, so disabling the action after loading still blocks
        // it.
        button->addTarget([weak, weakAction](Control&) {
            auto self = weak.lock();
            auto a = weakAction.lock();
            if (self && a && a->enabled) self->choose(a);
        }, ControlEvent::TouchUpInside);
        buttons_.emplace_back(action, button);
        return button;
    };
    auto addRule = [&](const Rect& r) {
        auto rule = std::make_shared<View>(r);
        rule->backgroundColor = kRule;
        card->addSubview(rule);
    };

    auto shown = displayedActions();
    // A sheet moves its cancel actions out of the main card into cards of their own.
    std::vector<AlertActionPtr> inCard = shown, separate;
    if (sheet) {
        inCard.clear();
        for (auto& a : shown) (a->style() == AlertAction::Style::Cancel ? separate : inCard).push_back(a);
    }
    // Exactly two buttons in an alert sit side by side, each 135 wide for the 270-point card, with
    // a vertical rule at x 135.
    if (!sheet && inCard.size() == 2) {
        addRule(Rect(0, y, cardWidth, 0.5));
        for (std::size_t i = 0; i < 2; ++i) {
            auto b = makeButton(inCard[i]);
            b->setFrame(Rect(i * cardWidth / 2, y, cardWidth / 2, kButtonHeight));
            card->addSubview(b);
        }
        addRule(Rect(cardWidth / 2, y, 0.5, kButtonHeight));
        y += kButtonHeight;
    } else {
        for (auto& a : inCard) {
            // No rule above a button that starts at the card's top edge, which happens when there
            // is no text.
            if (y > 0) addRule(Rect(0, y, cardWidth, 0.5));
            auto b = makeButton(a);
            b->setFrame(Rect(0, y, cardWidth, sheet ? 57 : kButtonHeight));
            card->addSubview(b);
            y += sheet ? 57 : kButtonHeight;
        }
    }
    Rect cardFrame;
    if (sheet) {
        double bottom = screen.height() - 10;
        // Walked in reverse and stacked upward, so the last cancel action is lowest. Example:
        // screen 800 high, one cancel: its card spans 733 to 790, and the main card ends at 725.
        for (auto it = separate.rbegin(); it != separate.rend(); ++it) {
            auto cancelCard = std::make_shared<View>(Rect(10, bottom - 57, cardWidth, 57));
            cancelCard->backgroundColor = Color::white();
            cancelCard->cornerRadius = 13;
            cancelCard->masksToBounds = true;
            auto b = makeButton(*it);
            b->titleLabel()->font = Font::bold(20);
            b->setFrame(Rect(0, 0, cardWidth, 57));
            cancelCard->addSubview(b);
            root->addSubview(cancelCard);
            bottom -= 57 + 8;
        }
        cardFrame = Rect(10, bottom - y, cardWidth, y);
    } else {
        // Centred on the screen both ways.
        cardFrame = Rect((screen.width() - cardWidth) / 2, (screen.height() - y) / 2, cardWidth, y);
    }
    card->setFrame(cardFrame);
    // y is 0 only with no text and no buttons in the card. That empty card is left out, so a sheet
    // of cancel actions alone shows just their cards.
    if (y > 0) root->addSubview(card);
    setView(root);
}

}  // namespace kit
