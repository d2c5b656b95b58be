// The messages list: stored pushed messages newest first, unread marks,
// opening, deleting, the signed-out road of the tab, the pushed instance.
#include <algorithm>
#include <vector>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBarController.h"
#include "service/DBHelper.h"
#include "service/ToolClass.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "usercentre/MessageDetailVC.h"
#include "usercentre/MessageVC.h"
#include "usercentre/MsgCell.h"
#include "usercentre/ServiceFixture.h"

using namespace usercentretests;

namespace {

int32_t storeMessage(const std::string& title, int32_t date, int32_t kind = 1, const std::string& body = "正文")
{
    DBHelper db;
    db.addmsgWithMid(title, body, date, kind);
    return db.getmsgmaxid();
}

DBHelper::Rows storedRow(int32_t mid)
{
    DBHelper db;
    return db.getOneMsg(mid);
}

class MessagesTest : public UsercentreTest {
protected:
    std::shared_ptr<KBTabbarController> shell;

    // The shell at the window's root with the messages tab selected.
    std::shared_ptr<MessageVC> openTab()
    {
        if (!shell) {
            shell = ui.show(std::make_shared<KBTabbarController>());
            settle();
        }
        shell->setSelectedIndex(3);
        ui.advance(0.5);
        auto tabNav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[3]);
        return std::dynamic_pointer_cast<MessageVC>(tabNav->viewControllers().front());
    }

    static std::vector<std::shared_ptr<MsgCell>> rows(const std::shared_ptr<MessageVC>& vc)
    {
        std::vector<std::shared_ptr<MsgCell>> out;
        for (const auto& ip : vc->msgTableView->indexPathsForVisibleRows())
            out.push_back(std::dynamic_pointer_cast<MsgCell>(vc->msgTableView->cellForRowAtIndexPath(ip)));
        return out;
    }
};

}  // namespace

TEST_F(MessagesTest, TabListsNewestFirstWithUnreadMarksAndKindColours)
{
    storeMessage("较早的网页消息", 1500000000, 0);
    storeMessage("最新的消息", 1700000000, 2);
    const int32_t read = storeMessage("已读的消息", 1600000000, 1);
    DBHelper().changeRead(read);
    signIn();
    auto vc = openTab();
    ASSERT_NE(vc, nullptr);

    EXPECT_EQ(vc->navigationItem()->title(), "我的消息");
    EXPECT_FALSE(ui.navigationController(vc)->isNavigationBarHidden());
    EXPECT_EQ(vc->msgTableView->frame(), kit::Rect(0, 0, screenW(), screenH() - 49));
    auto left = vc->navigationItem()->leftBarButtonItem();
    ASSERT_NE(left, nullptr);
    EXPECT_NE(left->customView(), vc->backButton()) << "the tab root shows no back button";

    auto cells = rows(vc);
    ASSERT_EQ(cells.size(), 3u);
    const struct {
        const char* title;
        uint32_t colour;
        bool unread;
        int32_t date;
    } expected[] = {{"最新的消息", 0x666666, true, 1700000000},
                    {"已读的消息", 0x999999, false, 1600000000},
                    {"较早的网页消息", 0xff5151, true, 1500000000}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(cells[i]->titleLabel->text(), "系统消息");
        EXPECT_EQ(cells[i]->contentLabel->text(), expected[i].title);
        EXPECT_EQ(cells[i]->contentLabel->textColor, kit::Color::fromHex(expected[i].colour));
        EXPECT_EQ(cells[i]->timeLabel->text(), ToolClass::getDateFromTimestamp(expected[i].date, "yyyy/MM/dd HH:mm"));
        EXPECT_EQ(ui.isVisible(*cells[i]->newImg), expected[i].unread);
    }
    EXPECT_TRUE(sameRect(cells[0]->timeLabel->frame(), kit::Rect(145, 10, screenW() - 180, 20)));
    EXPECT_TRUE(sameRect(cells[0]->contentLabel->frame(), kit::Rect(75, 30, screenW() - 135, 40)));
    EXPECT_EQ(cells[0]->frame().height(), 70);

    // A message stored meanwhile shows at the next appearance.
    storeMessage("又一条", 1800000000);
    shell->setSelectedIndex(0);
    openTab();
    ASSERT_EQ(vc->msgAry.size(), 4u);
    EXPECT_EQ(vc->msgAry[0]->title, "又一条");
}

