#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

// What the payment success and failure screens share: the image back item,
// the white panel with icon, headline, order and status lines, and the
// rounded buttons under it.
class ResultScreenParts {
public:
    // Characters of "订  单  号：" before the order number.
    static constexpr std::size_t kOrderCaptionLength = 8;

    // The left bar item: a plain 44 × 44 button holding the "qv_back" image;
    // a tap runs `action` on `target`.
    template <class T>
    static void addBackItem(kit::ViewController& vc, const std::shared_ptr<T>& target, void (T::*action)())
    {
        auto button = kit::make<kit::Button>(kit::Rect(0, 0, 44, 44));
        auto image = kit::make<kit::ImageView>(kit::Rect(15, 12, 10, 20));
        image->setImageNamed("qv_back");
        button->addSubview(image);
        button->addTarget(target, action, kit::ControlEvent::TouchUpInside);
        vc.navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(button));
    }

    // The white panel (0, 64, W, 200) on `view` with its top rule, the icon
    // and the headline in `headlineColor`.
    static kit::ViewPtr addPanel(kit::View& view, const std::string& icon, const std::string& headline,
                                 const kit::Color& headlineColor);

    // The rules and the two lines from `y1` down: "订  单  号：<code>" and
    // "支付状态：<status>" with the status in `statusColor`, and the panel's
    // bottom rule. Returns the order line.
    static std::shared_ptr<kit::Label> addLines(kit::View& panel, double y1, const std::string& code,
                                                const std::string& status, const kit::Color& statusColor);

    // A button with a white 15-point title on `color`, corner radius 5.
    static std::shared_ptr<kit::Button> button(const kit::Rect& frame, const std::string& title,
                                               const kit::Color& color);
};
