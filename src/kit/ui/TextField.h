#pragma once
#include <memory>
#include <string>

#include "kit/ui/Control.h"
#include "kit/ui/TextCaret.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/TextInputTraits.h"

namespace kit {

// A one-line editable text. The caret is always at the end: typing
// appends, deleting removes the last character. While the field has the
// keyboard (it is the first responder in a window, whenever it became it)
// the caret blinks there and the keyboard manager shows the keyboard.
//
// User edits (insertText, typeText, deleteBackward) ask the delegate's
// shouldChangeCharactersInRange first; an accepted edit changes the text,
// sends EditingChanged and posts "UITextFieldTextDidChangeNotification"
// (object = this field). setText() by code does neither.
// Beginning and ending editing post "UITextFieldTextDidBeginEditingNotification"
// and "UITextFieldTextDidEndEditingNotification".
class TextField : public Control {
public:
    static constexpr const char* TextDidChangeNotification = "UITextFieldTextDidChangeNotification";
    static constexpr const char* TextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
    static constexpr const char* TextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

    TextField();
    explicit TextField(const Rect& frame);
    std::string className() const override { return "TextField"; }
    // What the field shows: the text (bullets when secure), else the placeholder.
    std::string accessibleText() const override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    std::string placeholder;
    Font font = Font::system(17);
    Color textColor = Color::black();
    Color placeholderColor = Color::placeholderGray();
    TextAlignment textAlignment = TextAlignment::Left;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    bool secureTextEntry = false;
    bool clearsOnBeginEditing = false;
    TextBorderStyle borderStyle = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode = TextFieldViewMode::Never;
    Color tintColor = Color::systemBlue();

    std::shared_ptr<View> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> v);
    TextFieldViewMode leftViewMode = TextFieldViewMode::Never;
    std::shared_ptr<View> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> v);
    TextFieldViewMode rightViewMode = TextFieldViewMode::Never;

    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    // ---- editing --------------------------------------------------------
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const { return editing_; }

    // Typing. Each begins editing first when the field is not yet the first
    // responder (false when that is refused) and returns whether the text
    // changed. insertText is one edit (a paste); typeText one edit per
    // character, as keys are pressed.
    bool insertText(const std::string& text);
    bool typeText(const std::string& text);
    bool deleteBackward();
    // The return key: asks textFieldShouldReturn, then sends
    // EditingDidEndOnExit. Returns the delegate's answer.
    bool pressReturn();
    // The clear button: asks textFieldShouldClear, then empties the text as
    // a user edit would (actions and notification). Returns the answer.
    bool clear();

    // Text rect (bounds minus the border padding and left/right views).
    Rect textRect() const;
    Rect leftViewRect() const;
    Rect rightViewRect() const;
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& dirty) override;
    void touchesEnded(const Touch& t) override;
    void didMoveToWindow() override;

    // The blinking caret, at the end of the text, while the field has the
    // keyboard; where it is drawn (empty while it is not shown).
    const TextCaret& caret() const { return caret_; }
    Rect caretRect() const;

private:
    bool replace(AttributedString::Range range, const std::string& replacement);
    std::string displayedText() const;
    TextStyle textStyle(bool placeholderShown) const;
    void drawText(Canvas& canvas) const;
    bool showsView(TextFieldViewMode m) const;

    std::string text_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::shared_ptr<View> leftView_, rightView_;
    bool editing_ = false;
    TextCaret caret_{*this};
};

}  // namespace kit
