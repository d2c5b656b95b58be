#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui/CollectionView.h"
#include "shell/BaseVC.h"

struct GameModel;

// All the signed-in user's games of one kind, four to a row: mobile games
// for `gameType` "2", every other kind for "3". Picking one tells the
// service that the user chose it (user_clients_update) and, once it has
// taken the choice, goes back to the my-games tab, which then shows it in
// front. The games are loaded once, when the view loads.
class MyAllGameVC : public BaseVC,
                    public kit::CollectionViewDataSource,
                    public kit::CollectionViewDelegate {
public:
    std::string className() const override { return "MyAllGameVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // get_user_clients for the current user.
    void getMyGame();

    long numberOfItemsInSection(kit::CollectionView& cv, long section) override;
    std::shared_ptr<kit::CollectionViewCell> cellForItemAtIndexPath(kit::CollectionView& cv,
                                                                    const kit::IndexPath& ip) override;
    std::optional<kit::Size> sizeForItemAtIndexPath(kit::CollectionView& cv, const kit::IndexPath& ip) override;
    std::optional<kit::EdgeInsets> insetForSectionAtIndex(kit::CollectionView& cv, long section) override;
    void didSelectItemAtIndexPath(kit::CollectionView& cv, const kit::IndexPath& ip) override;

    // "2" (mobile games) or "3" (the others); set before the screen shows.
    const std::string& gameType() const { return gameType_; }
    void setGameType(const std::string& gameType) { gameType_ = gameType; }

    std::shared_ptr<kit::CollectionView> gameCollectionView;
    std::vector<std::shared_ptr<GameModel>> gameAry;

private:
    std::shared_ptr<MyAllGameVC> self();
    void initSubview();
    void gamesAnswered(const nlohmann::json& answer);

    std::string gameType_;
    // Whether a pick waits for the service's answer (further picks wait too).
    bool picking_ = false;
};
