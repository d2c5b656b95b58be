#pragma once
#include <memory>
#include <string>

#include "shell/BaseVC.h"

namespace kit {
class WebView;
}
struct GameModel;

// The browser-game player: the game's page in a web view that fills the
// screen, the game's name as title, a back item that closes the player and
// "刷新" that loads the page again. The page is the game's download_url with
// "&tgid=" and the channel id appended.
//
// The opener sets the game, makes the player the root of a new BaseNavVC and
// presents that, animated.
class H5PlayVC : public BaseVC {
public:
    std::string className() const override { return "H5PlayVC"; }

    const std::shared_ptr<GameModel>& gameModel() const { return gameModel_; }
    void setGameModel(std::shared_ptr<GameModel> gameModel) { gameModel_ = std::move(gameModel); }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // Loads the game page again, with the channel id of this moment.
    void fresh();
    // Closes the player: dismisses its navigation controller, animated.
    void back();
    // The channel id: the signed-in user's non-zero tgid, else the package's.
    std::string gettgid() const;
    // The game page's address: download_url + "&tgid=" + gettgid().
    std::string gameURL() const;

    // The web view (null before the view loads).
    std::shared_ptr<kit::WebView> web() const { return web_; }

private:
    std::shared_ptr<GameModel> gameModel_;
    std::shared_ptr<kit::WebView> web_;
};
