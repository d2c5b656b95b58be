#pragma once
#include <memory>

struct GameModel;

// The host of a NewGameCell: reserves a coming game or cancels its
// reservation.
class NewGameCellDelegate {
public:
    virtual ~NewGameCellDelegate() = default;
    virtual void orderGame(const std::shared_ptr<GameModel>& game) = 0;
    virtual void cancelOrderGame(const std::shared_ptr<GameModel>& game) = 0;
};
