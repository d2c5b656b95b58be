#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/AttributedString.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/View.h"

namespace kit {

class Button;
class Label;

// The bar at the top of a navigation controller: 44 points of items under
// the 20-point status bar, 64 in all. It shows the top item of its stack:
// the left items (or the back button, for an item above the bottom of the
// stack, unless it hides it or has left items), the title or title view in
// the middle, and the right items.
class NavigationBar : public View {
public:
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kBarHeight = 44;
    static constexpr double kTotalHeight = kStatusBarHeight + kBarHeight;

    NavigationBar();
    explicit NavigationBar(const Rect& frame);
    ~NavigationBar() override;
    std::string className() const override { return "NavigationBar"; }

    // The bar's colour (light grey when unset), painted by the background
    // view, the bar's first subview.
    const std::optional<Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c);
    // The colour of bar button titles and images.
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& c);
    // The title's colour and font (black, bold 17 by default).
    const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(const TextAttributes& attrs);
    bool translucent = true;
    ViewPtr backgroundView() const { return background_; }

    // The stack of items, bottom first; the last is shown.
    const std::vector<NavigationItemPtr>& items() const { return items_; }
    void setItems(std::vector<NavigationItemPtr> items);
    NavigationItemPtr topItem() const { return items_.empty() ? nullptr : items_.back(); }
    NavigationItemPtr backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }

    // What the back button does (a navigation controller pops).
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // Whether the back button shows now, and its title.
    bool showsBackButton() const;
    std::string backButtonTitle() const;

    // The views made for the top item (rebuilt when anything changes).
    std::shared_ptr<Button> backButton() const { return backButton_; }
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    const std::vector<ViewPtr>& leftItemViews() const { return leftViews_; }
    const std::vector<ViewPtr>& rightItemViews() const { return rightViews_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    void init();
    void rebuild();
    ViewPtr makeItemView(const BarButtonItemPtr& item);
    void watchItems();

    std::optional<Color> barTint_;
    Color tint_ = Color::systemBlue();
    TextAttributes titleAttributes_;
    ViewPtr background_, hairline_;
    std::vector<NavigationItemPtr> items_;
    std::function<void()> backAction_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    ViewPtr titleView_;
    std::vector<ViewPtr> leftViews_, rightViews_;
};

}  // namespace kit
