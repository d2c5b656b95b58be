// The rewards list: totals and rows of the first page, the two empty
// states, paging one pull-up at a time with "没有更多了", refusals ignored.
#include "kit/ui/NavigationBar.h"
#include "kit/ui/RefreshFooter.h"
#include "service/ToolClass.h"
#include "usercentre/AwardVC.h"
#include "usercentre/JLCell.h"
#include "usercentre/ServiceFixture.h"

using namespace usercentretests;

namespace {

// A page of invite_data with `n` friends numbered from `first`.
std::string friends(int first, int n, const std::string& sum = "137", const std::string& count = "14")
{
    // Friend i gets the username "139" followed by the eight digits of 10000000 + i, so friend 1
    // is "13910000001". Its invite_total is i as a string, which lets a test read back the order
    // in which rows were appended.
    nlohmann::json list = nlohmann::json::array();
    for (int i = first; i < first + n; ++i)
        list.push_back({{"username", "139" + std::to_string(10000000 + i)},
                        {"regtime", 1718400000 + i},
                        {"amount", "50"},
                        {"invite_total", std::to_string(i)}});
    // The sum and count default to the strings "137" and "14". A later page can pass another sum,
    // such as "140", to show that the header follows the newest page.
    return nlohmann::json{{"sum", sum}, {"count", count}, {"list", list}}.dump();
}

class AwardTest : public UsercentreTest {
protected:
    // Signs in, then scripts the first page before the screen is pushed, because the screen asks
    // for page 1 as it opens. The settle lets that request be answered before the screen is handed
    // back.
    std::shared_ptr<AwardVC> open(Reply firstPage)
    {
        signIn();
        service.on("invite_data", std::move(firstPage));
        // Over the invitation page, which hides the bar: the screen's own
        // header is what shows.
        nav = ui.showInNavigation(std::make_shared<BaseVC>());
        nav->setNavigationBarHidden(true);
        auto vc = push(std::make_shared<AwardVC>());
        settle();
        return vc;
    }

    // A finger drags the list up past its end and lets go.
    void pullUp(const std::shared_ptr<AwardVC>& vc)
    {
        // Scrolling 2000 points carries the list past its end whatever its length. The half second
        // lets the released drag take effect before the test goes on.
        ui.scroll(vc->jlTableView, 2000);
        ui.advance(0.5);
    }

    // Gives the `page` value of each recorded invite_data request in the order received, for
    // example {"1", "2"} after one successful pull-up.
    std::vector<std::string> pagesAsked()
    {
        std::vector<std::string> pages;
        for (const auto& r : service.requests("invite_data"))
            pages.push_back(r.param("page"));
        return pages;
    }
};

}  // namespace

