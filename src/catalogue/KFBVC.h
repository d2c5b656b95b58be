#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/ui/TableView.h"
#include "shell/BaseVC.h"

namespace kit {
class SegmentedControl;
}

struct GameModel;

// The server-opening table: the games that open servers today ("今日开服",
// shown first) or tomorrow ("明日开服"), the last of the service's list on
// top. A row opens the game's detail page.
//
// Every load empties the list when its answer comes; a refusal shows its
// `msg`. A day's answer that arrives after the user switched to the other
// day is dropped, so the list never shows the day the switch does not.
class KFBVC : public BaseVC, public kit::TableViewDelegate, public kit::TableViewDataSource {
public:
    KFBVC();
    ~KFBVC() override;
    std::string className() const override { return "KFBVC"; }

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void viewWillAppear(bool animated) override;
    // serverlist_v2 for "today" or "tomorrow".
    void getKFB(const std::string& day);
    void initSubview();
    void segmentClick(kit::SegmentedControl& sender);
    void back();

    long numberOfRowsInSection(kit::TableView& tv, long section) override;
    long numberOfSectionsInTableView(kit::TableView& tv) override { return 1; }
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    void didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override;
    double heightForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return 90; }
    bool canEditRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip) override { return false; }

    std::shared_ptr<kit::TableView> kfbTableview;
    std::vector<std::shared_ptr<GameModel>> gameAry;
    std::shared_ptr<kit::SegmentedControl> segment;

private:
    void dayAnswered(const nlohmann::json& answer, std::uint64_t generation);

    std::uint64_t generation_ = 0;
};
