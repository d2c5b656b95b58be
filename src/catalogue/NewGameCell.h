#pragma once
#include <memory>
#include <string>

#include "catalogue/NewGameCellDelegate.h"
#include "kit/ui/TableViewCell.h"

namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// The 80-point row of a coming game: icon, name, five fixed stars under
// "推荐指数", the one-line introduction and the reservation button ("预约",
// or "已预约" filled red once reserved). A tap on the button asks the
// delegate to reserve or to cancel; the row keeps its look until the list is
// loaded again.
//
// Make it with initWithReuseIdentifier (it wires its button, which needs the
// row shared), set the delegate, and give it a game with setCellData each
// time it is shown.
class NewGameCell : public kit::TableViewCell {
public:
    // Use initWithReuseIdentifier.
    explicit NewGameCell(const std::string& reuseIdentifier);
    static std::shared_ptr<NewGameCell> initWithReuseIdentifier(const std::string& reuseIdentifier);
    std::string className() const override { return "NewGameCell"; }

    void setCellData(const std::shared_ptr<GameModel>& game);
    // The button's action: reserve when the game is not reserved
    // (`appointment` "0"), else cancel.
    void appoint();

    std::shared_ptr<NewGameCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NewGameCellDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> desLab;
    std::shared_ptr<GameModel> gameModel;
    std::shared_ptr<kit::Button> appointBtn;

private:
    void initSubview();

    std::weak_ptr<NewGameCellDelegate> delegate_;
};
