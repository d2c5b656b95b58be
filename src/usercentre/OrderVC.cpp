#include "usercentre/OrderVC.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/Screen.h"
#include "service/ServerController.h"
#include "service/TempData.h"
#include "service/ToolClass.h"
#include "usercentre/OrderCell.h"

using kit::Color;
using kit::Rect;

namespace {

const char* const kCellId = "OrderCell";

struct Columns {
    const char* titles[4];
};

const Columns& columnsOf(int kind)
{
    static const Columns orders{{"时间", "充值", "渠道", "状态"}};
    static const Columns movements{{"时间", "收/支", "余额", "备注"}};
    return kind == OrderVC::Orders ? orders : movements;
}

}  // namespace

std::shared_ptr<OrderVC> OrderVC::self()
{
    return std::static_pointer_cast<OrderVC>(shared_from_this());
}

void OrderVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    navigationItem()->setTitle("我的订单");
    view()->backgroundColor = Color::white();
    const Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();
    auto me = self();

    segment = kit::make<kit::SegmentedControl>(std::vector<std::string>{"支付订单", "金币明细", "积分明细"});
    segment->setFrame(Rect((W - 200) / 2, 70, 200, 30));
    segment->cornerRadius = 5;
    segment->tintColor = Color::fromHex(0xff5151);
    segment->setSelectedSegmentIndex(0);
    segment->addTarget(me, &OrderVC::segmentClick, kit::ControlEvent::ValueChanged);
    view()->addSubview(segment);

    orderTableview = kit::make<kit::TableView>(Rect(0, 110, W, H - 110));
    orderTableview->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(me));
    orderTableview->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(me));
    orderTableview->separatorColor = Color::clear();
    orderTableview->rowHeight = 50;
    view()->addSubview(orderTableview);
    std::weak_ptr<OrderVC> weak = me;
    kit::RefreshFooter::install(orderTableview, [weak] {
        auto vc = weak.lock();
        if (!vc)
            return;
        if (vc->dataType == Orders)
            vc->getOrderRecord1();
        else if (vc->dataType == Gold)
            vc->getGoldRecord1();
        else
            vc->getPointRecord1();
        if (auto footer = kit::RefreshFooter::of(*vc->orderTableview))
            footer->endRefreshing();
    });

    noneImg = kit::make<kit::ImageView>(Rect(0, 130, W, W * 3 / 5));
    noneImg->setImageNamed("qv_none_record");
    noneImg->hidden = true;
    view()->addSubview(noneImg);

    pager_ = RecordPager::make(me, [weak](bool firstPage, RecordPager::Outcome outcome, const nlohmann::json& data) {
        if (auto vc = weak.lock())
            vc->arrived(firstPage, outcome, data);
    });
    dataType = Orders;
    getOrderRecord();
}

void OrderVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);
}

// ---- requests ----------------------------------------------------------------------------

RecordPager::Send OrderVC::sender(int kind)
{
    return [kind](int page, HTTP::Success success, HTTP::Failure failure) {
        auto user = TempData::getuserdata();
        const ServerController::Text name = user ? user->username : std::nullopt;
        const ServerController::Text token = user ? user->token : std::nullopt;
        if (kind == Orders)
            ServerController::orderRecord(name, token, page, std::move(success), std::move(failure));
        else if (kind == Gold)
            ServerController::goldRecord(name, token, page, std::move(success), std::move(failure));
        else
            ServerController::pointRecord(name, token, page, std::move(success), std::move(failure));
    };
}

void OrderVC::first(int kind)
{
    dataType = kind;
    pager_->first(sender(kind));
}

void OrderVC::getOrderRecord() { first(Orders); }
void OrderVC::getGoldRecord() { first(Gold); }
void OrderVC::getPointRecord() { first(Points); }
void OrderVC::getOrderRecord1() { pager_->more(); }
void OrderVC::getGoldRecord1() { pager_->more(); }
void OrderVC::getPointRecord1() { pager_->more(); }

void OrderVC::segmentClick(kit::SegmentedControl& sender)
{
    switch (sender.selectedSegmentIndex()) {
    case 0: getOrderRecord(); break;
    case 1: getGoldRecord(); break;
    case 2: getPointRecord(); break;
    default: break;
    }
}

void OrderVC::arrived(bool firstPage, RecordPager::Outcome outcome, const nlohmann::json& data)
{
    if (firstPage)
        orderAry.clear();
    if (firstPage && outcome == RecordPager::Outcome::Null) {
        orderTableview->hidden = true;
        noneImg->hidden = false;
    } else if (outcome == RecordPager::Outcome::List) {
        if (firstPage) {
            const auto& c = columnsOf(dataType);
            orderTableview->setTableHeaderView(createView(c.titles[0], c.titles[1], c.titles[2], c.titles[3]));
            rowsType = dataType;
            orderTableview->hidden = false;
            noneImg->hidden = true;
        }
        for (const auto& item : data)
            orderAry.push_back(OrderModel::modelWithDict(item));
    }
    orderTableview->reloadData();
}

kit::ViewPtr OrderVC::createView(const std::string& s1, const std::string& s2, const std::string& s3,
                                 const std::string& s4)
{
    const double W = kit::Screen::main().bounds().width();
    auto header = kit::make<kit::View>(Rect(0, 0, W, 40));
    header->backgroundColor = Color::white();
    const struct {
        const std::string& title;
        double x, width;
    } columns[] = {{s1, 0, W / 4}, {s2, W / 4, W / 4}, {s3, W / 2, W / 4 - 20}, {s4, W * 3 / 4 - 20, W / 4 + 20}};
    for (const auto& c : columns) {
        auto label = kit::make<kit::Label>(Rect(c.x, 0, c.width, 40));
        label->setText(c.title);
        label->font = kit::Font::system(14);
        label->textColor = Color::fromHex(0x666666);
        label->textAlignment = kit::TextAlignment::Center;
        header->addSubview(label);
    }
    auto rule = kit::make<kit::View>(Rect(0, 39.5, W, 0.5));
    rule->backgroundColor = Color::fromHex(0xe8e8e8);
    header->addSubview(rule);
    return header;
}

// ---- table -------------------------------------------------------------------------------

long OrderVC::numberOfRowsInSection(kit::TableView&, long) { return static_cast<long>(orderAry.size()); }

std::shared_ptr<kit::TableViewCell> OrderVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<OrderCell>(tv.dequeueReusableCell(kCellId));
    if (!cell)
        cell = std::make_shared<OrderCell>(kCellId);
    const auto row = static_cast<std::size_t>(ip.row);
    if (row < orderAry.size())
        cell->setCellData(*orderAry[row], rowsType);
    return cell;
}

void OrderVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
    const auto row = static_cast<std::size_t>(ip.row);
    if (row >= orderAry.size())
        return;
    present(ToolClass::alert(orderAry[row]->remark.value_or("")), true);
}
