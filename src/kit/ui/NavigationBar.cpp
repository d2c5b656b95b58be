#include "kit/ui/NavigationBar.h"

#include <algorithm>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"

namespace kit {

namespace {
constexpr double kItemMargin = 8;
constexpr double kItemSpacing = 8;
const Color kDefaultBarColor = Color::fromHex(0xf7f7f7);
const Color kHairline = Color::fromWhite(0, 0.3);
}  // namespace

NavigationBar::NavigationBar() : View(Rect(0, 0, Screen::main().bounds().width(), kTotalHeight)) { init(); }

NavigationBar::NavigationBar(const Rect& frame) : View(frame) { init(); }

NavigationBar::~NavigationBar() {
    for (auto& item : items_) item->setChangeHandler(nullptr);
}

void NavigationBar::init() {
    titleAttributes_.color = Color::black();
    titleAttributes_.font = Font::bold(17);
    background_ = std::make_shared<View>(bounds());
    background_->userInteractionEnabled = false;
    background_->backgroundColor = kDefaultBarColor;
    hairline_ = std::make_shared<View>(Rect(0, bounds().height() - 0.5, bounds().width(), 0.5));
    hairline_->backgroundColor = kHairline;
    background_->addSubview(hairline_);
    insertSubview(background_, 0);
}

void NavigationBar::setTintColor(const Color& c) {
    tint_ = c;
    rebuild();
}

void NavigationBar::setBarTintColor(std::optional<Color> c) {
    barTint_ = c;
    background_->backgroundColor = barTint_.value_or(kDefaultBarColor);
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attrs) {
    titleAttributes_ = attrs;
    rebuild();
}

void NavigationBar::setItems(std::vector<NavigationItemPtr> items) {
    std::erase(items, nullptr);
    for (auto& item : items_) item->setChangeHandler(nullptr);
    items_ = std::move(items);
    watchItems();
    rebuild();
}

void NavigationBar::watchItems() {
    // Only the top item and the one under it (its title is the back title)
    // change what the bar shows.
    std::weak_ptr<View> weak = weak_from_this();
    std::function<void()> handler = [weak] {
        if (auto self = std::static_pointer_cast<NavigationBar>(weak.lock())) self->rebuild();
    };
    if (weak.expired()) handler = nullptr;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        bool shown = i + 2 >= items_.size();
        items_[i]->setChangeHandler(shown ? handler : nullptr);
    }
}

bool NavigationBar::showsBackButton() const {
    auto top = topItem();
    return top && items_.size() >= 2 && !top->hidesBackButton() && top->leftBarButtonItems().empty();
}

std::string NavigationBar::backButtonTitle() const {
    auto back = backItem();
    if (!back) return {};
    if (auto item = back->backBarButtonItem()) return item->title();
    if (!back->title().empty()) return back->title();
    return "Back";
}

ViewPtr NavigationBar::makeItemView(const BarButtonItemPtr& item) {
    if (auto custom = item->customView()) return custom;
    auto button = std::make_shared<Button>(Button::Type::System);
    Color color = item->tintColor().value_or(tint_);
    Font font = item->style() == BarButtonItem::Style::Done ? Font::bold(17) : Font::system(17);
    if (auto attrs = item->titleTextAttributes()) {
        if (attrs->color) color = *attrs->color;
        if (attrs->font) font = *attrs->font;
    }
    if (item->image()) {
        button->setImage(item->image());
    } else {
        button->setTitle(item->title());
    }
    button->setTitleColor(color);
    button->titleLabel()->font = font;
    button->tintColor = color;
    button->setEnabled(item->isEnabled());
    std::weak_ptr<BarButtonItem> weakItem = item;
    button->addTarget([weakItem](Control&) {
        if (auto it = weakItem.lock()) it->trigger();
    }, ControlEvent::TouchUpInside);
    Size size = button->sizeThatFits({0, 0});
    button->setFrame(Rect(0, 0, std::max(size.width, 30.0), kBarHeight));
    return button;
}

