/*
 * A grid item showing one game's icon over its name; it is built in the constructor and refilled
 * by setCellData.
 */
#include "catalogue/GameCollectionCell.h"

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "service/GameModel.h"

GameCollectionCell::GameCollectionCell(const kit::Rect& frame) : kit::CollectionViewCell(frame) { initSubview(); }

void GameCollectionCell::initSubview()
{
    // s is a quarter of the screen width, 80 on a 320-wide screen. The icon is s - 20 square with
    // 10 points on each side, and the s-wide name sits under it, so the item is s by s.
    const double s = kit::Screen::main().bounds().width() / 4;
    headImg = kit::make<kit::ImageView>(kit::Rect(10, 0, s - 20, s - 20));
    headImg->cornerRadius = 12;
    headImg->masksToBounds = true;
    headImg->setImage(kit::Image::named("qv_place_head"));
    contentView()->addSubview(headImg);

    nameLab = kit::make<kit::Label>(kit::Rect(0, s - 20, s, 20));
    nameLab->font = kit::Font::system(14);
    nameLab->textAlignment = kit::TextAlignment::Center;
    contentView()->addSubview(nameLab);
}

void GameCollectionCell::setCellData(const std::shared_ptr<GameModel>& game)
{
    // A null game shows the placeholder and an empty name.
    headImg->setImageURL(game ? game->gameicon.value_or("") : std::string(), kit::Image::named("qv_place_head"));
    nameLab->setText(game ? game->gamename.value_or("") : std::string());
}
