#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "shell/BaseVC.h"
#include "usercentre/BusyHold.h"

// What the signed-in user earned by inviting friends: a red header with
// its own back button, the title "我的奖励" and the two totals (gold, number
// of friends), a bar of column titles and the list of invited friends
// (JLCell), read page by page (invite_data). The first page is asked for
// once, when the view loads; a pull-up asks for the next page, one at a time
// so that pages are added in order, and the first page again while it has
// not come (lost, or refused). A first page without data shows an
// empty-state picture instead of the list; a later one the toast
// "没有更多了". Answers that are not "ok" are ignored.
class AwardVC : public BaseVC, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    std::string className() const override { return "AwardVC"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The first page, and the next page after a pull-up.
    void addData();
    void addData1();
    void initSubView();
    // The header's back button.
    void back();

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    bool canEditRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return false; }
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 50; }

    std::shared_ptr<kit::TableView> jlTableView;
    std::shared_ptr<kit::Label> yqnumLabel;
    std::shared_ptr<kit::Label> rsnumLabel;
    // The invited friends shown, page after page.
    nlohmann::json yqAry = nlohmann::json::array();
    // The page of the last request; 1 for the first.
    int page = 1;
    // The empty-state picture (null until a first page without data).
    std::shared_ptr<kit::ImageView> noneImg;

private:
    void request(bool first);
    // The pull-up: one page at a time.
    void pullUp();
    BusyHold loading_;
    // Whether the first page has come ("ok", with data or without).
    bool firstArrived_ = false;
};
