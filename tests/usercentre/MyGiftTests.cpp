// The gift codes: the rows, the first page null or empty, paging, copying
// the code of the row tapped (also after rows were reused), the type size on
// small displays, and answers that come after the user has left.
#include "MineFixture.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/Screen.h"
#include "service/ToolClass.h"
#include "usercentre/GiftCell.h"
#include "usercentre/MyGiftVC.h"

using namespace minetests;
using nlohmann::json;

namespace {

// `n` claimed codes numbered from `first`: "CODE<k>".
json codes(int first, int n)
{
    // Entry k has card "CODE<k>", name "礼包<k>" and a claim time k days before 1718700000. For
    // example, codes(3, 2) gives CODE3 and CODE4, stamped 3 and 4 days back.
    json list = json::array();
    for (int k = first; k < first + n; ++k)
        list.push_back({{"cardname", "礼包" + std::to_string(k)}, {"card", "CODE" + std::to_string(k)},
                        {"logtime", std::to_string(1718700000 - 86400 * k)},
                        {"gameicon", "http://127.0.0.1:1/icon/" + std::to_string(k) + ".png"}});
    return list;
}

}  // namespace

class MyGiftTest : public UserCentreTest {
protected:
    std::shared_ptr<MyGiftVC> open()
    {
        // settle() lets the first page's answer reach the table before the page is returned.
        signIn();
        auto vc = push(std::make_shared<MyGiftVC>());
        settle();
        return vc;
    }
    std::shared_ptr<GiftCell> cell(const std::shared_ptr<MyGiftVC>& vc, long row)
    {
        // dynamic_pointer_cast gives null unless the cell returned is a GiftCell.
        return std::dynamic_pointer_cast<GiftCell>(vc->giftTableview->cellForRowAtIndexPath({0, row}));
    }
    static std::vector<std::string> cards(const std::shared_ptr<MyGiftVC>& vc)
    {
        std::vector<std::string> out;
        for (const auto& g : vc->giftAry)
            out.push_back(g->card.value_or(""));
        return out;
    }
    void pullUp(const std::shared_ptr<MyGiftVC>& vc)
    {
        // A 2000-point scroll carries the table past its end, which asks for the next page.
        // settle() lets that page arrive.
        ui.scroll(vc->giftTableview, 2000);
        settle();
    }
};

TEST_F(MyGiftTest, EachCodeShowsItsGameItsClaimTimeAndTheCode)
{
    service.on("user_card", Reply::ok(codes(1, 2).dump()));
    auto vc = open();
    EXPECT_EQ(vc->navigationItem()->title(), "我的礼包");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_TRUE(sameRect(vc->giftTableview->frame(), kit::Rect(0, 0, screenW(), screenH())));
    auto request = service.lastRequest("user_card");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("page"), "1");
    EXPECT_EQ(request->param("username"), kPhone);
    EXPECT_EQ(request->param("token"), "tok-1");

    auto row = cell(vc, 1);
    ASSERT_NE(row, nullptr);
    // The row is 90 tall. Its lowest 10 points, from y 80, are the grey band sampled in
    // CodesAsDrawn.
    EXPECT_EQ(vc->giftTableview->rectForRowAtIndexPath({0, 1}).height(), 90);
    EXPECT_EQ(row->nameLab->text(), "礼包2");
    EXPECT_EQ(row->timeLab->text(),
              "领取时间：" + ToolClass::getDateFromTimestamp(1718700000 - 86400 * 2, "yyyy-MM-dd HH:mm"));
    EXPECT_EQ(row->desLab->text(), "激活码：CODE2");
    EXPECT_EQ(row->headImg->imageURL(), "http://127.0.0.1:1/icon/2.png");
    ASSERT_NE(row->headImg->image(), nullptr);
    // The row still shows the placeholder head image after settling, while headImg keeps the icon
    // URL.
    EXPECT_EQ(row->headImg->image()->name(), "qv_place_head");
    // The copy button is 60×30 at y 25, with its right edge 5 points inside the screen.
    EXPECT_TRUE(sameRect(row->copyBtn->frame(), kit::Rect(screenW() - 65, 25, 60, 30)));

    // A tap on the row itself shows nothing and leaves no selection.
    EXPECT_EQ(row->selectionStyle, kit::TableViewCellSelectionStyle::None);
    // The tap hits the name label, not the copy button, so nothing may be copied.
    ui.tap(row->nameLab);
    EXPECT_FALSE(vc->giftTableview->indexPathForSelectedRow());
    EXPECT_FALSE(ui.alert());
    EXPECT_FALSE(kit::Pasteboard::general().hasStrings());
}

TEST_F(MyGiftTest, ANullFirstPageShowsThePictureAnEmptyListAnEmptyTable)
{
    // A "null" body hides the table and shows the picture. The "[]" below shows the table with no
    // rows and creates no picture.
    service.on("user_card", Reply::ok("null"));
    auto vc = open();
    EXPECT_TRUE(vc->giftTableview->hidden);
    ASSERT_NE(vc->noneImg, nullptr);
    EXPECT_TRUE(ui.isVisible(*vc->noneImg));
    EXPECT_EQ(vc->noneImg->image()->name(), "qv_none_gift1");
    // The picture sits at y 90 and is 3/5 of the screen width tall: 225 on a 375-wide screen.
    EXPECT_TRUE(sameRect(vc->noneImg->frame(), kit::Rect(0, 90, screenW(), screenW() * 3 / 5)));

    service.on("user_card", Reply::ok("[]"));
    auto empty = push(std::make_shared<MyGiftVC>());
    // This waits for the second user_card request, the one made by this new page.
    settle("user_card", 2);
    EXPECT_TRUE(ui.isVisible(*empty->giftTableview));
    EXPECT_EQ(empty->noneImg, nullptr);
    EXPECT_EQ(empty->giftTableview->numberOfRowsInSection(0), 0);
}

