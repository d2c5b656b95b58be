#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Control.h"
#include "kit/ui/Image.h"
#include "kit/ui/View.h"

namespace kit {

// An item of a navigation bar: a title, an image or a custom view, with an
// action that a tap on it runs (a custom view handles its own touches).
class BarButtonItem {
public:
    enum class Style { Plain, Done };
    using Action = std::function<void()>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, Style style, Action action);
    static std::shared_ptr<BarButtonItem> withImage(ImagePtr image, Style style, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(ViewPtr view);
    // A method of a shared-owned target, held weakly.
    template <class T>
    static Action weakAction(const std::shared_ptr<T>& target, void (T::*method)()) {
        std::weak_ptr<T> weak = target;
        return [weak, method] { if (auto t = weak.lock()) ((*t).*method)(); };
    }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    ViewPtr customView() const { return customView_; }
    void setCustomView(ViewPtr view);
    Style style() const { return style_; }
    void setStyle(Style style);
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // The colour of the item's title and image; the bar's tint when unset.
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    void setTitleTextAttributes(const TextAttributes& attrs, ControlState state = ControlState::Normal);
    // The attributes of `state`, else of Normal, else none.
    std::optional<TextAttributes> titleTextAttributes(ControlState state = ControlState::Normal) const;

    // What a tap on the item does: runs the action (not for a disabled item).
    // Returns whether it ran.
    bool trigger();

    // App-wide: how far back-button titles are moved (the bars draw the back
    // title moved by this offset).
    static void setBackButtonTitlePositionAdjustment(Point offset);
    static Point backButtonTitlePositionAdjustment();

    // The bar showing the item listens here to redraw it.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void changed() {
        if (changed_) changed_();
    }
    std::string title_;
    ImagePtr image_;
    ViewPtr customView_;
    Style style_ = Style::Plain;
    Action action_;
    bool enabled_ = true;
    std::optional<Color> tintColor_;
    std::map<ControlState, TextAttributes> titleAttributes_;
    std::function<void()> changed_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace kit
