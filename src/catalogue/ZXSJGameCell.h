#pragma once
#include <memory>
#include <string>

#include "kit/ui/TableViewCell.h"

namespace kit {
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// An 80-point row of a game put on the shelf: icon, name followed by the
// first-purchase discount badge, the kind line ("<genre> | <size>M", or
// "<genre> | 手机页游" for a browser game), the providing platform and a
// disclosure arrow. It has no actions.
class ZXSJGameCell : public kit::TableViewCell {
public:
    explicit ZXSJGameCell(const std::string& reuseIdentifier);
    static std::shared_ptr<ZXSJGameCell> initWithReuseIdentifier(const std::string& reuseIdentifier);
    std::string className() const override { return "ZXSJGameCell"; }

    void setCellData(const std::shared_ptr<GameModel>& game);

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> typeLab;
    std::shared_ptr<kit::Label> desLab;
    std::shared_ptr<kit::Label> discountLab;
    std::shared_ptr<GameModel> gameModel;

private:
    void initSubview();
};
