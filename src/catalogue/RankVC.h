#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/RankViewDelegate.h"
#include "kit/ui/TableView.h"
#include "shell/BaseVC.h"

class RankView;
struct GameModel;

// The hot-games ranking: the twelve hottest mobile games, asked for once
// when the view loads. The first three stand on the podium (the table's
// header); the others follow as rows numbered from 4. A podium button or a
// row opens the game search for that game's name. A null answer leaves the
// page blank; fewer than three games fill the places they have.
class RankVC : public BaseVC,
               public kit::TableViewDelegate,
               public kit::TableViewDataSource,
               public RankViewDelegate {
public:
    RankVC();
    ~RankVC() override;
    std::string className() const override { return "RankVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void viewWillAppear(bool animated) override;
    // gamelist: the hot mobile games, 12 of them.
    void getHotGame();
    void initSubview();

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    long numberOfSectionsInTableView(kit::TableView& tv) override { return 1; }
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 90; }
    bool canEditRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return false; }
    void to_detail(long place) override;

    std::shared_ptr<kit::TableView> gameTableview;
    std::vector<std::shared_ptr<GameModel>> gameAry;
    std::vector<std::shared_ptr<GameModel>> headAry;
    std::vector<std::string> numAry;
    std::shared_ptr<RankView> rankView;

private:
    void hotGamesAnswered(const nlohmann::json& answer);
    void openSearch(const std::shared_ptr<GameModel>& game);
};