TEST_F(AwardTest, FirstPageShowsTheTotalsAndOneRowPerFriend)
{
    // The rows mix string, number and null values, and the last row has no amount and a regtime
    // that is not a number. The expected rows below show how each case is rendered.
    nlohmann::json list = nlohmann::json::array({
        {{"username", "13912345678"}, {"regtime", "1718400000"}, {"amount", "50"}, {"invite_total", "2.5"}},
        {{"username", "13700001111"}, {"regtime", 1718550000}, {"amount", nullptr}, {"invite_total", 9}},
        {{"username", "13600002222"}, {"regtime", "1718600000"}, {"amount", "10"}, {"invite_total", nullptr}},
        {{"username", "12"}, {"regtime", "soon"}, {"invite_total", "1"}},
    });
    auto vc = open(Reply::ok(nlohmann::json{{"sum", 12.5}, {"count", "4"}, {"list", list}}.dump()));
    EXPECT_EQ(service.lastRequest("invite_data")->param("page"), "1");
    EXPECT_EQ(vc->title(), "好友奖励");
    EXPECT_EQ(vc->yqnumLabel->text(), "12.5");
    EXPECT_EQ(vc->rsnumLabel->text(), "4");
    EXPECT_NE(ui.byText("我的奖励"), nullptr);
    EXPECT_EQ(vc->jlTableView->frame(), kit::Rect(0, 240, screenW(), screenH() - 240));

    // The account keeps the leading digits and the last four around "****", and "12" becomes
    // "12****". The award is "0" when amount is null, even with an invite_total of 9, and also
    // when invite_total is null.
    const struct {
        const char* account;
        std::int64_t regtime;  // 0: no date
        const char* award;
    } rows[] = {{"139****5678", 1718400000, "2.5"},
                {"137****1111", 1718550000, "0"},  // no amount: nothing earned
                {"136****2222", 1718600000, "0"},  // a null reward
                {"12****", 0, "1"}};
    ASSERT_EQ(vc->jlTableView->numberOfRowsInSection(0), 4);
    for (long i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto cell = std::dynamic_pointer_cast<JLCell>(vc->jlTableView->cellForRowAtIndexPath(kit::IndexPath::forRow(i, 0)));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->frame().height(), 50);
        EXPECT_EQ(cell->accLabel->text(), rows[i].account);
        EXPECT_EQ(cell->awardLabel->text(), rows[i].award);
        EXPECT_EQ(cell->awardLabel->textColor, kit::Color::fromHex(0xff5151));
        // A regtime of 0 marks a date that cannot be read ("soon"), which leaves both labels
        // empty.
        if (rows[i].regtime) {
            EXPECT_EQ(cell->dateLabel->text(), ToolClass::getDateFromTimestamp(rows[i].regtime, "yyyy/MM/dd"));
            EXPECT_EQ(cell->timeLabel->text(), ToolClass::getDateFromTimestamp(rows[i].regtime, "HH:mm:ss"));
        } else {
            EXPECT_EQ(cell->dateLabel->text(), "");
            EXPECT_EQ(cell->timeLabel->text(), "");
        }
    }

    // A tap only deselects.
    ASSERT_TRUE(ui.tap(vc->jlTableView->cellForRowAtIndexPath(kit::IndexPath::forRow(0, 0))));
    ui.advance(0.5);
    EXPECT_FALSE(vc->jlTableView->indexPathForSelectedRow());
    EXPECT_EQ(ui.topScreen(), vc);

    keepShot("rewards-list");
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(screenW() - 3, 197)), 0xff5151)) << "the red header";
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(3, 210)), 0xeeeeee)) << "the column bar";
}

TEST_F(AwardTest, AFirstPageWithoutDataShowsThePictureAndNoList)
{
    // A null data differs from an empty list: the totals gain the units "0个" and "0人", and a
    // square picture, screenW() - 200 on a side, is centred in place of the hidden list.
    auto vc = open(Reply::ok("null"));
    EXPECT_EQ(vc->yqnumLabel->text(), "0个");
    EXPECT_EQ(vc->rsnumLabel->text(), "0人");
    ASSERT_NE(vc->noneImg, nullptr);
    EXPECT_TRUE(sameRect(vc->noneImg->frame(),
                         kit::Rect(100, (screenH() - 200) / 2, screenW() - 200, screenW() - 200)));
    EXPECT_TRUE(vc->jlTableView->hidden);
    EXPECT_TRUE(ui.isVisible(*vc->noneImg));
    // Nothing can be pulled any more.
    ui.drag(kit::Point(screenW() / 2, screenH() - 50), kit::Point(screenW() / 2, 300));
    ui.advance(0.5);
    settle();
    // A single request means the drag over the picture started no paging.
    EXPECT_EQ(service.count("invite_data"), 1u);
}

