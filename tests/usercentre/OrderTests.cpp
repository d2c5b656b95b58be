// The records screen: the three lists, their first pages (null, empty,
// rows), paging, switching lists, late answers of a list the user has left,
// the rows' columns and colours, the note of a record, and the expired
// sign-in.
#include "MineFixture.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/RefreshFooter.h"
#include "kit/ui/SegmentedControl.h"
#include "service/ToolClass.h"
#include "usercentre/OrderCell.h"
#include "usercentre/OrderVC.h"

using namespace minetests;
using nlohmann::json;

namespace {

// `n` payment orders numbered from `first` ("SB<k>"), newest first.
json orders(int first, int n)
{
    // Order k is "SB<k>", created k hours before 1718690000, total "10k.00". For example,
    // orders(3, 1) gives SB3 with "30.00".
    json list = json::array();
    for (int k = first; k < first + n; ++k)
        list.push_back({{"orderid", "SB" + std::to_string(k)}, {"create_time", std::to_string(1718690000 - k * 3600)},
                        {"total", std::to_string(10 * k) + ".00"}, {"paytype_name", "支付宝"},
                        {"status_type", "充值成功"}, {"remark", "订单 " + std::to_string(k)}});
    return list;
}

// Gold or points movements with these amounts.
json movements(const std::vector<std::string>& amounts)
{
    // Movements are a minute apart from 1718500000. Each has balance "100", type "邀请奖励" and a
    // remark built from its own amount.
    json list = json::array();
    int k = 0;
    for (const std::string& amount : amounts)
        list.push_back({{"logtime", std::to_string(1718500000 + 60 * k++)}, {"amount", amount}, {"balance", "100"},
                        {"type_name", "邀请奖励"}, {"remark", "变动 " + amount}});
    return list;
}

}  // namespace

class OrderTest : public UserCentreTest {
protected:
    std::shared_ptr<OrderVC> open()
    {
        signIn();
        auto vc = push(std::make_shared<OrderVC>());
        settle();
        return vc;
    }

    // The live row `row`.
    std::shared_ptr<OrderCell> cell(const std::shared_ptr<OrderVC>& vc, long row)
    {
        // dynamic_pointer_cast gives null unless the cell is an OrderCell.
        return std::dynamic_pointer_cast<OrderCell>(vc->orderTableview->cellForRowAtIndexPath({0, row}));
    }

    // The first column of every record in the list ("SB3" ...).
    static std::vector<std::string> ids(const std::shared_ptr<OrderVC>& vc)
    {
        std::vector<std::string> out;
        for (const auto& m : vc->orderAry)
            out.push_back(m->orderid.value_or(m->amount.value_or("?")));
        return out;
    }

    // The column titles of the table's header.
    std::vector<std::string> header(const std::shared_ptr<OrderVC>& vc)
    {
        auto h = vc->orderTableview->tableHeaderView();
        // No header view gives an empty list of titles.
        return h ? ui.texts(h) : std::vector<std::string>{};
    }

    void pullUp(const std::shared_ptr<OrderVC>& vc)
    {
        // Pulling 10 points past the footer's height lets the footer start loading the next page.
        ui.pullUp(vc->orderTableview, kit::RefreshFooter::kHeight + 10);
        settle();
    }

    void choose(const std::shared_ptr<OrderVC>& vc, long segment)
    {
        // The segment's rectangle is converted to window coordinates and tapped at its centre. The
        // switch therefore goes through the control, not selectedSegmentIndex.
        const auto rect = vc->segment->convertRectTo(vc->segment->rectForSegment(segment), nullptr);
        ui.tapAt(rect.center());
    }
};