void NavigationBar::rebuild() {
    // Drop the views of the previous item (a custom view may be shown by
    // the new one again: it is re-added below).
    for (auto& v : leftViews_) v->removeFromSuperview();
    for (auto& v : rightViews_) v->removeFromSuperview();
    if (titleView_) titleView_->removeFromSuperview();
    if (titleLabel_) titleLabel_->removeFromSuperview();
    if (backButton_) backButton_->removeFromSuperview();
    leftViews_.clear();
    rightViews_.clear();
    titleView_.reset();
    titleLabel_.reset();
    backButton_.reset();

    auto top = topItem();
    if (!top) return;

    if (showsBackButton()) {
        backButton_ = std::make_shared<Button>(Button::Type::System);
        backButton_->setTitle("\u2039 " + backButtonTitle());
        backButton_->setTitleColor(tint_);
        backButton_->titleLabel()->font = Font::system(17);
        Point adjust = BarButtonItem::backButtonTitlePositionAdjustment();
        backButton_->titleEdgeInsets = EdgeInsets(adjust.y, adjust.x, -adjust.y, -adjust.x);
        std::weak_ptr<View> weak = weak_from_this();
        backButton_->addTarget([weak](Control&) {
            auto self = std::static_pointer_cast<NavigationBar>(weak.lock());
            if (!self || !self->backAction_) return;
            auto action = self->backAction_;
            action();
        }, ControlEvent::TouchUpInside);
        Size s = backButton_->sizeThatFits({0, 0});
        backButton_->setFrame(Rect(0, 0, std::max(s.width, 44.0), kBarHeight));
        addSubview(backButton_);
    }
    for (const auto& item : top->leftBarButtonItems()) {
        auto v = makeItemView(item);
        leftViews_.push_back(v);
        addSubview(v);
    }
    for (const auto& item : top->rightBarButtonItems()) {
        auto v = makeItemView(item);
        rightViews_.push_back(v);
        addSubview(v);
    }
    if (auto tv = top->titleView()) {
        titleView_ = tv;
        addSubview(tv);
    } else {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(top->title());
        titleLabel_->font = titleAttributes_.font.value_or(Font::bold(17));
        titleLabel_->textColor = titleAttributes_.color.value_or(Color::black());
        titleLabel_->textAlignment = TextAlignment::Center;
        addSubview(titleLabel_);
    }
    setNeedsLayout();
    layoutSubviews();
}

Size NavigationBar::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : Screen::main().bounds().width(), kTotalHeight};
}

void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    background_->setFrame(b);
    hairline_->setFrame(Rect(0, b.height() - 0.5, b.width(), 0.5));
    const double top = b.y() + kStatusBarHeight;
    auto place = [&](const ViewPtr& v, double x) {
        Rect f = v->frame();
        v->setFrame(Rect(x, top + (kBarHeight - f.height()) / 2, f.width(), f.height()));
        return f.width();
    };
    double left = b.x() + kItemMargin;
    if (backButton_) left += place(backButton_, left) + kItemSpacing;
    for (auto& v : leftViews_) left += place(v, left) + kItemSpacing;
    double right = b.maxX() - kItemMargin;
    for (auto& v : rightViews_) {
        right -= v->frame().width();
        place(v, right);
        right -= kItemSpacing;
    }
    // The title is centred on the bar, narrowed to the room between the
    // items when they come close.
    double room = std::max(0.0, std::min(b.midX() - left, right - b.midX()) * 2);
    if (titleView_) {
        Rect f = titleView_->frame();
        double w = std::min(f.width(), std::max(room, 0.0));
        if (w <= 0) w = f.width();
        titleView_->setFrame(Rect(b.midX() - w / 2, top + (kBarHeight - f.height()) / 2, w, f.height()));
    } else if (titleLabel_) {
        Size s = titleLabel_->sizeThatFits({0, 0});
        double w = std::min(s.width, room);
        titleLabel_->setFrame(Rect(b.midX() - w / 2, top, w, kBarHeight));
    }
}

}  // namespace kit