TEST_F(MyGiftTest, PullUpAppendsPagesInOrderAndPastTheEndSaysSoWithoutMovingOn)
{
    // byPage answers pages 1 to 3; page 4 has no entry, so it returns no codes.
    service.on("user_card", byPage({codes(1, 2), codes(3, 2), codes(5, 1)}));
    auto vc = open();
    pullUp(vc);
    pullUp(vc);
    EXPECT_EQ(cards(vc), (std::vector<std::string>{"CODE1", "CODE2", "CODE3", "CODE4", "CODE5"}));
    // After two pull-ups the page number is 3, the last page that arrived.
    EXPECT_EQ(vc->page(), 3);
    // Each extra pull-up asks for page 4 again, shows the toast and leaves the five rows as they
    // are.
    for (int round = 0; round < 2; ++round) {
        pullUp(vc);
        EXPECT_EQ(service.lastRequest("user_card")->param("page"), "4");
        EXPECT_EQ(ui.lastToast(), "没有更多了");
        EXPECT_EQ(vc->giftAry.size(), 5u);
    }
}

TEST_F(MyGiftTest, CopyTakesTheCodeOfTheRowTappedAlsoAfterRowsWereReused)
{
    // Twelve codes make the list taller than the screen, so scrolling reuses cells.
    service.on("user_card", Reply::ok(codes(1, 12).dump()));
    auto vc = open();
    auto firstCell = cell(vc, 0);
    ASSERT_NE(firstCell, nullptr);
    ASSERT_TRUE(ui.tap(firstCell->copyBtn));
    EXPECT_EQ(kit::Pasteboard::general().string(), "CODE1");
    EXPECT_EQ(ui.lastToast(), "激活码已复制到剪切板");

    // Scrolled to the end, the first row's cell shows another code.
    ui.scroll(vc->giftTableview, 600);
    ui.advance(1);
    const auto visible = vc->giftTableview->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    std::shared_ptr<GiftCell> reused;
    long row = -1;
    // This finds the visible row that the first cell object now shows, if any.
    for (const auto& ip : visible)
        if (cell(vc, ip.row) == firstCell)
            reused = firstCell, row = ip.row;
    ASSERT_NE(reused, nullptr) << "the first cell was not reused";
    ASSERT_GT(row, 0);
    ASSERT_TRUE(ui.tap(reused->copyBtn));
    // Codes are numbered from 1, so row r holds CODE<r+1>. A cell reused at row 9 must copy
    // CODE10.
    EXPECT_EQ(kit::Pasteboard::general().string(), "CODE" + std::to_string(row + 1));
}

TEST_F(MyGiftTest, SmallDisplaysUseTwelvePointGreyLines)
{
    const std::pair<kit::Size, double> modes[] = {
        {{640, 960}, 12}, {{640, 1136}, 12}, {{750, 1334}, 13}, {{1242, 2208}, 13}};
    for (const auto& [pixels, size] : modes) {
        // A new cell is built after each setMode, so its type sizes come from that mode. The two
        // smaller modes use 12, the larger ones 13, and the name stays at 14.
        kit::Screen::main().setMode(pixels);
        GiftCell row("GiftCell");
        EXPECT_EQ(row.fontSize, size) << pixels.width << "x" << pixels.height;
        EXPECT_EQ(row.timeLab->font.size, size);
        EXPECT_EQ(row.desLab->font.size, size);
        EXPECT_EQ(row.nameLab->font.size, 14);
    }
}

TEST_F(MyGiftTest, AnswersAfterTheUserLeftChangeNothing)
{
    signIn();
    // Both a success and a "no_login" failure are held, so each answer arrives only after the page
    // has been popped.
    for (const Reply& reply : {Reply::ok(codes(1, 2).dump()), Reply::answer("fail", "登录已过期", "\"no_login\"")}) {
        service.on("user_card", reply.held());
        std::weak_ptr<MyGiftVC> weak;
        {
            auto vc = push(std::make_shared<MyGiftVC>());
            weak = vc;
            nav->pop(false);
            ui.advance(0.5);
        }
        service.release("user_card");
        settle();
        // Neither answer may keep the page alive. The "no_login" answer must also not present
        // sign-in, start a renewal or show a toast.
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(ui.presentedViewController(), nullptr);
        EXPECT_EQ(service.count("login_by_auth"), 0u);
        EXPECT_TRUE(ui.toastsShown().empty());
    }
}

TEST_F(MyGiftTest, CodesAsDrawn)
{
    service.on("user_card", Reply::ok(codes(1, 4).dump()));
    auto vc = open();
    shot("gift-codes");
    // The red copy button beside the text of the second code, and the grey
    // band under the first.
    auto second = cell(vc, 1);
    // Passing nullptr converts to window coordinates for sampling pixels. 4 points in from the
    // button's left edge, at mid height, falls on its red fill.
    const kit::Rect button = second->copyBtn->convertRectTo(second->copyBtn->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel({button.x() + 4, button.midY()}), 0xff5151));
    // This is the first cell's band at y 80, 10 tall, in window coordinates.
    const kit::Rect band = cell(vc, 0)->convertRectTo(kit::Rect(0, 80, screenW(), 10), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel(band.center()), 0xe8e8e8));
}