TEST_F(OrderTest, OrdersComeFirstUnderTheirColumnTitles)
{
    service.on("order_record_v2", Reply::ok(orders(1, 2).dump()));
    auto vc = open();
    EXPECT_EQ(vc->navigationItem()->title(), "我的订单");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(vc->segment->selectedSegmentIndex(), 0);
    EXPECT_TRUE(sameRect(vc->segment->frame(), kit::Rect((screenW() - 200) / 2, 70, 200, 30)));
    // The table starts 10 points under the 30-tall segment at y 70 (70 + 30 + 10 = 110) and fills
    // the rest of the screen.
    EXPECT_TRUE(sameRect(vc->orderTableview->frame(), kit::Rect(0, 110, screenW(), screenH() - 110)));

    auto request = service.lastRequest("order_record_v2");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("page"), "1");
    EXPECT_EQ(request->param("username"), kPhone);
    EXPECT_EQ(request->param("token"), "tok-1");
    EXPECT_EQ(header(vc), (std::vector<std::string>{"时间", "充值", "渠道", "状态"}));
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"SB1", "SB2"}));
    EXPECT_FALSE(vc->orderTableview->hidden);
    EXPECT_TRUE(vc->noneImg->hidden);

    // Date over clock time in the device's time zone, then amount, channel
    // and status.
    auto first = cell(vc, 0);
    ASSERT_NE(first, nullptr);
    // The cell splits this into a 10-character yyyy/MM/dd date and a clock time. Joined with a
    // space, they must equal the whole string.
    const std::string when = ToolClass::getDateFromTimestamp(1718690000 - 3600, "yyyy/MM/dd HH:mm:ss");
    EXPECT_EQ(first->dateLabel->text() + " " + first->timeLabel->text(), when);
    EXPECT_EQ(first->dateLabel->text().size(), 10u);
    // The columns in order are total, paytype_name and status_type.
    EXPECT_EQ(first->numLabel->text(), "10.00");
    EXPECT_EQ(first->yeLabel->text(), "支付宝");
    EXPECT_EQ(first->wayLabel->text(), "充值成功");
    EXPECT_EQ(vc->orderTableview->rectForRowAtIndexPath({0, 0}).height(), 50);

    // A tap shows the record's note.
    ui.tap(first);
    auto note = ui.alert();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, "提示");
    EXPECT_EQ(note->message, "订单 1");
    EXPECT_EQ(note->actions, (std::vector<std::string>{"确认"}));
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    ui.advance(0.5);
    // Closing the note leaves no row selected.
    EXPECT_FALSE(vc->orderTableview->indexPathForSelectedRow());
    // Each row shows its own note.
    ui.tap(cell(vc, 1));
    note = ui.alert();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->message, "订单 2");
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    ui.advance(0.5);
}

TEST_F(OrderTest, ANullFirstPageShowsThePictureAnEmptyListAnEmptyTable)
{
    service.on("order_record_v2", Reply::ok("null"));
    // Orders answer "null", which gives the picture. Gold answers "[]", which gives a shown but
    // empty table with gold's header.
    service.on("gold_record", Reply::ok("[]"));
    auto vc = open();
    EXPECT_TRUE(vc->orderTableview->hidden);
    EXPECT_TRUE(ui.isVisible(*vc->noneImg));
    // On this screen the picture sits at y 130, under the segment.
    EXPECT_TRUE(sameRect(vc->noneImg->frame(), kit::Rect(0, 130, screenW(), screenW() * 3 / 5)));

    choose(vc, 1);
    settle("gold_record");
    EXPECT_TRUE(ui.isVisible(*vc->orderTableview));
    EXPECT_TRUE(vc->noneImg->hidden);
    EXPECT_TRUE(vc->orderAry.empty());
    EXPECT_EQ(header(vc), (std::vector<std::string>{"时间", "收/支", "余额", "备注"}));
}

TEST_F(OrderTest, PullUpAppendsPagesAndPastTheEndSaysSoWithoutMovingOn)
{
    service.on("order_record_v2", byPage({orders(1, 2), orders(3, 2)}));
    auto vc = open();
    pullUp(vc);
    EXPECT_EQ(service.lastRequest("order_record_v2")->param("page"), "2");
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"SB1", "SB2", "SB3", "SB4"}));
    // The page number is 2 after one pull-up, the last page that arrived.
    EXPECT_EQ(vc->page(), 2);

    // Past the end the rows stay and each pull-up asks for the missing page
    // again (the page number moves on only when its page arrived).
    for (int round = 0; round < 2; ++round) {
        pullUp(vc);
        EXPECT_EQ(service.lastRequest("order_record_v2")->param("page"), "3");
        EXPECT_EQ(ui.lastToast(), "没有更多了");
        EXPECT_EQ(vc->orderAry.size(), 4u);
        EXPECT_EQ(vc->page(), 2);
    }
    // The four requests are page 1, page 2 and two tries at page 3.
    EXPECT_EQ(service.count("order_record_v2"), 4u);
}