TEST_F(AwardTest, AnEmptyFirstPageShowsTheTotalsAndAnEmptyList)
{
    auto vc = open(Reply::ok(R"({"sum":"0","count":"0","list":[]})"));
    EXPECT_EQ(vc->yqnumLabel->text(), "0");
    EXPECT_EQ(vc->jlTableView->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(vc->jlTableView->hidden);
    EXPECT_EQ(vc->noneImg, nullptr);
}

TEST_F(AwardTest, PullUpsAppendPagesInOrderThenSayThereIsNoMore)
{
    auto vc = open(Reply::ok(friends(1, 10)));
    ASSERT_EQ(vc->yqAry.size(), 10u);

    // Two pull-ups while page 2 is on its way ask for it once.
    service.on("invite_data", Reply::ok(friends(11, 4, "140")).held());
    pullUp(vc);
    EXPECT_FALSE(kit::RefreshFooter::of(*vc->jlTableView)->isRefreshing()) << "the footer stops at once";
    pullUp(vc);
    // Released only after both pull-ups, so that the second pull-up cannot have seen an answer.
    service.release("invite_data");
    settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(vc->yqAry.size(), 14u);
    // Friends 1 to 14 in order prove that page 2 was appended after page 1, not before it or in
    // place of it.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(vc->yqAry[static_cast<std::size_t>(i)]["invite_total"], std::to_string(i + 1));
    EXPECT_EQ(vc->yqnumLabel->text(), "140");

    // Past the end: "没有更多了" each time, for ever higher pages.
    service.on("invite_data", Reply::ok("null"));
    pullUp(vc);
    settle();
    EXPECT_EQ(ui.lastToast(), "没有更多了");
    ui.advance(3);
    pullUp(vc);
    settle();
    EXPECT_EQ(ui.lastToast(), "没有更多了");
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(vc->yqAry.size(), 14u);
    EXPECT_FALSE(vc->jlTableView->hidden) << "a later empty page leaves the list";

    // Refusals and expired sign-ins change nothing and say nothing.
    const auto toasts = ui.toastsShown().size();
    // A "fail" answer whose data is "no_login" must show no toast and present no screen, such as a
    // sign-in screen.
    service.on("invite_data", Reply::answer("fail", "登录已过期", R"("no_login")"));
    pullUp(vc);
    settle();
    EXPECT_EQ(ui.toastsShown().size(), toasts);
    EXPECT_EQ(vc->yqAry.size(), 14u);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
}

TEST_F(AwardTest, APullUpBeforeTheFirstPageHasComeAsksForItAgain)
{
    // The first page is lost in the transport, then refused: a pull-up asks
    // for page 1 each time, never for page 2 of a list not shown.
    auto vc = open(Reply::statusCode(500));
    service.on("invite_data", Reply::answer("fail", "系统繁忙"));
    pullUp(vc);
    settle();
    service.on("invite_data", Reply::ok(friends(1, 10)));
    pullUp(vc);
    settle();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "1"}));
    ASSERT_EQ(vc->yqAry.size(), 10u);
    EXPECT_EQ(vc->yqAry[0]["invite_total"], "1");

    service.on("invite_data", Reply::ok(friends(11, 4)));
    pullUp(vc);
    settle();
    // Once page 1 has arrived, paging resumes from page 2.
    EXPECT_EQ(pagesAsked().back(), "2");
    EXPECT_EQ(vc->yqAry.size(), 14u);
}

TEST_F(AwardTest, TheBarIsSeeThroughOnlyWhileTheListShowsAndItsBackButtonLeaves)
{
    auto vc = open(Reply::ok(friends(1, 2)));
    // The first subview of the navigation bar is taken as its background: it is transparent while
    // this screen shows and opaque again after leaving.
    auto background = nav->navigationBar()->subviews().front();
    EXPECT_EQ(background->alpha, 0);

    // The back button is found by class name and by its frame in the screen's own header, since
    // the navigation bar is hidden.
    auto back = ui.findFirst([](const kit::View& v) { return v.className() == "Button" && v.frame() == kit::Rect(0, 20, 50, 44); },
                             vc->view());
    ASSERT_TRUE(ui.tap(back));
    ui.advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(background->alpha, 1);
}