TEST_F(MessagesTest, ReusedRowsTakeTheColourOfTheirOwnKind)
{
    // More rows than the screen holds, kinds 0, 1, 2 in turn.
    for (int i = 0; i < 15; ++i)
        storeMessage("消息" + std::to_string(i), 1600000000 - i, i % 3);
    signIn();
    auto vc = openTab();
    ui.scroll(vc->msgTableView, 600);
    ui.advance(1);
    ASSERT_GT(vc->msgTableView->pooledCellCount() + rows(vc).size(), 0u);
    const kit::Color kinds[] = {kit::Color::fromHex(0xff5151), kit::Color::fromHex(0x999999),
                                kit::Color::fromHex(0x666666)};
    std::size_t checked = 0;
    for (const auto& ip : vc->msgTableView->indexPathsForVisibleRows()) {
        auto cell = std::dynamic_pointer_cast<MsgCell>(vc->msgTableView->cellForRowAtIndexPath(ip));
        EXPECT_EQ(cell->contentLabel->text(), "消息" + std::to_string(ip.row));
        EXPECT_EQ(cell->contentLabel->textColor, kinds[ip.row % 3]) << "row " << ip.row;
        ++checked;
    }
    EXPECT_GE(vc->msgTableView->indexPathsForVisibleRows().front().row, 5) << "the list scrolled";
    EXPECT_GT(checked, 0u);
}

TEST_F(MessagesTest, OpeningMarksReadPersistsAndTheBadgeGoesOnReturn)
{
    const int32_t other = storeMessage("另一条未读", 1500000000, 1, "另一条正文");
    const int32_t mid = storeMessage("未读消息", 1600000000, 1, "消息正文");
    signIn();
    auto vc = openTab();
    auto cells = rows(vc);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(ui.isVisible(*cells[0]->newImg));

    ASSERT_TRUE(ui.tap(cells[0]));
    ui.advance(1);
    auto detail = std::dynamic_pointer_cast<MessageDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->msgModel, vc->msgAry[0]);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed);
    EXPECT_EQ(storedRow(mid).front().intForColumn("read"), 1) << "stored before the push";
    EXPECT_FALSE(vc->msgTableView->indexPathForSelectedRow()) << "the row is deselected";

    ui.navigationController(detail)->pop(false);
    ui.advance(1);
    cells = rows(vc);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_FALSE(ui.isVisible(*cells[0]->newImg));
    EXPECT_EQ(vc->msgAry[0]->read, 1);
    // Only the message opened is read.
    EXPECT_TRUE(ui.isVisible(*cells[1]->newImg));
    EXPECT_EQ(vc->msgAry[1]->read, 0);
    EXPECT_EQ(storedRow(other).front().intForColumn("read"), 0);
}

