#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewDataSource.h"
#include "kit/ui/TableViewDelegate.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "shell/BaseVC.h"

struct GameModel;

// The game search: finds offers (one game on one provider platform each)
// by name. Under its own top bar (search field and "取消") one of three
// lists shows: the hot games, the name suggestions while the user types,
// or the results; a result opens that offer's game detail page.
//
// Openers set at most one property before the push: `flag` "1" brings the
// keyboard up at once; a non-empty `gamename` is shown in the field and
// searched at once. Both are read when the view loads.
//
// Each edit the user makes asks for suggestions at once; text set by code
// asks for nothing. Words go to the service as typed. An answer for the
// suggestions or the results is applied only while no later request for
// either list has been sent: each answer switches the visible list, so a
// late answer would show matches of a text the field no longer holds.
class SearchVC : public BaseVC,
                 public kit::TextFieldDelegate,
                 public kit::TableViewDataSource,
                 public kit::TableViewDelegate {
public:
    std::string className() const override { return "SearchVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // gamelist: up to six hot mobile games, once per screen.
    void getHotGame();
    // gamelist: every game whose name matches `text`.
    void getSearchGame(const std::string& text);
    // get_clients_list: the offers for `name` (and `gameid`, always "" here).
    void getGame(const std::string& name, const std::string& gameid);
    // "取消": pops the screen.
    void back();

    // The keyboard's search key: searches the field's text.
    bool textFieldShouldReturn(kit::TextField& field) override;
    // A change the user made to the field's text.
    void textFieldTextDidChangeOneCI(const kit::Notification& notification);

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    bool canEditRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return false; }
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;

    std::shared_ptr<kit::TextField> searchText;
    kit::ViewPtr navView;
    std::vector<std::shared_ptr<GameModel>> gameAry, searchAry, hotAry;
    std::shared_ptr<kit::TableView> gameTableview, hotTableView, searchTableview;

    std::string flag;
    std::string gamename;

private:
    std::shared_ptr<SearchVC> self();
    void initSubview();
    // Shows one of the three lists and hides the other two.
    void showList(const std::shared_ptr<kit::TableView>& list);
    const std::vector<std::shared_ptr<GameModel>>* rowsOf(const kit::TableView& tv) const;

    kit::NotificationCenter::Token textChanged_;
    // Grows with every request for the suggestions or the results.
    std::uint64_t listGeneration_ = 0;
};
