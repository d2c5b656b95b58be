// The introduction tab of the game detail page: three screenshots in a row
// and the game's description under them; a tapped screenshot opens the
// full-screen viewer over the three.
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageBrowser.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

void GameDetailVC::addYxjjView()
{
    if (!mainScroll)
        return;  // the page is not built yet
    const double W = kit::Screen::main().bounds().width();
    const bool small = kit::Screen::main().isSmallDisplay();
    const double top = btnView ? btnView->frame().maxY() : 0;
    auto page = std::static_pointer_cast<GameDetailVC>(shared_from_this());

    yxjjView = std::make_shared<kit::View>(kit::Rect(0, top, W, 150));

    auto strip = std::make_shared<kit::View>(kit::Rect(0, 10, W, 200));
    yxjjView->addSubview(strip);
    if (small)
        strip->setFrame(kit::Rect(0, 0, W, 150));

    const double w = (W - 40) / 3;
    const std::optional<std::string> shots[3] = {
        gameModel ? gameModel->gameshoot1 : std::nullopt,
        gameModel ? gameModel->gameshoot2 : std::nullopt,
        gameModel ? gameModel->gameshoot3 : std::nullopt,
    };
    const auto placeholder = kit::Image::named("qv_place_vertical");
    for (int i = 0; i < 3; ++i) {
        auto shot = std::make_shared<kit::ImageView>(kit::Rect(10 * (i + 1) + i * w, 0, w, small ? 150 : 200));
        // A slot without an address keeps the placeholder.
        if (shots[i] && !shots[i]->empty())
            shot->setImageURL(*shots[i], placeholder);
        else
            shot->setImage(placeholder);
        shot->userInteractionEnabled = true;
        auto tap = std::make_shared<kit::TapGestureRecognizer>();
        tap->addTarget(page, &GameDetailVC::tapHandle);
        shot->addGestureRecognizer(tap);
        strip->addSubview(shot);
        imgAry.push_back(shot);
    }

    const std::string description = gameModel && gameModel->gamedes ? *gameModel->gamedes : "";
    const double h = ToolClass::getSpaceLabelHeight(description, kit::Font::system(14), W - 20, 2).height;
    auto label = std::make_shared<kit::Label>(kit::Rect(10, strip->frame().maxY(), W - 20, h));
    label->setText(description);
    label->font = kit::Font::system(13);
    label->textColor = kit::Color::fromHex(0x999999);
    label->numberOfLines = 0;
    yxjjView->addSubview(label);

    yxjjView->setFrame(kit::Rect(0, top, W, h + strip->frame().height() + 20));
    mainScroll->setContentSize(kit::Size(0, yxjjView->frame().height() + 320));
    mainScroll->addSubview(yxjjView);
}

void GameDetailVC::tapHandle(kit::GestureRecognizer& recognizer)
{
    kit::ImageBrowser::show(imgAry, recognizer.view());
}
