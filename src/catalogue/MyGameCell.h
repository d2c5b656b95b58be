#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/TableViewCell.h"

namespace kit {
struct Notification;
class Button;
class ImageView;
class Label;
}  // namespace kit

struct GameModel;

// An 80-point row of the add-games list: icon, name with the first-purchase
// discount after it, kind and size, providing platform, and at the right a
// toggle that shows whether the game is among the user's own games. A tap on
// the toggle removes the game from the user's list (user_clients_del) or adds
// it (user_clients_add); an "ok" flips `selected` of the row's game and the
// toggle. A refusal is quiet unless the sign-in has expired and cannot be
// renewed (then the service's message shows).
//
// The toggle acts on the game the row showed when it was tapped, even when
// the row has been given another game by the time the answer comes; while
// that game's request is under way, taps on its toggle (in any row, and in
// any list that shows the game) are ignored.
//
// A confirmed add or removal is posted as ToggledNotification, so that the
// row that shows the game now, whichever load built it, shows the outcome;
// and a list that was asked for before the outcome came (its rows may have
// been made before it) is brought up to date with settle().
//
// Make it with initWithReuseIdentifier and give it a game with setCellData
// each time it is shown.
class MyGameCell : public kit::TableViewCell {
public:
    // Use initWithReuseIdentifier.
    explicit MyGameCell(const std::string& reuseIdentifier);
    static std::shared_ptr<MyGameCell> initWithReuseIdentifier(const std::string& reuseIdentifier);
    std::string className() const override { return "MyGameCell"; }

    void setCellData(const std::shared_ptr<GameModel>& game);
    // The toggle's action.
    void chooseGame();

    // Whether an add or removal of `game` is waiting for its answer.
    static bool isToggling(const GameModel& game);

    // Posted when the service has taken an add or removal; userInfo
    // {"cid": the game's cid, "selected": "1" added / "0" removed}.
    static constexpr const char* ToggledNotification = "MyGameCellToggledNotification";
    // A mark for a list of games about to be asked for.
    static std::uint64_t listAsked();
    // Brings the games of a list asked for at `asked` up to date with the
    // adds and removals the service has taken since.
    static void settle(std::uint64_t asked, const std::vector<std::shared_ptr<GameModel>>& games);
    // Gives every game of `games` with the notification's cid its
    // `selected`; whether any of them is such a game.
    static bool applyToggled(const kit::Notification& toggled, const std::vector<std::shared_ptr<GameModel>>& games);

    std::shared_ptr<kit::ImageView> headImg;
    std::shared_ptr<kit::Label> nameLab;
    std::shared_ptr<kit::Label> typeLab;
    std::shared_ptr<kit::Label> discountLab;
    std::shared_ptr<kit::Label> desLab;
    std::shared_ptr<kit::Button> chooseBtn;
    std::shared_ptr<GameModel> gameModel;

protected:
    using Refusal = std::function<void(const nlohmann::json& answer)>;

    void initSubview();
    // Where the toggle stands and how wide the bottom rule is, for a screen
    // `W` points wide: this list is 80 points narrower than the screen.
    virtual double toggleX(double W) const { return W - 105; }
    virtual double ruleWidth(double W) const { return W - 80; }
    // How a refused add or removal is reported; runs also when the row has
    // gone by the time the answer comes.
    virtual Refusal refusal() const;

private:
    void showToggle();
};
