#pragma once
#include <memory>
#include <string>

#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// A row of the hot-games ranking from the fourth place on: rank number,
// icon, name, genre and size, introduction and the lowest discount, with a
// grey band under it that parts it from the next row (90 points in all).
class RankCell : public kit::TableViewCell {
public:
    explicit RankCell(const std::string& reuseIdentifier);
    std::string className() const override { return "RankCell"; }

    void setCellData(const std::shared_ptr<GameModel>& game, const std::string& num);

    std::shared_ptr<kit::Label> lookBtn;
    std::shared_ptr<kit::ImageView> imgView;
    std::shared_ptr<kit::Label> numLab;
    std::shared_ptr<kit::Label> titleLabel;
    std::shared_ptr<kit::Label> typeLab;
    std::shared_ptr<kit::Label> desLab;
};
