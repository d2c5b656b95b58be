#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/Button.h"
#include "kit/ui/Color.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

// The pieces that the game detail page's popups share: a close icon at the
// top right, the thin line that hangs the white card from it, the card, its
// title with the rule under it, and the wide button at the card's foot.
class PopupParts {
public:
    static constexpr std::uint32_t kRule = 0xe8e8e8;
    static constexpr std::uint32_t kOrange = 0xffb23c;
    static constexpr std::uint32_t kRed = 0xff5151;

    // The close icon "qv_close" at (w - 40, y, 20, 20) of a popup w wide.
    static std::shared_ptr<kit::Button> closeButton(double w, double y = 0);
    // The hanging line (w - 30, 20, 0.5, 10).
    static std::shared_ptr<kit::Label> hanger(double w);
    // A white card with corner radius 10 that clips its content.
    static std::shared_ptr<kit::View> card(const kit::Rect& frame);
    // A centred title (0, 0, width, 40), system 18, #666666.
    static std::shared_ptr<kit::Label> title(double width, const std::string& text);
    // A label used as a line: its background is #e8e8e8.
    static std::shared_ptr<kit::Label> rule(const kit::Rect& frame);
    // A plain button with a white title in the system font of 15 on `background`.
    static std::shared_ptr<kit::Button> footButton(const kit::Rect& frame, const std::string& title,
                                                   std::uint32_t background = kOrange);
    // A plain label: the system font of `size`, colour `rgb`.
    static std::shared_ptr<kit::Label> label(const kit::Rect& frame, const std::string& text, double size,
                                             std::uint32_t rgb);

    // The nearest view of type T that holds `view` (a popup holding one of
    // its buttons), or null once that link is gone.
    template <class T>
    static T* holder(kit::View* view)
    {
        for (kit::View* v = view; v; v = v->superviewPointer())
            if (auto* t = dynamic_cast<T*>(v))
                return t;
        return nullptr;
    }
    // Adds `action` on T, the popup that holds the control, for a tap; the
    // popup is kept alive while the action runs.
    template <class T>
    static void onTap(const std::shared_ptr<kit::Button>& button, void (T::*action)())
    {
        button->addTarget([action](kit::Control& sender) {
            T* popup = holder<T>(&sender);
            if (!popup)
                return;
            auto keep = popup->shared_from_this();
            (popup->*action)();
        }, kit::ControlEvent::TouchUpInside);
    }
};