TEST_F(OrderTest, APullUpBeforeTheFirstPageHasComeAsksForItAgain)
{
    // The replies are used in order: a 500 for the first request, then the two pages of data.
    service.on("order_record_v2", std::vector<Reply>{Reply::statusCode(500), Reply::ok(orders(1, 2).dump()),
                                                     Reply::ok(orders(3, 1).dump())});
    auto vc = open();
    EXPECT_TRUE(vc->orderAry.empty());
    // Because page 1 failed, the pull-up must ask for page 1, not page 2.
    pullUp(vc);
    EXPECT_EQ(service.lastRequest("order_record_v2")->param("page"), "1") << "not page 2 of a list not shown";
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"SB1", "SB2"}));
    pullUp(vc);
    EXPECT_EQ(service.lastRequest("order_record_v2")->param("page"), "2");
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"SB1", "SB2", "SB3"}));
}

TEST_F(OrderTest, EachListStartsAgainFromItsFirstPageWithItsOwnHeader)
{
    service.on("order_record_v2", byPage({orders(1, 2), orders(3, 1)}));
    service.on("gold_record", byPage({movements({"50", "-17"}), movements({"5"})}));
    service.on("intergral_record", byPage({movements({"35"})}));
    auto vc = open();
    pullUp(vc);
    // Page 2 is reached first so the switch back to orders can be seen to reset it to 1.
    ASSERT_EQ(vc->page(), 2);

    choose(vc, 1);
    settle("gold_record");
    EXPECT_EQ(vc->dataType, OrderVC::Gold);
    EXPECT_EQ(service.lastRequest("gold_record")->param("page"), "1");
    EXPECT_EQ(header(vc), (std::vector<std::string>{"时间", "收/支", "余额", "备注"}));
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"50", "-17"}));
    // In gold rows, yeLabel shows the balance and wayLabel shows type_name.
    EXPECT_EQ(cell(vc, 1)->yeLabel->text(), "100");
    EXPECT_EQ(cell(vc, 1)->wayLabel->text(), "邀请奖励");
    pullUp(vc);
    EXPECT_EQ(service.lastRequest("gold_record")->param("page"), "2");
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"50", "-17", "5"}));

    choose(vc, 2);
    settle("intergral_record");
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"35"}));

    choose(vc, 0);
    // This waits for the third orders request: page 1, page 2, then page 1 again after switching
    // back. byPage answers page 1 again, so only SB1 and SB2 return.
    settle("order_record_v2", 3);
    EXPECT_EQ(service.lastRequest("order_record_v2")->param("page"), "1");
    EXPECT_EQ(header(vc), (std::vector<std::string>{"时间", "充值", "渠道", "状态"}));
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"SB1", "SB2"}));
    EXPECT_EQ(vc->page(), 1);
}

TEST_F(OrderTest, AnswersOfAListTheUserHasLeftAreDropped)
{
    // The true argument goes with the release calls below: orders' answers wait until released.
    service.on("order_record_v2", byPage({orders(1, 2), orders(3, 2)}, true));
    service.on("gold_record", byPage({movements({"50"})}));
    signIn();
    auto vc = push(std::make_shared<OrderVC>());
    // The first page of orders is on its way when the user picks gold;
    // gold's answer comes first, then the orders'.
    choose(vc, 1);
    // Gold's first answer is let through while the orders answer is still held.
    settleWhileHeld("gold_record", 1);
    service.release("order_record_v2");
    settle();
    // The late orders answer is dropped: one orders request, with gold's rows and header left in
    // place.
    EXPECT_EQ(service.count("order_record_v2"), 1u);
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"50"}));
    EXPECT_EQ(header(vc), (std::vector<std::string>{"时间", "收/支", "余额", "备注"}));

    // A later page of orders on its way when the user leaves for gold.
    choose(vc, 0);
    settle();
    ASSERT_EQ(ids(vc), (std::vector<std::string>{"SB1", "SB2"}));
    service.on("order_record_v2", byPage({orders(1, 2), orders(3, 2)}, true));
    // This starts a page-2 request for orders, which is held, and then switches to gold before it
    // is answered.
    ui.pullUp(vc->orderTableview, kit::RefreshFooter::kHeight + 10);
    choose(vc, 1);
    // Until gold's first page arrives its rows keep the orders' columns.
    EXPECT_EQ(cell(vc, 0)->yeLabel->text(), "支付宝");
    settleWhileHeld("gold_record", 2);
    service.release("order_record_v2");
    settle();
    // Page 2 was asked for, but its answer changed nothing: one gold row and page 1.
    EXPECT_EQ(service.lastRequest("order_record_v2")->param("page"), "2");
    EXPECT_EQ(ids(vc), (std::vector<std::string>{"50"}));
    EXPECT_EQ(vc->page(), 1);
}

