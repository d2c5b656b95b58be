#pragma once
#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"

struct GameModel;

// A name suggestion of the game search (40 points): a search icon, the
// game's name in blue and an arrow, over a rule.
class SearchCell1 : public kit::TableViewCell {
public:
    explicit SearchCell1(const std::string& reuseIdentifier);
    std::string className() const override { return "SearchCell1"; }

    // Shows the game's name.
    void setCellData(const GameModel& game);

    std::shared_ptr<kit::Label> nameLab;
};
