#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/AttributedString.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextCaret.h"
#include "kit/ui/TextInputTraits.h"
#include "kit/ui/TextViewDelegate.h"

namespace kit {

// A multi-line text, editable unless told otherwise; it scrolls when the
// text is taller than the view. While it has the keyboard (the first
// responder in a window, whenever it became it) a caret blinks after the
// last character and the keyboard manager shows the keyboard. User edits ask the delegate, then call
// textViewDidChange and post "UITextViewTextDidChangeNotification";
// setText() by code does neither.
class TextView : public ScrollView {
public:
    static constexpr const char* TextDidChangeNotification = "UITextViewTextDidChangeNotification";

    TextView();
    explicit TextView(const Rect& frame);
    std::string className() const override { return "TextView"; }
    std::string accessibleText() const override { return text(); }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(const AttributedString& text);

    Font font = Font::system(12);
    Color textColor = Color::black();
    TextAlignment textAlignment = TextAlignment::Left;
    bool editable = true;
    bool selectable = true;
    EdgeInsets textContainerInset{8, 0, 8, 0};
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;

    void setDelegate(std::weak_ptr<TextViewDelegate> d) { textDelegate_ = std::move(d); }
    std::shared_ptr<TextViewDelegate> delegate() const { return textDelegate_.lock(); }

    bool canBecomeFirstResponder() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool insertText(const std::string& text);
    bool typeText(const std::string& text);
    bool deleteBackward();

    AttributedString displayText() const;
    TextStyle textStyle() const;
    // Text area inside the view (padding 5 left and right inside the insets).
    Rect textRect() const;
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& dirty) override;
    void touchesEnded(const Touch& t) override;
    void didMoveToWindow() override;

    // The blinking caret while the view has the keyboard; where it is drawn
    // (content coordinates; empty while it is not shown).
    const TextCaret& caret() const { return caret_; }
    Rect caretRect() const;

private:
    bool replace(AttributedString::Range range, const std::string& replacement);
    void updateContentSize();

    std::string text_;
    std::optional<AttributedString> attributed_;
    std::weak_ptr<TextViewDelegate> textDelegate_;
    TextCaret caret_{*this};
};

}  // namespace kit
