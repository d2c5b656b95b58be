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
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "shell/BaseVC.h"

struct GameModel;

// The search for games to add, under its own top bar (search field and
// "取消"). Every edit the user makes asks for the names that match
// (suggestions); a tapped suggestion or the keyboard's search key lists the
// matching offers, each with the add/remove toggle (SearchMyGameCell).
// Words go to the service as typed. An answer is applied only while no later
// request for either list has been sent. An expired sign-in on a search
// brings up the sign-in screen at once.
class SearchMyGameVC : public BaseVC,
                       public kit::TextFieldDelegate,
                       public kit::TableViewDataSource,
                       public kit::TableViewDelegate {
public:
    std::string className() const override { return "SearchMyGameVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // "取消": pops the screen.
    void back();
    // gamelist: every game whose name holds `text` (suggestions).
    void getSearchGame(const std::string& text);
    // get_clients_list for the user: the offers of `text` (results).
    void searchGame(const std::string& text);

    bool textFieldShouldReturn(kit::TextField& field) override;
    void textFieldTextDidChangeOneCI(const kit::Notification& notification);

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    bool canEditRowAtIndexPath(kit::TableView&, const kit::IndexPath&) override { return false; }
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;

    kit::ViewPtr navView;
    std::shared_ptr<kit::TextField> searchText;
    std::shared_ptr<kit::TableView> serTableView;   // suggestions
    std::vector<std::shared_ptr<GameModel>> serAry;
    std::shared_ptr<kit::TableView> gameTableview;  // results
    std::vector<std::shared_ptr<GameModel>> gameAry;

private:
    std::shared_ptr<SearchMyGameVC> self();
    void initSubview();
    // Shows one of the two tables and hides the other.
    void showList(const std::shared_ptr<kit::TableView>& list);
    void resultsAnswered(const nlohmann::json& answer, std::uint64_t asked);
    const std::vector<std::shared_ptr<GameModel>>* rowsOf(const kit::TableView& tv) const;

    kit::NotificationCenter::Token textChanged_;
    // The adds and removals the rows' toggles confirm.
    kit::NotificationCenter::Token toggled_;
    // Grows with every request for the suggestions or the results.
    std::uint64_t listGeneration_ = 0;
};
