/*
 * Stateless builders for the parts of the 80-point game rows. Each adder makes a view, styles it
 * and attaches it to the given content view. The text helpers compute a name's measured width and
 * a game's kind line.
 */
#include "catalogue/GameRowParts.h"

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

std::shared_ptr<kit::ImageView> GameRowParts::icon(const std::shared_ptr<kit::View>& content, bool rounded)
{
    // Same frame and placeholder as GameCell's icon, so rows built here line up with it.
    auto view = kit::make<kit::ImageView>(kit::Rect(10, 10, 60, 60));
    view->setImage(kit::Image::named("qv_place_head"));
    if (rounded) {
        view->cornerRadius = 12;
        view->masksToBounds = true;
    }
    content->addSubview(view);
    return view;
}

void GameRowParts::showIcon(kit::ImageView& icon, const GameModel& game)
{
    icon.setImageURL(game.gameicon.value_or(""), kit::Image::named("qv_place_head"));
}

std::shared_ptr<kit::Label> GameRowParts::label(const std::shared_ptr<kit::View>& content, const kit::Rect& frame,
                                                double size, std::optional<kit::Color> color)
{
    auto view = kit::make<kit::Label>(frame);
    view->font = kit::Font::system(size);
    if (color)
        view->textColor = *color;
    content->addSubview(view);
    return view;
}

void GameRowParts::bottomRule(const std::shared_ptr<kit::View>& content, double width)
{
    // At y 79.5 with height 0.5, the rule ends exactly at 80, the row height.
    auto rule = kit::make<kit::View>(kit::Rect(0, 79.5, width, 0.5));
    rule->backgroundColor = kit::Color::fromHex(0xE8E8E8);
    content->addSubview(rule);
}

double GameRowParts::nameWidth(const std::string& name, double size)
{
    // Only the width of the measured size is kept; the screen width is the limit passed for
    // measuring.
    return ToolClass::getSpaceLabelHeight(name, kit::Font::system(size), kit::Screen::main().bounds().width(), 0).width;
}

std::string GameRowParts::kindText(const GameModel& game)
{
    const std::string genre = game.genre_name.value_or("");
    return game.client_type == "3" ? genre + " | 手机页游" : genre + " | " + game.fsize.value_or("") + "M";
}
