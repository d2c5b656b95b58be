#pragma once
#include <memory>
#include <optional>
#include <string>

#include "catalogue/GameCellDelegate.h"
#include "kit/ui/AttributedString.h"
#include "kit/ui/Color.h"
#include "kit/ui/TableViewCell.h"

namespace kit {
class Button;
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// The 80-point row of one game offer: icon, name, kind line, provider line
// and the first-purchase discount button. A tap on the icon or on the button
// hands the row's game to the delegate; a tap elsewhere does nothing in the
// row itself.
//
// Make it with initWithReuseIdentifier (it wires its own taps, which needs
// the row shared), set the delegate, and give it a game with setCellData
// each time it is shown.
class GameCell : public kit::TableViewCell {
public:
    // Use initWithReuseIdentifier.
    explicit GameCell(const std::string& reuseIdentifier);
    static std::shared_ptr<GameCell> initWithReuseIdentifier(const std::string& reuseIdentifier);
    std::string className() const override { return "GameCell"; }

    // Shows `game` (fields the service left out show as empty text).
    void setCellData(const std::shared_ptr<GameModel>& game);
    // The icon's and the button's action.
    void chooseGame();

    // Texts the game rows share: "游戏提供：<platform>" with the platform
    // name in `color`, and "<discount>折".
    static kit::AttributedString providerLine(const std::string& platName, const kit::Color& color);
    static std::string discountText(const std::optional<std::string>& discount);

    std::shared_ptr<GameCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GameCellDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> typeLab;
    std::shared_ptr<kit::Label> desLab;
    std::shared_ptr<GameModel> gameModel;
    std::shared_ptr<kit::Button> zkBtn;

private:
    void initSubview();

    std::weak_ptr<GameCellDelegate> delegate_;
};