// Rows past the first: each tap reads and marks the message of its own row,
// each delete takes its own row's message out of the table and nothing else.
TEST_F(MessagesTest, EachRowOpensAndDeletesItsOwnMessage)
{
    // Four messages, newest first on screen: 消息0 .. 消息3.
    std::vector<int32_t> mids;
    for (int i = 0; i < 4; ++i)
        mids.push_back(storeMessage("消息" + std::to_string(i), 1700000000 - i * 1000, 1, "正文" + std::to_string(i)));
    signIn();
    auto vc = openTab();
    ASSERT_EQ(rows(vc).size(), 4u);
    auto readMids = [&] {
        std::vector<int32_t> read;
        for (const int32_t mid : mids)
            if (!storedRow(mid).empty() && storedRow(mid).front().intForColumn("read") == 1)
                read.push_back(mid);
        return read;
    };

    std::vector<int32_t> opened;
    for (const long row : {2L, 1L, 3L}) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_TRUE(ui.tap(rows(vc)[static_cast<std::size_t>(row)]));
        ui.advance(1);
        auto detail = std::dynamic_pointer_cast<MessageDetailVC>(ui.topScreen());
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(detail->msgModel, nullptr);
        EXPECT_EQ(detail->msgModel->mid, mids[static_cast<std::size_t>(row)]);
        EXPECT_EQ(detail->msgModel->title, "消息" + std::to_string(row));
        opened.push_back(mids[static_cast<std::size_t>(row)]);
        std::vector<int32_t> expected;
        for (const int32_t mid : mids)
            if (std::find(opened.begin(), opened.end(), mid) != opened.end())
                expected.push_back(mid);
        EXPECT_EQ(readMids(), expected) << "only the messages opened are read";
        ui.navigationController(detail)->pop(false);
        ui.advance(1);
        auto cells = rows(vc);
        ASSERT_EQ(cells.size(), 4u);
        for (std::size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(ui.isVisible(*cells[i]->newImg), std::find(opened.begin(), opened.end(), mids[i]) == opened.end())
                << "badge of row " << i;
    }

    // Row 2 goes, then row 2 again (the message that was below it); the
    // others stay stored and listed in their order.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& cell : rows(vc))
            out.push_back(cell->contentLabel->text());
        return out;
    };
    ASSERT_TRUE(vc->msgTableView->swipeToDelete(kit::IndexPath::forRow(2, 0)));
    EXPECT_TRUE(storedRow(mids[2]).empty());
    for (const std::size_t kept : {0u, 1u, 3u})
        EXPECT_FALSE(storedRow(mids[kept]).empty()) << "消息" << kept << " is stored";
    EXPECT_EQ(titles(), (std::vector<std::string>{"消息0", "消息1", "消息3"}));
    ASSERT_EQ(vc->msgAry.size(), 3u);
    EXPECT_EQ(vc->msgAry[2]->mid, mids[3]);

    ASSERT_TRUE(vc->msgTableView->swipeToDelete(kit::IndexPath::forRow(2, 0)));
    EXPECT_TRUE(storedRow(mids[3]).empty());
    EXPECT_FALSE(storedRow(mids[0]).empty());
    EXPECT_FALSE(storedRow(mids[1]).empty());
    EXPECT_EQ(titles(), (std::vector<std::string>{"消息0", "消息1"}));

    // The next appearance lists what the table holds: the same two.
    shell->setSelectedIndex(0);
    openTab();
    EXPECT_EQ(titles(), (std::vector<std::string>{"消息0", "消息1"}));
}

