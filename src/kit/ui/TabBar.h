#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/TabBarItem.h"
#include "kit/ui/View.h"

namespace kit {

class TabBarButton;

// The bar at the bottom of a tab bar controller, 49 points high, with one
// button per item, side by side in equal widths. Subclasses may add views
// of their own (kept behind or in front of the item buttons as they like),
// override layoutSubviews (calling the base first) and hitTest (to take
// touches on views that stand out of the bar).
class TabBar : public View {
public:
    static constexpr double kHeight = 49;

    // App-wide look, used by bars that set none of their own.
    struct Appearance {
        ImagePtr backgroundImage;
        // An image in place of the hairline along the top edge (an empty
        // image removes the line).
        ImagePtr shadowImage;
    };
    static Appearance& appearance();

    TabBar();
    explicit TabBar(const Rect& frame);
    ~TabBar() override;
    std::string className() const override { return "TabBar"; }

    const std::vector<TabBarItemPtr>& items() const { return items_; }
    void setItems(std::vector<TabBarItemPtr> items);
    std::optional<std::size_t> selectedIndex() const { return selected_; }
    void setSelectedIndex(std::optional<std::size_t> index);
    TabBarItemPtr selectedItem() const;

    // Colour of the selected item (system blue by default).
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& c);
    const Color& unselectedItemTintColor() const { return unselectedTint_; }
    void setUnselectedItemTintColor(const Color& c);
    std::optional<Color> barTintColor;
    ImagePtr backgroundImage;
    ImagePtr shadowImage;

    // Told when the user taps an item's button (the controller selects it).
    void setSelectionHandler(std::function<void(std::size_t)> handler) { onSelect_ = std::move(handler); }
    // What a tap on item `index` does.
    void userSelected(std::size_t index);

    const std::vector<std::shared_ptr<TabBarButton>>& itemButtons() const { return buttons_; }
    std::shared_ptr<TabBarButton> buttonForItem(std::size_t index) const;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& dirty) override;

private:
    void rebuildButtons();
    void refreshButtons();

    std::vector<TabBarItemPtr> items_;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
    std::optional<std::size_t> selected_;
    Color tint_ = Color::systemBlue();
    Color unselectedTint_ = Color::fromHex(0x929292);
    std::function<void(std::size_t)> onSelect_;
};

using TabBarPtr = std::shared_ptr<TabBar>;

}  // namespace kit
