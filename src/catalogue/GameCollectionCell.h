#pragma once
#include <memory>
#include <string>

#include "kit/ui/CollectionViewCell.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// A square item of the grid of the user's games, a quarter of the screen
// wide: the game's icon with its name under it.
class GameCollectionCell : public kit::CollectionViewCell {
public:
    explicit GameCollectionCell(const kit::Rect& frame = {});
    std::string className() const override { return "GameCollectionCell"; }

    void setCellData(const std::shared_ptr<GameModel>& game);

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;

private:
    void initSubview();
};
