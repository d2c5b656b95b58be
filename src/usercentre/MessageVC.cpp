#include "usercentre/MessageVC.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TabBarController.h"
#include "service/DBHelper.h"
#include "service/TempData.h"
#include "shell/BaseNavVC.h"
#include "shell/LoginVC.h"
#include "usercentre/MessageDetailVC.h"
#include "usercentre/MsgCell.h"

namespace {

const char* const kMsgCellId = "tableViewCell";

bool controllerFlagSet()
{
    const auto flag = TempData::getcontrollerdata();
    return flag.is_object() && flag.contains("flag") && flag["flag"] == "1";
}

}  // namespace

void MessageVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    auto self = std::static_pointer_cast<MessageVC>(shared_from_this());
    const kit::Rect screen = kit::Screen::main().bounds();
    const double W = screen.width(), H = screen.height();

    navigationItem()->setTitle("我的消息");
    view()->backgroundColor = kit::Color::white();

    const bool pushed = msgFlag && *msgFlag == "1";
    msgTableView = std::make_shared<kit::TableView>(kit::Rect(0, 0, W, pushed ? H : H - 49));
    msgTableView->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
    msgTableView->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
    msgTableView->separatorColor = kit::Color::clear();
    msgTableView->swipeToDeleteEnabled = true;
    view()->addSubview(msgTableView);
    if (!pushed) {
        // The tab's root shows no back button.
        navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withCustomView(std::make_shared<kit::View>()));
    }

    noneImg = std::make_shared<kit::ImageView>(kit::Rect(0, 90, W, W * 3 / 5));
    noneImg->setImageNamed("qv_none_msg");
    view()->addSubview(noneImg);
}

void MessageVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false);

    if (TempData::getuserdata()) {
        loadMessages();
        return;
    }
    if (controllerFlagSet()) {
        TempData::setcontrollerdata(nullptr);
        if (auto tabs = tabBarController())
            tabs->setSelectedIndex(0);
        return;
    }
    auto login = std::make_shared<LoginVC>();
    login->setFlag("1");
    present(std::make_shared<BaseNavVC>(login), true);
}

void MessageVC::loadMessages()
{
    msgAry.clear();
    {
        DBHelper db;
        for (const auto& row : db.getallmsg()) {
            if (row.intForColumn("isDelete") != 0)
                continue;
            auto m = std::make_shared<MsgModel>();
            m->mid = row.intForColumn("mid");
            m->title = row.stringForColumn("title");
            m->msg = row.stringForColumn("content");
            m->add_time = row.intForColumn("date");
            m->read = row.intForColumn("read");
            m->isExpand = row.intForColumn("isExtend");
            m->page_type = row.intForColumn("page_type");
            msgAry.push_back(std::move(m));
        }
        db.close();
    }
    msgTableView->reloadData();
    noneImg->hidden = !msgAry.empty();
    msgTableView->hidden = msgAry.empty();
    if (deletedAllImg) {
        deletedAllImg->removeFromSuperview();
        deletedAllImg.reset();
    }
}

long MessageVC::numberOfRowsInSection(kit::TableView&, long)
{
    return static_cast<long>(msgAry.size());
}

std::shared_ptr<kit::TableViewCell> MessageVC::cellForRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    auto cell = std::dynamic_pointer_cast<MsgCell>(tv.dequeueReusableCell(kMsgCellId));
    if (!cell)
        cell = std::make_shared<MsgCell>(kMsgCellId);
    const auto row = static_cast<std::size_t>(ip.row);
    if (row < msgAry.size()) {
        cell->setCellData(*msgAry[row]);
        cell->setMsgModel(msgAry[row]);
    }
    return cell;
}

void MessageVC::didSelectRowAtIndexPath(kit::TableView& tv, const kit::IndexPath& ip)
{
    tv.deselectRowAtIndexPath(ip, true);
    const auto row = static_cast<std::size_t>(ip.row);
    if (row >= msgAry.size())
        return;
    const auto model = msgAry[row];
    {
        DBHelper db;
        db.changeRead(model->mid);
        db.close();
    }
    auto detail = std::make_shared<MessageDetailVC>();
    detail->setMsgModel(model);
    detail->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController())
        nav->push(detail, true);
}

void MessageVC::commitEditingStyle(kit::TableView& tv, kit::TableViewCellEditingStyle style, const kit::IndexPath& ip)
{
    const auto row = static_cast<std::size_t>(ip.row);
    if (style != kit::TableViewCellEditingStyle::Delete || row >= msgAry.size())
        return;
    {
        DBHelper db;
        db.changeIsDelete(msgAry[row]->mid);
        db.close();
    }
    msgAry.erase(msgAry.begin() + static_cast<long>(row));
    tv.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Automatic);
    if (msgAry.empty() && !deletedAllImg) {
        const kit::Rect screen = kit::Screen::main().bounds();
        const double W = screen.width(), H = screen.height();
        msgTableView->hidden = true;
        deletedAllImg = std::make_shared<kit::ImageView>(kit::Rect((W - 150) / 2, (H - 200) / 2 - 50, 150, 150));
        deletedAllImg->setImageNamed("jqd_msg_none.png");
        view()->addSubview(deletedAllImg);
    }
}
