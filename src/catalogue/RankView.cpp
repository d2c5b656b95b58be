/*
 * Builds the three-place podium once; setViewData then fills or hides each place. The screen width
 * is cut into three columns of K points. The second and third places sit in a clear band 30 points
 * down, while the first sits in the raised shadow image over the middle column. One table of place
 * settings drives a single layout loop, which stores its views in the member fields that
 * setViewData and btnClick use.
 */
#include "catalogue/RankView.h"

#include "catalogue/GameCell.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"

using kit::Color;
using kit::Rect;

RankView::RankView(const Rect& frame) : kit::View(frame) { backgroundColor = Color::fromHex(0xEEEEEE); }

std::shared_ptr<RankView> RankView::initWithFrame(const Rect& frame)
{
    // Subviews are made after construction because initSubview needs shared_from_this for the
    // button targets, which a constructor cannot yet provide.
    auto view = std::make_shared<RankView>(frame);
    view->initSubview();
    return view;
}

void RankView::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    const double K = W / 3;
    auto self = std::static_pointer_cast<RankView>(shared_from_this());

    auto background = kit::make<kit::ImageView>(bounds());
    background->setImageNamed("qv_home_rank_bg");
    addSubview(background);

    auto band = kit::make<kit::View>(Rect(0, 30, W, 170));
    band->backgroundColor = Color::clear();
    addSubview(band);
    // At y 169.5 and half a point high, the rule lies on the band's bottom edge.
    auto rule = kit::make<kit::View>(Rect(10, 169.5, W - 20, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    band->addSubview(rule);

    // Over the band, so that it stands above the other two.
    auto shadow = kit::make<kit::ImageView>(Rect(K, 10, K, 175));
    shadow->setImageNamed("qv_home_shadow");
    // The first place's button lies inside this image view, which is set to take touches so that
    // the button can be tapped.
    shadow->userInteractionEnabled = true;
    addSubview(shadow);

    struct Place {
        kit::View* holder;
        double x;  // the column's left edge in the holder
        const char* badge;
        double badgeY, iconSize, iconY, buttonW;
        std::uint32_t buttonColor;
        long tag;
    };
    // Place 1 is at x 0 of the shadow, which itself starts at K, so it is centred in the middle
    // column; place 3 starts at 2W/3. With W = 375, K is 125, and each badge's left edge is (125 -
    // 32) / 2 = 46.5 into its column.
    const Place places[3] = {
        {shadow.get(), 0, "qv_home_one", 10, 70, 36, 70, 0xFFB23C, 101},
        {band.get(), 0, "qv_home_two", 5, 60, 26, 60, 0xFF5151, 102},
        {band.get(), 2 * W / 3, "qv_home_three", 5, 60, 26, 60, 0x77A7FF, 103},
    };
    std::shared_ptr<kit::ImageView>* icons[3] = {&headImg1, &headImg2, &headImg3};
    std::shared_ptr<kit::Label>* names[3] = {&gameLab1, &gameLab2, &gameLab3};
    std::shared_ptr<kit::Button>* buttons[3] = {&gameBtn1, &gameBtn2, &gameBtn3};
    for (int i = 0; i < 3; ++i) {
        const Place& p = places[i];
        badges_[i] = kit::make<kit::ImageView>(Rect(p.x + (K - 32) / 2, p.badgeY, 32, 20));
        badges_[i]->setImageNamed(p.badge);
        p.holder->addSubview(badges_[i]);

        auto icon = kit::make<kit::ImageView>(Rect(p.x + (K - p.iconSize) / 2, p.iconY, p.iconSize, p.iconSize));
        icon->setImage(kit::Image::named("qv_place_head"));
        p.holder->addSubview(icon);
        *icons[i] = icon;

        // Each view hangs from the one above it. For place 1, inside the 175-point shadow: icon
        // from 36 to 106, name from 111 to 131, button from 136 to 166.
        auto name = kit::make<kit::Label>(Rect(p.x, icon->frame().maxY() + 5, K, 20));
        name->font = kit::Font::bold(15);
        name->textAlignment = kit::TextAlignment::Center;
        p.holder->addSubview(name);
        *names[i] = name;

        auto button = kit::make<kit::Button>(Rect(p.x + (K - p.buttonW) / 2, name->frame().maxY() + 5, p.buttonW, 30));
        button->backgroundColor = Color::fromHex(p.buttonColor);
        button->cornerRadius = 5;
        button->masksToBounds = true;
        button->titleLabel()->font = kit::Font::system(14);
        button->setTitleColor(Color::white());
        button->tag = p.tag;
        button->addTarget(self, &RankView::btnClick, kit::ControlEvent::TouchUpInside);
        p.holder->addSubview(button);
        *buttons[i] = button;
    }
}

void RankView::setViewData(const std::vector<std::shared_ptr<GameModel>>& games)
{
    const std::shared_ptr<kit::ImageView> icons[3] = {headImg1, headImg2, headImg3};
    const std::shared_ptr<kit::Label> names[3] = {gameLab1, gameLab2, gameLab3};
    const std::shared_ptr<kit::Button> buttons[3] = {gameBtn1, gameBtn2, gameBtn3};
    for (std::size_t i = 0; i < 3; ++i) {
        // With a list of two games, the third place's badge, icon, name and button are all hidden.
        // Filled places are unhidden again, so the method can be called more than once.
        const GameModel* game = i < games.size() ? games[i].get() : nullptr;
        for (const kit::ViewPtr& v : {kit::ViewPtr(badges_[i]), kit::ViewPtr(icons[i]), kit::ViewPtr(names[i]),
                                      kit::ViewPtr(buttons[i])})
            v->hidden = game == nullptr;
        if (!game)
            continue;
        // The place-head image stands in for the icon until the URL loads.
        icons[i]->setImageURL(game->gameicon.value_or(""), kit::Image::named("qv_place_head"));
        names[i]->setText(game->gamename.value_or(""));
        buttons[i]->setTitle(GameCell::discountText(game->i_min_discount));
    }
}

void RankView::btnClick(kit::Button& sender)
{
    // Tag 102 gives place 1 and tag 103 gives place 2; tag 101 and any other tag give place 0.
    long place = 0;
    if (sender.tag == 102)
        place = 1;
    else if (sender.tag == 103)
        place = 2;
    // If the delegate is gone, the tap does nothing.
    if (auto d = delegate())
        d->to_detail(place);
}
