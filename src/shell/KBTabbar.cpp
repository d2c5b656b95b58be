#include "shell/KBTabbar.h"

#include <numbers>

#include "kit/ui/Image.h"
#include "kit/ui/Path.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ShapeView.h"

KBTabbar::KBTabbar()
{
    centerBtn = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(0, 0, 40, 40));
    centerBtn->setImage(kit::Image::named("qv_tab_myGame"));
    addSubview(centerBtn);
    insertSubview(drawTabbarBgImageView(), 0);
}

void KBTabbar::layoutSubviews()
{
    kit::TabBar::layoutSubviews();
    const kit::Rect b = bounds();
    centerBtn->setCenter(kit::Point(b.width() * 0.5, b.height() * 0.3));
    // The item buttons are made again whenever the items change; the centre
    // button stays in front of them.
    if (!subviews().empty() && subviews().back() != centerBtn)
        bringSubviewToFront(centerBtn);
}

kit::ViewPtr KBTabbar::hitTest(kit::Point p)
{
    if (hidden)
        return kit::TabBar::hitTest(p);
    const kit::Point q = centerBtn->convertPointFrom(p, this);
    if (centerBtn->pointInside(q))
        return centerBtn;
    return kit::TabBar::hitTest(p);
}

std::shared_ptr<kit::ImageView> KBTabbar::drawTabbarBgImageView()
{
    const double W = kit::Screen::main().bounds().width();
    const double H = 61;
    auto imageView = std::make_shared<kit::ImageView>(kit::Rect(0, -12, W, H));

    kit::Path path;
    path.moveTo(kit::Point(W / 2 - 24, 12));
    path.arc(kit::Point(W / 2, 30), 30, 1.3 * std::numbers::pi, 1.7 * std::numbers::pi, true);
    path.lineTo(kit::Point(W / 2 + 24, 12));
    path.lineTo(kit::Point(W, 12));
    path.lineTo(kit::Point(W, H));
    path.lineTo(kit::Point(0, H));
    path.lineTo(kit::Point(0, 12));
    path.lineTo(kit::Point(W / 2 - 24, 12));

    auto shape = std::make_shared<kit::ShapeView>(kit::Rect(0, 0, W, H));
    shape->path = path;
    shape->fillColor = kit::Color::white();
    shape->strokeColor = kit::Color::fromWhite(0.765, 1.0);
    shape->lineWidth = 0.5;
    imageView->addSubview(shape);

    imageView->shadowColor = kit::Color::black();
    imageView->shadowOpacity = 0.1;
    imageView->shadowPath = path;
    return imageView;
}
