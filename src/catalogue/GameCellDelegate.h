#pragma once
#include <memory>

struct GameModel;

// The host of a GameCell: opens the game whose icon or discount button was
// tapped.
class GameCellDelegate {
public:
    virtual ~GameCellDelegate() = default;
    virtual void to_gameDetail(const std::shared_ptr<GameModel>& game) = 0;
};
