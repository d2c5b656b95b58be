#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/GameCellDelegate.h"
#include "catalogue/NewGameCellDelegate.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "shell/BaseVC.h"

namespace kit {
class SegmentedControl;
}

struct GameModel;

// The new-games tab (tab 1 of the shell). Under its own top strip, a
// segmented control switches between two lists grouped under date headers:
// "新游预告", the coming games, each with a reservation button, and
// "最新上架", the games just put on the shelf, whose discount buttons open
// the game's detail page.
//
// Both lists load when the view loads (the coming games first, then the
// shelf); choosing "新游预告" loads both again, "最新上架" the shelf only, and
// a pull-down its own list. Each answer replaces its list as a whole; an
// answer that is no list of groups (the "no_login" of an expired sign-in
// among them) leaves the list empty. An answer overtaken by a later request
// for the same list is dropped.
//
// Reserving or cancelling needs a signed-in user (else the sign-in screen
// comes up and nothing is sent); an "ok" marks the game's row at once
// (whichever load made it), reloads both lists and says so; an expired
// sign-in is renewed silently or leads to the sign-in screen.
class NewGameVC : public BaseVC,
                  public kit::TableViewDataSource,
                  public kit::TableViewDelegate,
                  public NewGameCellDelegate,
                  public GameCellDelegate {
public:
    std::string className() const override { return "NewGameVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // game_trailer for the current user (empty texts when signed out); when
    // its answer has been handled, getZXSJGame.
    void getNewGame();
    // lastest_online.
    void getZXSJGame();
    void segmentClick(kit::SegmentedControl& sender);

    long numberOfSectionsInTableView(kit::TableView& tv) override;
    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    bool canEditRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override { return false; }
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override { return 80; }
    std::shared_ptr<kit::View> viewForHeaderInSection(kit::TableView& tv, long section) override;
    double heightForHeaderInSection(kit::TableView&, long) override { return 30; }

    void orderGame(const std::shared_ptr<GameModel>& game) override;
    void cancelOrderGame(const std::shared_ptr<GameModel>& game) override;
    void to_gameDetail(const std::shared_ptr<GameModel>& game) override;

    using Group = std::vector<std::shared_ptr<GameModel>>;

    std::shared_ptr<kit::SegmentedControl> segment;
    std::shared_ptr<kit::TableView> gameTableview;  // "新游预告"
    std::shared_ptr<kit::TableView> zxsjTableview;  // "最新上架"
    // Each list: one entry per date group and the group's header text, the
    // two filled and emptied together.
    std::vector<Group> gameAry;
    std::vector<std::string> gameDateAry;
    std::vector<Group> zxsjAry;
    std::vector<std::string> zxsjDateAry;

private:
    std::shared_ptr<NewGameVC> self();
    void initSubview();
    // Replaces a list's groups with those of `answer`.
    static void takeGroups(const nlohmann::json& answer, std::vector<Group>& groups, std::vector<std::string>& dates);
    const std::vector<Group>* groupsOf(const kit::TableView& tv) const;
    const std::vector<std::string>* datesOf(const kit::TableView& tv) const;
    std::shared_ptr<GameModel> gameAt(const kit::TableView& tv, const kit::IndexPath& ip) const;
    // user_trailer_add or user_trailer_cancel for `game`.
    void reserve(const std::shared_ptr<GameModel>& game, bool cancel);
    // Marks every coming game with `gameid` reserved or not.
    void showReservation(const std::optional<std::string>& gameid, bool reserved);
    void pullDown(const std::shared_ptr<kit::TableView>& tv);

    std::uint64_t newGeneration_ = 0;
    std::uint64_t zxsjGeneration_ = 0;
};