TEST_F(OrderTest, AmountsAreRedUnlessNegative)
{
    const std::vector<std::string> amounts = {"-17", "0", "35.00", "abc", "-0.5", ""};
    // Only the two negative amounts, "-17" and "-0.5", are blue. Zero, text that is not a number,
    // and empty text all stay red.
    const std::uint32_t colours[] = {0x77a7ff, 0xff5151, 0xff5151, 0xff5151, 0x77a7ff, 0xff5151};
    service.on("gold_record", Reply::ok(movements(amounts).dump()));
    service.on("order_record_v2", Reply::ok(orders(1, 1).dump()));
    auto vc = open();
    // Order totals are red as well.
    EXPECT_TRUE(sameColor(cell(vc, 0)->numLabel->textColor, 0xff5151));
    choose(vc, 1);
    settle("gold_record");
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        auto row = cell(vc, long(i));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->numLabel->text(), amounts[i]);
        EXPECT_TRUE(sameColor(row->numLabel->textColor, colours[i])) << amounts[i];
    }

    shot("records-gold");
    // As drawn: the negative figure's strokes are blue, the positive ones red.
    ui.render();
    // This gives the amount label's rectangle in window coordinates, for searching the rendered
    // pixels.
    auto rectOf = [&](long row) { return cell(vc, row)->numLabel->convertRectTo(cell(vc, row)->numLabel->bounds(), nullptr); };
    EXPECT_TRUE(anyPixelNear(rectOf(0), 0x77a7ff));
    EXPECT_FALSE(anyPixelNear(rectOf(0), 0xff5151));
    EXPECT_TRUE(anyPixelNear(rectOf(2), 0xff5151));
}

TEST_F(OrderTest, ANoteWithoutTextStillShowsTheAlert)
{
    json list = orders(1, 1);
    // Without "remark" the tap still shows the alert, with an empty message.
    list[0].erase("remark");
    service.on("order_record_v2", Reply::ok(list.dump()));
    auto vc = open();
    ui.tap(cell(vc, 0));
    auto note = ui.alert();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, "提示");
    EXPECT_EQ(note->message, "");
}

TEST_F(OrderTest, AnExpiredSignInRenewsItOrAsksForSignInWithTheRecordsMessage)
{
    service.on("order_record_v2", Reply::answer("fail", "登录已过期，请重新登录", "\"no_login\""));
    // The renewal fails, so sign-in is presented and the toast carries the orders answer's
    // message.
    service.on("login_by_auth", Reply::answer("fail", "认证失败"));
    auto vc = open();
    ASSERT_NE(presentedLogin(), nullptr);
    EXPECT_EQ(ui.lastToast(), "登录已过期，请重新登录");
    EXPECT_TRUE(vc->orderAry.empty());
    // Exactly one renewal is tried.
    EXPECT_EQ(service.count("login_by_auth"), 1u);
    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.5);

    // A renewed sign-in asks for nothing more; the list stays as it was.
    service.on("login_by_auth", Reply::ok(R"({"username":"13812345678","auth":"auth-1","token":"tok-2"})"));
    service.on("order_record_v2", byPage({orders(1, 2)}));
    service.on("gold_record", Reply::answer("fail", "登录已过期", "\"no_login\""));
    signIn();
    auto second = push(std::make_shared<OrderVC>());
    settle();
    choose(second, 1);
    settle("gold_record");
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_EQ(TempData::getuserdata()->token, "tok-2");
    EXPECT_TRUE(second->orderAry.empty());
    // Gold is asked once and not asked again after the renewal.
    EXPECT_EQ(service.count("gold_record"), 1u);
}
