#include "recharge/ResultScreenParts.h"

#include "kit/foundation/Text.h"
#include "kit/ui/Screen.h"

using kit::Color;
using kit::Rect;

namespace {

const Color kResultRule = Color::fromHex(0xe8e8e8);

void addRule(kit::View& parent, const Rect& frame)
{
    auto rule = kit::make<kit::View>(frame);
    rule->backgroundColor = kResultRule;
    parent.addSubview(rule);
}

}  // namespace

kit::ViewPtr ResultScreenParts::addPanel(kit::View& view, const std::string& icon, const std::string& headline,
                                         const Color& headlineColor)
{
    const double w = kit::Screen::main().bounds().width();
    auto panel = kit::make<kit::View>(Rect(0, 64, w, 200));
    panel->backgroundColor = Color::white();
    view.addSubview(panel);

    addRule(*panel, Rect(0, 0, w, 0.5));

    auto image = kit::make<kit::ImageView>(Rect((w - 110) / 2, 30, 30, 30));
    image->setImageNamed(icon);
    panel->addSubview(image);

    auto title = kit::make<kit::Label>(Rect(image->frame().maxX() + 5, 35, 80, 20));
    title->font = kit::Font::system(18);
    title->textColor = headlineColor;
    title->setText(headline);
    panel->addSubview(title);
    return panel;
}

std::shared_ptr<kit::Label> ResultScreenParts::addLines(kit::View& panel, double y1, const std::string& code,
                                                        const std::string& status, const Color& statusColor)
{
    const double w = kit::Screen::main().bounds().width();
    addRule(panel, Rect(20, y1, w - 40, 0.5));

    auto order = kit::make<kit::Label>(Rect(20, y1 + 0.5, w - 40, 55));
    order->font = kit::Font::system(13);
    order->setText("订  单  号：" + code);
    panel.addSubview(order);

    addRule(panel, Rect(20, y1 + 55.5, w - 40, 0.5));

    auto state = kit::make<kit::Label>(Rect(20, y1 + 56, w - 40, 55));
    state->font = kit::Font::system(13);
    kit::AttributedString text("支付状态：" + status);
    text.addColor(5, kit::utf8Length(status), statusColor);
    state->setAttributedText(text);
    panel.addSubview(state);

    addRule(panel, Rect(0, 199.5, w, 0.5));
    return order;
}

std::shared_ptr<kit::Button> ResultScreenParts::button(const Rect& frame, const std::string& title,
                                                       const Color& color)
{
    auto b = kit::make<kit::Button>(frame);
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->titleLabel()->font = kit::Font::system(15);
    b->backgroundColor = color;
    b->cornerRadius = 5;
    return b;
}
