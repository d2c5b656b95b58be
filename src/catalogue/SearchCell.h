#pragma once
#include <memory>
#include <string>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

struct GameModel;

// A result of the game search (80 points): one game on one provider
// platform with its icon, name, kind line, provider and first-purchase
// discount on a badge (blue for H5 games, red for mobile games).
class SearchCell : public kit::TableViewCell {
public:
    explicit SearchCell(const std::string& reuseIdentifier);
    std::string className() const override { return "SearchCell"; }

    // Shows `game` (kept as gameModel).
    void setCellData(const std::shared_ptr<GameModel>& game);

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> typeLab;
    std::shared_ptr<kit::Label> desLab;
    std::shared_ptr<GameModel> gameModel;
    std::shared_ptr<kit::Label> zkLab;
    std::shared_ptr<kit::ImageView> zkImg;
};