TEST_F(MessagesTest, DeletingRemovesTheRowForGoodAndTheLastLeavesAPicture)
{
    const int32_t older = storeMessage("旧消息", 1500000000);
    const int32_t newer = storeMessage("新消息", 1600000000);
    signIn();
    auto vc = openTab();

    // A finger swiped left across the first row: the row slides left and
    // "删除" stands beside it, the row's date in full view.
    auto first = rows(vc)[0];
    const kit::Rect r = first->convertRectTo(first->bounds(), nullptr);
    auto swipe = [&] { ui.drag(kit::Point(r.maxX() - 20, r.center().y), kit::Point(r.maxX() - 160, r.center().y)); };
    swipe();
    auto button = vc->msgTableView->deleteButton();
    ASSERT_NE(button, nullptr);
    const kit::Rect b = button->convertRectTo(button->bounds(), nullptr);
    const kit::Rect date = first->timeLabel->convertRectTo(first->timeLabel->bounds(), nullptr);
    EXPECT_LE(date.maxX(), b.minX()) << "the date is not under the button";
    EXPECT_EQ(first->contentView()->frame().minX(), -b.width());
    ui.keepShot("messages-swiped");

    // A tap elsewhere slides the row back and opens nothing.
    ASSERT_TRUE(ui.tap(rows(vc)[1]));
    ui.advance(0.5);
    EXPECT_EQ(vc->msgTableView->deleteButton(), nullptr);
    EXPECT_EQ(first->contentView()->frame().minX(), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<MessageDetailVC>(ui.topScreen()), nullptr);
    EXPECT_EQ(storedRow(older).front().intForColumn("read"), 0);

    swipe();
    ASSERT_TRUE(ui.tap("删除"));
    ui.advance(0.5);
    EXPECT_TRUE(storedRow(newer).empty()) << "deleted from the table, not flagged";
    ASSERT_EQ(vc->msgAry.size(), 1u);
    EXPECT_EQ(vc->msgAry[0]->mid, older);
    EXPECT_EQ(rows(vc).size(), 1u);
    EXPECT_FALSE(vc->msgTableView->hidden);

    ASSERT_TRUE(vc->msgTableView->swipeToDelete(kit::IndexPath::forRow(0, 0)));
    EXPECT_TRUE(storedRow(older).empty());
    EXPECT_TRUE(vc->msgTableView->hidden);
    ASSERT_NE(vc->deletedAllImg, nullptr);
    EXPECT_TRUE(sameRect(vc->deletedAllImg->frame(),
                         kit::Rect((screenW() - 150) / 2, (screenH() - 200) / 2 - 50, 150, 150)));
    EXPECT_TRUE(ui.isVisible(*vc->deletedAllImg));

    // The next appearance shows only its own empty state; the deleted stay deleted.
    shell->setSelectedIndex(0);
    openTab();
    EXPECT_TRUE(vc->msgAry.empty());
    EXPECT_EQ(vc->deletedAllImg, nullptr);
    EXPECT_TRUE(ui.isVisible(*vc->noneImg));
    EXPECT_EQ(vc->noneImg->frame(), kit::Rect(0, 90, screenW(), screenW() * 3 / 5));
    EXPECT_TRUE(vc->msgTableView->hidden);
}

TEST_F(MessagesTest, SignedOutAsksForSignInAndCancellingLeadsHome)
{
    storeMessage("不该看到", 1600000000);
    auto vc = openTab();
    auto login = presentedSignIn();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->flag(), "1");
    EXPECT_TRUE(vc->msgAry.empty());

    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(1);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
}

TEST_F(MessagesTest, SignedOutWithTheFlagSetGoesHomeAtOnceButSignedInIgnoresIt)
{
    shell = ui.show(std::make_shared<KBTabbarController>());
    settle();
    TempData::setcontrollerdata({{"flag", "1"}});
    openTab();
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_EQ(ui.presentedViewController(), nullptr) << "nothing presented";
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());

    signIn();
    TempData::setcontrollerdata({{"flag", "1"}});
    openTab();
    EXPECT_EQ(ui.selectedTab(), 3u);
    EXPECT_EQ(TempData::getcontrollerdata(), nlohmann::json({{"flag", "1"}}));
}

TEST_F(MessagesTest, PushedInstanceKeepsItsBackButtonAndTheFullHeight)
{
    storeMessage("消息", 1600000000);
    signIn();
    auto vc = std::make_shared<MessageVC>();
    vc->setMsgFlag("1");
    push(vc);
    EXPECT_EQ(vc->msgTableView->frame().height(), screenH());
    ASSERT_NE(vc->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(vc->navigationItem()->leftBarButtonItem()->customView(), vc->backButton());
    EXPECT_EQ(vc->msgAry.size(), 1u);
    ASSERT_TRUE(ui.tap(vc->backButton()));
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(MessagesTest, DrawnList)
{
    storeMessage("《御剑问仙》今日开服", 1718900000, 1);
    storeMessage("欢迎来到Vexo", 1718600000, 0);
    storeMessage("充值到账通知", 1718950000, 2);
    signIn();
    auto vc = openTab();
    keepShot("messages-list");
    // The first row's unread badge is drawn in its place, over the caption's
    // corner: its red edge.
    auto badge = rows(vc)[0]->newImg;
    const kit::Rect r = badge->convertRectTo(badge->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(r.x() + 2, r.center().y)), 0xff5151)) << "the badge shows";
    // The rule between rows (#e8e8e8) under the first row.
    auto first = rows(vc)[0];
    const kit::Rect row = first->convertRectTo(first->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(screenW() / 2, row.maxY() - 0.25)), 0xe8e8e8));
}
