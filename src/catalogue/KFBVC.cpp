/*
 * Shows the games whose servers open today or tomorrow, with a segmented control to switch days
 * and a table of KFBCell rows. `viewDidLoad` builds the header and table before asking for today's
 * list, because the answer reloads the table. Each request takes a new generation number, and an
 * answer is used only if its number is still current, so only the latest day's answer fills
 * `gameAry`. Selecting a row pushes the detail screen for that game's cid.
 */
#include "catalogue/KFBVC.h"

#include "catalogue/KFBCell.h"
#include "kit/foundation/Log.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/SegmentedControl.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/JsonRead.h"
#include "service/ServerController.h"
#include "service/ToolClass.h"

using kit::Color;
using kit::Rect;

KFBVC::KFBVC() = default;

KFBVC::~KFBVC() = default;

void KFBVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    gameAry.clear();
    initSubview();
    // Today matches segment 0, which `initSubview` selects.
    getKFB("today");
}

void KFBVC::didReceiveMemoryWarning() { BaseVC::didReceiveMemoryWarning(); }

void KFBVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void KFBVC::initSubview()
{
    const double W = kit::Screen::main().bounds().width();
    const double H = kit::Screen::main().bounds().height();
    // The button targets and the table's delegate and data source take this screen as a shared
    // pointer.
    auto self = std::static_pointer_cast<KFBVC>(shared_from_this());

    auto header = kit::make<kit::View>(Rect(0, 0, W, 64));
    header->backgroundColor = Color::white();
    view()->addSubview(header);

    auto backBtn = kit::make<kit::Button>(Rect(0, 20, 50, 44));
    auto backImg = kit::make<kit::ImageView>(Rect(15, 12, 10, 20));
    backImg->setImageNamed("qv_back");
    backBtn->addSubview(backImg);
    backBtn->addTarget(self, &KFBVC::back, kit::ControlEvent::TouchUpInside);
    header->addSubview(backBtn);

    // Index 0 is today and index 1 is tomorrow, as `segmentClick` reads them.
    segment = std::make_shared<kit::SegmentedControl>(std::vector<std::string>{"今日开服", "明日开服"});
    segment->setFrame(Rect((W - 200) / 2, 27, 200, 30));
    segment->cornerRadius = 5;
    segment->tintColor = Color::fromHex(0xFF5151);
    segment->setSelectedSegmentIndex(0);
    segment->addTarget(self, &KFBVC::segmentClick, kit::ControlEvent::ValueChanged);
    header->addSubview(segment);

    auto rule = kit::make<kit::View>(Rect(0, 63.5, W, 0.5));
    rule->backgroundColor = Color::fromHex(0xE8E8E8);
    header->addSubview(rule);

    kfbTableview = kit::make<kit::TableView>(Rect(0, 64, W, H - 64));
    kfbTableview->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
    kfbTableview->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
    kfbTableview->separatorColor = Color::clear();
    view()->addSubview(kfbTableview);
}

void KFBVC::getKFB(const std::string& day)
{
    // For example, tapping tomorrow sends request 2 and tapping today sends request 3. If request
    // 2's answer arrives last, 2 differs from 3 and that answer is dropped.
    const std::uint64_t generation = ++generation_;
    // The callback holds the screen weakly, so a pending request does not keep a popped screen
    // alive. After the screen is gone, the answer is ignored.
    std::weak_ptr<KFBVC> weak = std::static_pointer_cast<KFBVC>(shared_from_this());
    ServerController::getKFB(
        day,
        [weak, generation](const nlohmann::json& answer) {
            if (auto vc = weak.lock())
                vc->dayAnswered(answer, generation);
        },
        [](const std::string& error) { kit::Log::line("error " + error); });
}

void KFBVC::dayAnswered(const nlohmann::json& answer, std::uint64_t generation)
{
    if (generation != generation_)
        return;  // the other day's answer, overtaken by a switch
    // The list is cleared before `state` is checked. An answer that is not "ok" therefore empties
    // the table instead of leaving the other day's rows.
    gameAry.clear();
    if (JsonRead::text(answer, "state") == "ok") {
        const auto data = answer.find("data");
        // Items are added last to first, so the table lists them in the reverse of the answer's
        // order. A missing `data`, or one that is not an array, leaves the table empty.
        if (data != answer.end() && data->is_array())
            for (auto item = data->rbegin(); item != data->rend(); ++item)
                gameAry.push_back(GameModel::modelWithDict(*item));
    } else if (auto msg = JsonRead::text(answer, "msg")) {
        ToolClass::showMessage(*msg);
    }
    kfbTableview->reloadData();
}

void KFBVC::segmentClick(kit::SegmentedControl& sender)
{
    getKFB(sender.selectedSegmentIndex() == 0 ? "today" : "tomorrow");
}

void KFBVC::back()
{
    if (auto nav = navigationController())
        nav->pop(true);
}

long KFBVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(gameAry.size()); }

std::shared_ptr<kit::TableViewCell> KFBVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    // Cells are reused under one identifier. A new cell is made when none comes back or the one
    // that comes back is not a KFBCell, and its selection style is set only then.
    auto cell = std::dynamic_pointer_cast<KFBCell>(tv.dequeueReusableCell("tableViewCell"));
    if (!cell) {
        cell = std::make_shared<KFBCell>("tableViewCell");
        cell->selectionStyle = kit::TableViewCellSelectionStyle::None;
    }
    // For a row outside the list, the cell is returned with whatever it showed before.
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < gameAry.size())
        cell->setCellData(gameAry[static_cast<std::size_t>(ip.row)]);
    return cell;
}

void KFBVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= gameAry.size())
        return;
    auto detail = std::make_shared<GameDetailVC>();
    // A game without a cid opens the detail screen with an empty one.
    detail->setCid(gameAry[static_cast<std::size_t>(ip.row)]->cid.value_or(""));
    if (auto nav = navigationController())
        nav->push(detail, true);
}
