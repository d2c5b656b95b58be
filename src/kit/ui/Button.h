#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Control.h"
#include "kit/ui/Image.h"

namespace kit {

class Label;
class ImageView;

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A push button with a title, an image and a background image per state.
// A state without its own value shows the Normal one. The title and image
// are shown by titleLabel() and imageView(), subviews kept at the back.
class Button : public Control {
public:
    enum class Type { Custom, System };

    Button();
    explicit Button(const Rect& frame);
    explicit Button(Type type, const Rect& frame = {});
    static std::shared_ptr<Button> withType(Type type) { return std::make_shared<Button>(type); }
    std::string className() const override { return "Button"; }
    std::string accessibleText() const override { return currentTitle(); }

    Type buttonType() const { return type_; }

    void setTitle(const std::string& title, ControlState state = ControlState::Normal);
    void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
    void setImage(ImagePtr image, ControlState state = ControlState::Normal);
    void setBackgroundImage(ImagePtr image, ControlState state = ControlState::Normal);
    void setAttributedTitle(const AttributedString& title, ControlState state = ControlState::Normal);

    std::string titleForState(ControlState state) const;
    Color titleColorForState(ControlState state) const;
    ImagePtr imageForState(ControlState state) const;
    ImagePtr backgroundImageForState(ControlState state) const;
    std::optional<AttributedString> attributedTitleForState(ControlState state) const;

    std::string currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    ImagePtr currentImage() const { return imageForState(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The title font is titleLabel()->font (system 15 by default).
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    EdgeInsets contentEdgeInsets, titleEdgeInsets, imageEdgeInsets;
    ContentHorizontalAlignment contentHorizontalAlignment = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment contentVerticalAlignment = ContentVerticalAlignment::Center;
    bool adjustsImageWhenHighlighted = true;
    Color tintColor = Color::systemBlue();

    // Fires TouchUpInside as a user's tap would; nothing when disabled or
    // hidden. Returns whether it fired.
    bool tap();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& dirty) override;

    // Where title and image go in the current bounds.
    Rect titleRect() const;
    Rect imageRect() const;

protected:
    void stateDidChange() override;

private:
    void init(const Rect& frame);
    void updateContent();
    Size titleSize() const;
    Size imageSize() const;
    void contentRects(Rect& image, Rect& title) const;

    template <class V>
    static std::optional<V> lookup(const std::map<ControlState, V>& m, ControlState s);

    Type type_ = Type::Custom;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, ImagePtr> images_;
    std::map<ControlState, ImagePtr> backgroundImages_;
    std::map<ControlState, AttributedString> attributedTitles_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace kit
