#include "recharge/PopupParts.h"

#include "kit/ui/Font.h"
#include "kit/ui/Image.h"

std::shared_ptr<kit::Button> PopupParts::closeButton(double w, double y)
{
    auto button = std::make_shared<kit::Button>(kit::Button::Type::Custom, kit::Rect(w - 40, y, 20, 20));
    button->setBackgroundImage(kit::Image::named("qv_close"));
    return button;
}

std::shared_ptr<kit::Label> PopupParts::hanger(double w)
{
    return rule(kit::Rect(w - 30, 20, 0.5, 10));
}

std::shared_ptr<kit::View> PopupParts::card(const kit::Rect& frame)
{
    auto card = std::make_shared<kit::View>(frame);
    card->backgroundColor = kit::Color::white();
    card->cornerRadius = 10;
    card->masksToBounds = true;
    return card;
}

std::shared_ptr<kit::Label> PopupParts::title(double width, const std::string& text)
{
    auto title = label(kit::Rect(0, 0, width, 40), text, 18, 0x666666);
    title->textAlignment = kit::TextAlignment::Center;
    return title;
}

std::shared_ptr<kit::Label> PopupParts::rule(const kit::Rect& frame)
{
    auto line = std::make_shared<kit::Label>(frame);
    line->backgroundColor = kit::Color::fromHex(kRule);
    return line;
}

std::shared_ptr<kit::Button> PopupParts::footButton(const kit::Rect& frame, const std::string& title,
                                                    std::uint32_t background)
{
    auto button = std::make_shared<kit::Button>(kit::Button::Type::Custom, frame);
    button->setTitle(title);
    button->setTitleColor(kit::Color::white());
    button->titleLabel()->font = kit::Font::system(15);
    button->backgroundColor = kit::Color::fromHex(background);
    return button;
}

std::shared_ptr<kit::Label> PopupParts::label(const kit::Rect& frame, const std::string& text, double size,
                                              std::uint32_t rgb)
{
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->font = kit::Font::system(size);
    label->textColor = kit::Color::fromHex(rgb);
    return label;
}
