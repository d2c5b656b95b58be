#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "shell/BaseVC.h"

namespace kit {
class Button;
}

struct GameModel;

// Where the user builds their own game list. A column of three tabs on the
// left chooses the list on the right: the user's own games ("我的游戏",
// every kind but "1", all toggled on), or the platform's mobile games
// ("手游") or H5 games ("H5"), a page at a time with pull-up. Each row's
// toggle adds the game to the user's list or removes it (MyGameCell). The
// search button opens the search for games to add.
//
// Each time the screen comes into view it reloads what the selected tab
// shows (from page 1). Every tab change, pull-down and appearance starts a
// new generation: an answer of an earlier one (another tab's late page) is
// dropped. A catalogue tab asks for one page at a time: a pull-up while a
// page is on its way asks for nothing, and until the tab's first page has
// arrived it asks for that page again (when it was lost), never for the
// next. `page` moves on only when its page arrives with games.
//
// A toggle's outcome reaches the row that shows the game, also when a
// reload has replaced the rows meanwhile; rows of a load asked for before
// an outcome came show the outcome.
class AddGameVC : public BaseVC, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    std::string className() const override { return "AddGameVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The user's own games (get_user_clients).
    void getMyGame1();
    // A catalogue page (get_clients_list) of `clientType` at `page`:
    // appended (getSYGame, getH5Game) or in place of the rows (getSYGame1,
    // getH5Game1).
    void getSYGame();
    void getSYGame1();
    void getH5Game();
    void getH5Game1();
    // The search button: pushes the search for games to add.
    void searchClick();
    // The tabs.
    void to_myGame();
    void to_sy();
    void to_h5();

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    bool canEditRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override { return false; }
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override { return 80; }

    std::shared_ptr<kit::Button> myBtn, syBtn, h5Btn;
    std::shared_ptr<kit::TableView> gameTableview;
    std::vector<std::shared_ptr<GameModel>> gameAry;
    std::string gameType = "1";    // "1" the user's games, "2" mobile games, "3" H5 games
    std::string clientType = "2";  // client_type of the catalogue requests
    std::int32_t page = 1;         // the last catalogue page that arrived (1 before any)

private:
    std::shared_ptr<AddGameVC> self();
    void initSubview();
    // Paints the tabs: `chosen` red on white, the others grey on grey.
    void paintTabs(const std::shared_ptr<kit::Button>& chosen);
    // What the selected tab shows, from page 1, in place of the rows.
    void reloadSelected();
    // The tab's first page (`replace`, a new generation) or the page after
    // `page`.
    void catalogueLoad(bool replace);
    void catalogueSend(std::int32_t pageToLoad, bool replace);
    void catalogueAnswered(const nlohmann::json& answer, bool replace, std::int32_t pageAsked, std::uint64_t asked);
    void myGamesAnswered(const nlohmann::json& answer, std::uint64_t asked);
    void toggled(const kit::Notification& note);
    void pullDown();
    void pullUp();

    std::uint64_t generation_ = 0;
    // Whether the catalogue tab's first page is still to come.
    bool awaitingFirstPage_ = false;
    // Alive while a catalogue page is on its way.
    std::weak_ptr<void> pageUnderWay_;
    kit::NotificationCenter::Token toggledToken_;
};
