#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/GameCellDelegate.h"
#include "catalogue/GenreViewDelegate.h"
#include "catalogue/WordViewDelegate.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextFieldDelegate.h"
#include "shell/BaseVC.h"

namespace kit {
class Button;
class GestureRecognizer;
class ImageView;
class SegmentedControl;
class View;
}  // namespace kit

class GenreView;
class WordView;
struct GameModel;
struct GenreModel;

// The game hall: the platform's game offers of one kind (mobile games, or
// browser games when `flag` is "1"), a page at a time, ordered or narrowed
// by the sort bar: newest, discount (a panel of two orders), genre (a panel
// of the service's genres), initial letter (a panel of "全部" and A-Z) and
// hot. The discount order stays in force through later modes. A row's icon
// or discount button opens the game's detail page; the search bar opens the
// game search.
//
// Every list request sends the request state (gamename, is_hot, lastest,
// genre_id, word, client_type, sort as dis_sort, page). The view's load and
// each action that replaces the rows start a new generation: an answer of
// an earlier generation that arrives late is dropped, so the list never
// shows rows of a mode it is no longer in. Until the first page of the mode
// has arrived a pull-up asks for nothing more (or, once that page has been
// lost, for it again). After it, a pull-up asks for the page after `page`;
// `page` moves on only when that page arrives with rows, so an empty page
// at the end, a lost answer or a second pull-up for the same page leaves it
// where it was and adds nothing twice.
class GameVC : public BaseVC,
               public kit::TextFieldDelegate,
               public WordViewDelegate,
               public kit::TableViewDelegate,
               public kit::TableViewDataSource,
               public GenreViewDelegate,
               public GameCellDelegate {
public:
    GameVC();
    ~GameVC() override;
    std::string className() const override { return "GameVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void viewWillAppear(bool animated) override;

    // Loads page `page` and appends its rows / replaces the rows with it.
    void getGame();
    void getGame1();
    // Asks for the genres and builds the genre panel from the answer.
    void getGenre();
    void initSubview();

    // Kind as "手游" (segment 0) or "手机页游" (any other), without
    // repainting the kind buttons.
    void segmentClick(kit::SegmentedControl& sender);
    // Kind buttons.
    void to_sy();
    void to_sjyy();
    // Sort bar.
    void to_zx();
    void to_rm();
    void to_zk();
    void to_lx();
    void to_zm();
    void maskClick(kit::GestureRecognizer& recognizer);
    void addDiscountView();
    void discountTap(kit::GestureRecognizer& recognizer);
    // Header.
    void back();
    void searchClick(kit::GestureRecognizer& recognizer);

    // ---- list -------------------------------------------------------------------
    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    long numberOfSectionsInTableView(kit::TableView& tv) override { return 1; }
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 80; }
    bool canEditRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return false; }

    // Opens the game search in place of editing.
    bool textFieldShouldBeginEditing(kit::TextField& field) override;
    void chooseWord(const std::string& word) override;
    void chooseGenre(const std::shared_ptr<GenreModel>& genre) override;
    void to_gameDetail(const std::shared_ptr<GameModel>& game) override;

    // "1": browser games; anything else: mobile games. Read when the view loads.
    std::string flag;

    std::shared_ptr<kit::View> btnView;
    std::shared_ptr<kit::Button> syBtn, sjyyBtn;
    std::shared_ptr<kit::Button> zxBtn, rmBtn, lxBtn, zmBtn, zkBtn;
    std::vector<std::shared_ptr<GameModel>> gameAry;
    std::shared_ptr<kit::TableView> gameTableview;
    std::shared_ptr<kit::View> mask;
    std::shared_ptr<WordView> wordView;
    std::shared_ptr<GenreView> genreView;
    std::vector<std::shared_ptr<GenreModel>> genreAry;
    std::shared_ptr<kit::View> discountView;
    std::string gamename;
    std::string is_hot;
    std::string lastest;
    std::string genre_id;
    std::string word;
    std::string client_type;
    std::string sort;
    std::int32_t page = 1;
    std::shared_ptr<kit::ImageView> pointImg1, pointImg2;

private:
    std::shared_ptr<GameVC> self();
    // The filters of a mode, from page 1 (the discount order and the kind
    // stay as they are).
    void setFilters(const std::string& hot, const std::string& newest, const std::string& genre,
                    const std::string& letter);
    // Sends the request state with page `pageToLoad`; `replace` starts a
    // new generation.
    void load(std::int32_t pageToLoad, bool replace);
    // Sends the request state with page `pageToLoad` in the current
    // generation.
    void send(std::int32_t pageToLoad, bool replace);
    void pageAnswered(const nlohmann::json& answer, std::uint64_t generation, std::int32_t pageAsked, bool replace);
    void genresAnswered(const nlohmann::json& answer);
    // The kind buttons: the chosen one filled orange.
    void paintKinds();
    // The sort bar: `chosen` red, the others grey.
    void paintSortBar(const std::shared_ptr<kit::Button>& chosen);
    // Hides the mask and every panel.
    void closePanels();
    // Shows `panel` and the mask, hides the other panels.
    void openPanel(const std::shared_ptr<kit::View>& panel);
    void pushSearch(bool animated);
    void pullDown();
    void pullUp();

    std::uint64_t generation_ = 0;
    // Whether the first page of the current generation is still to come.
    bool awaitingFirstPage_ = false;
    // Alive while a request for that first page is on its way.
    std::weak_ptr<void> firstPageUnderWay_;
    // Whether the genre panel should open when the genres arrive: cleared
    // when the user turns to another sort-bar mode or closes the panels meanwhile.
    bool genreWanted_ = false;
};
