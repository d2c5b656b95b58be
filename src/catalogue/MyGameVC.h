#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/BaseVC.h"

namespace kit {
class Button;
class Label;
class ScrollView;
class View;
}  // namespace kit

struct GameModel;

// The my-games tab (tab 2 of the shell, under the raised centre button).
//
// Each time it is about to appear: a controller flag left by a cancelled
// sign-in is used up and sends the user back to the home tab; otherwise a
// signed-in user's games are reloaded, and a signed-out user is asked to
// sign in (cancelling that sign-in then leads back to the home tab).
//
// The user's games show in two sections, mobile games ("我的手游") and
// browser games ("我的手机页游"), each with up to six icons: the leading
// game (name, platform and "充值" beside it) and a grid of five, then the
// add tile. "%d个游戏" counts all the user's games of the kind and opens
// their full list. A tap on the leading icon opens the game's page; a tap on
// another icon makes it the leading one once the service has taken the
// choice (the icons swap places over half a second), also when the section
// has been built again meanwhile: the game's icon there takes the lead, and
// a list asked for before the choice was taken shows the game leading.
// Games of other kinds are neither shown nor counted.
//
// The sections are built from the answer to the last request only, each
// time anew; icons come through the image loader and fill in as they
// arrive.
class MyGameVC : public BaseVC {
public:
    std::string className() const override { return "MyGameVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Asks the service for the signed-in user's games (get_user_clients).
    void getMyGame();
    // The add-games screen, from the bar button and the add tiles.
    void addGame();
    // The full list of the user's mobile / H5 games.
    void to_syGame();
    void to_h5Game();
    // "充值": the leading game's page, or the add-games screen when the
    // section has no games.
    void sy_to_charge();
    void h5_to_charge();
    // An icon of the mobile / H5 section.
    void syGameClick(kit::Button& sender);
    void h5GameClick(kit::Button& sender);

    std::shared_ptr<kit::ScrollView> mainScroll;
    std::shared_ptr<kit::View> syView, h5View;
    std::shared_ptr<kit::Label> syNameLab, h5NameLab, syPlatLab, h5PlatLab;
    // Shown games (at most six; index k is the game of the icon tagged k,
    // index 0 the leading one) and their icons.
    std::vector<std::shared_ptr<GameModel>> syGameAry, h5GameAry;
    std::vector<std::shared_ptr<kit::Button>> syBtnAry, h5BtnAry;
    // All the user's mobile / H5 games, in the service's order.
    std::vector<std::shared_ptr<GameModel>> allSYAry, allH5Ary;

private:
    // One of the two sections' state.
    struct Section {
        std::shared_ptr<kit::View>& view;
        std::shared_ptr<kit::Label>& nameLab;
        std::shared_ptr<kit::Label>& platLab;
        std::vector<std::shared_ptr<GameModel>>& games;
        std::vector<std::shared_ptr<kit::Button>>& buttons;
        std::vector<std::shared_ptr<GameModel>>& all;
    };
    Section section(bool h5);

    std::shared_ptr<MyGameVC> self();
    void initSubview();
    void removeSections();
    void clearLists();
    void gamesAnswered(const nlohmann::json& answer, std::uint64_t asked);
    // Builds the mobile section (and then the H5 one) or the H5 section.
    void addSYView();
    void addH5View();
    void addSection(bool h5, double top);
    void openAllGames(const std::string& gameType);
    void charge(bool h5);
    void gameClick(bool h5, kit::Button& sender);
    // After the service took the choice: the tapped icon trades places with
    // the leading one, unless the section has been rebuilt meanwhile.
    void makeLeading(bool h5, const std::shared_ptr<kit::Button>& tapped, const std::shared_ptr<kit::View>& sectionView);
    void pushHidingTabBar(const std::shared_ptr<kit::ViewController>& vc);
    void openDetail(const std::shared_ptr<GameModel>& game);

    std::uint64_t generation_ = 0;
    // Marks of list requests and of taken choices, from one count: a choice
    // is newer than a list exactly when its mark is higher.
    std::uint64_t marks_ = 0;
    // The last leading game the service took, per section (mobile, H5).
    struct LeadChoice {
        std::optional<std::string> cid;
        std::uint64_t mark = 0;
    };
    std::optional<LeadChoice> leadChosen_[2];
};
