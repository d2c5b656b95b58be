// The new-games tab: the two lists under their date headers and how they
// load, answers that hold no list, the segment, pull-down and late answers,
// reserving and cancelling (signed out, each answer, the expired sign-in
// both ways), the shelf's way to a game's page, and the shelf row.
#include <memory>
#include <optional>
#include <string>

#include "catalogue/GameCell.h"
#include "catalogue/MyGameFixture.h"
#include "catalogue/NewGameCell.h"
#include "catalogue/NewGameVC.h"
#include "catalogue/ZXSJGameCell.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TabBar.h"
#include "recharge/GameDetailVC.h"
#include "service/GameModel.h"
#include "service/ToolClass.h"

using namespace mygametests;

namespace {

// A coming game as game_trailer lists it.
json coming(const std::string& gameid, const std::string& name, const std::string& appointment)
{
    // The intro is built from the name, so row checks can expect name + "的简介" without a separate
    // value; appointment stays a string so "0" and other values can be tested as given.
    return {{"gameid", gameid}, {"gamename", name}, {"gameicon", ""}, {"gameintro", name + "的简介"},
            {"appointment", appointment}};
}

// Section 0 has 41 (appointment "0", shown as "预约"), 42 ("2", shown as "已预约") and 43 ("0"). Tests
// reserve through row (0,0) and cancel through row (0,1), so they expect game ids "41" and "42" to
// be sent.
const json kComing =
    dateGroups({{"6月20日", json::array({coming("41", "九州风云", "0"), coming("42", "星穹旅者", "2"),
                                        coming("43", "糖果冒险", "0")})},
                {"7月1日", json::array({coming("44", "铁骑纵横", "0")})}});
// One shelf group of two games. Row 0 (410) is the one whose discount button opens the game page;
// row 1 (宠物小镇) is the name checked on the shelf.
const json kShelf = dateGroups({{"本周上架", json::array({game("410", "天穹物语"), game("411", "宠物小镇", "3")})}});

}  // namespace

class NewGameTest : public MyGamesTest {
protected:
    // Set only by openTab; comingRow, chooseSegment and the tests read it, so they must run after
    // openTab.
    std::shared_ptr<NewGameVC> tab;

    void SetUp() override
    {
        MyGamesTest::SetUp();
        // Both replies are registered in SetUp because the tab asks for the coming games and then
        // the shelf on every open, and any test that does not override them needs a full list.
        service.on("game_trailer", Reply::ok(kComing.dump()));
        service.on("lastest_online", Reply::ok(kShelf.dump()));
    }

    // The shell on the new-games tab, once both lists have loaded.
    std::shared_ptr<NewGameVC> openTab()
    {
        // The sign-in state must be set before this call, because the first load's username and
        // token are taken while the tab opens.
        showShell();
        EXPECT_TRUE(ui.tap("新游"));
        // The half second lets the tab switch finish before its root is looked up.
        ui.advance(0.5);
        // The new-games screen is the root of tab index 1.
        tab = rootOfTab<NewGameVC>(1);
        // Waiting on the shelf request is enough, because it is sent only after the coming games
        // have answered (see the order check in the first test).
        settle("lastest_online");
        return tab;
    }

    // The helper takes (section, row), but IndexPath::forRow takes (row, section). It returns null
    // when the cell is not a NewGameCell, so callers check the result before use.
    std::shared_ptr<NewGameCell> comingRow(long section, long row)
    {
        return std::dynamic_pointer_cast<NewGameCell>(
            tab->gameTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(row, section)));
    }
    void chooseSegment(long index)
    {
        // The segment's rect is converted to window coordinates (nullptr target) so the tap goes
        // through normal hit-testing at that segment's centre.
        ui.tapAt(tab->segment->convertRectTo(tab->segment->rectForSegment(index), nullptr).center());
    }
    // The pull goes 10 points past the header height so the refresh is triggered and not just
    // shown.
    void pullDown(const std::shared_ptr<kit::TableView>& list) { ui.pullDown(list, kit::RefreshHeader::kHeight + 10); }
    // Counts add up over the whole test, across repeated openTab calls, unless service.clear() is
    // called.
    std::size_t asked(const char* api) const { return service.count(api); }
};

TEST_F(NewGameTest, BothListsLoadInTurnUnderTheirDateHeaders)
{
    // The screen size is read once; the frames below are derived from it.
    const double W = screenW(), H = screenH();
    openTab();
    // Signed out: empty user and token; the shelf is asked for once the
    // coming games are in.
    const auto requests = service.requests();
    // Other requests may go out while the shell shows, so only the two list APIs are kept, in the
    // order they were sent.
    std::vector<std::string> apis;
    for (const auto& r : requests)
        if (r.api == "game_trailer" || r.api == "lastest_online")
            apis.push_back(r.api);
    EXPECT_EQ(apis, (std::vector<std::string>{"game_trailer", "lastest_online"}));
    const auto trailer = *service.lastRequest("game_trailer");
    // Each parameter must be present but empty; a missing key fails as well as a filled one.
    EXPECT_TRUE(trailer.has("username") && trailer.param("username").empty());
    EXPECT_TRUE(trailer.has("token") && trailer.param("token").empty());

    EXPECT_TRUE(ui.navigationController()->isNavigationBarHidden());
    // 200 wide and centred, so on a 375-wide screen x = (375 - 200) / 2 = 87.5.
    EXPECT_TRUE(sameRect(tab->segment->frame(), kit::Rect((W - 200) / 2, 27, 200, 30)));
    // The list starts at y 64 and is H - 113 tall, so it ends 49 points above the bottom of the
    // screen.
    EXPECT_TRUE(sameRect(tab->gameTableview->frame(), kit::Rect(0, 64, W, H - 113)));
    // Segment 0 shows the coming list, so the shelf list starts hidden.
    EXPECT_TRUE(tab->zxsjTableview->hidden);

    // One section per date group and one row per game in that group: 3 and 1 from kComing.
    ASSERT_EQ(tab->gameTableview->numberOfSections(), 2);
    EXPECT_EQ(tab->gameTableview->numberOfRowsInSection(0), 3);
    EXPECT_EQ(tab->gameTableview->numberOfRowsInSection(1), 1);
    EXPECT_TRUE(ui.showsText("6月20日"));
    EXPECT_TRUE(ui.showsText("7月1日"));

    // A row shows its game and its reservation state.
    auto free = comingRow(0, 0), reserved = comingRow(0, 1);
    ASSERT_TRUE(free && reserved);
    EXPECT_EQ(free->nameLab->text(), "九州风云");
    EXPECT_EQ(free->desLab->text(), "九州风云的简介");
    EXPECT_EQ(free->appointBtn->currentTitle(), "预约");
    // Title and background colours swap between the free row and the reserved row.
    EXPECT_TRUE(sameColor(free->appointBtn->currentTitleColor(), 0xff5151));
    EXPECT_TRUE(sameColor(free->appointBtn->backgroundColor, 0xffffff));
    EXPECT_EQ(reserved->appointBtn->currentTitle(), "已预约");
    EXPECT_TRUE(sameColor(reserved->appointBtn->currentTitleColor(), 0xffffff));
    EXPECT_TRUE(sameColor(reserved->appointBtn->backgroundColor, 0xff5151));
    // Any value but "0" is a reservation (星穹旅者 comes with "2"), no
    // value at all too.
    const std::optional<std::string> values[] = {"0", "1", "2", "yes", "", std::nullopt};
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(absent)"));
        auto model = std::make_shared<GameModel>();
        model->appointment = value;
        // setCellData is driven directly on an existing cell, so no request is involved in this
        // loop.
        reserved->setCellData(model);
        EXPECT_EQ(reserved->appointBtn->currentTitle(), value == "0" ? "预约" : "已预约");
    }
    // Puts the row's own model back, so the cell is not left showing the last model from the loop,
    // which had no appointment value.
    reserved->setCellData(tab->gameAry[0][1]);
    // The lookup is limited to the free row, so the count is per row and not for the whole screen.
    EXPECT_EQ(ui.allByText("推荐指数", free).size(), 1u);
    // The name's frame is as wide as the name is measured.
    EXPECT_NEAR(free->nameLab->frame().width(),
                ToolClass::getSpaceLabelHeight("九州风云", kit::Font::system(14), W, 0).width, 0.01);

    // The shelf holds the ordinary game rows.
    ASSERT_EQ(tab->zxsjTableview->numberOfSections(), 1);
    // Row 1 of the shelf's only section is the second kShelf game.
    auto shelfRow = tab->zxsjTableview->cellForRowAtIndexPath(kit::IndexPath::forRow(1, 0));
    ASSERT_NE(std::dynamic_pointer_cast<GameCell>(shelfRow), nullptr);
    // The row is a GameCell (the cast above succeeded) dequeued under the "ZXSJGameCell"
    // identifier.
    EXPECT_EQ(shelfRow->reuseIdentifier(), "ZXSJGameCell");
    EXPECT_EQ(std::dynamic_pointer_cast<GameCell>(shelfRow)->nameLab->text(), "宠物小镇");
}

TEST_F(NewGameTest, AnAnswerWithoutGroupsEmptiesItsListAndTheShelfStillFollows)
{
    // sections is the count expected after the pull-down; toast is the last toast shown, and ""
    // means none was shown.
    struct Case {
        const char* what;
        Reply reply;
        long sections;
        const char* toast;
    };
    // Each reply holds no usable list. The last one keeps only the group that has a list and only
    // its object entries, so one section is left.
    const Case cases[] = {
        {"data null", Reply::ok("null"), 0, "未找到相关游戏"},
        {"expired sign-in", noLogin(), 0, ""},
        {"an object", Reply::ok(R"({"dc":"x"})"), 0, ""},
        {"a group without a list, a game that is no object",
         Reply::ok(R"([{"dc":"甲"},{"dc":"乙","list":[7,{"gameid":"45","gamename":"乙游","appointment":"0"}]}])"), 1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first reply serves openTab and the second serves the pull-down, so each case starts
        // from a full list and then replaces it.
        service.on("game_trailer", {Reply::ok(kComing.dump()), c.reply});
        openTab();
        // Confirms the full first load, so any change below comes from the second answer.
        ASSERT_EQ(tab->gameTableview->numberOfSections(), 2);
        // Clears earlier toasts so only a toast from this pull-down is compared.
        ToolClass::resetShown();
        const std::size_t shelf = asked("lastest_online");
        pullDown(tab->gameTableview);
        // Waits for one more shelf request than before. This shows the shelf is still asked for
        // after a coming-list answer with no groups, expired sign-in included.
        settle("lastest_online", shelf + 1);
        EXPECT_EQ(tab->gameTableview->numberOfSections(), c.sections);
        const auto shown = ui.toastsShown();
        EXPECT_EQ(shown.empty() ? "" : shown.back(), c.toast);
        // Rows and date headers come from these two arrays, which must stay the same length.
        EXPECT_EQ(tab->gameAry.size(), tab->gameDateAry.size());
        EXPECT_EQ(ui.presentedViewController(), nullptr) << "list answers never ask for a sign-in";
        // Lets the toast go before the next case opens the tab again.
        ui.advance(2.5);
    }
    // Only after the last case: the group named 乙 has a list and shows, while 甲, which has no
    // list, is dropped.
    EXPECT_TRUE(ui.showsText("乙"));
    EXPECT_FALSE(ui.showsText("甲"));
}

TEST_F(NewGameTest, AComingGameWithoutAnAppointmentValueIsReserved)
{
    // The answer lacks the member for one game and has null for another:
    // neither is "0", so both show "已预约" and their button cancels.
    json list = json::array({coming("61", "无值游戏", "0"), coming("62", "空值游戏", "0"), coming("63", "未约游戏", "0")});
    // One game loses the member and the next gets JSON null; the third keeps "0" as a control.
    list[0].erase("appointment");
    list[1]["appointment"] = nullptr;
    service.on("game_trailer", Reply::ok(dateGroups({{"8月8日", list}}).dump()));
    // Signed in, a tap sends a request instead of asking for sign-in.
    signIn();
    openTab();
    ASSERT_EQ(tab->gameTableview->numberOfRowsInSection(0), 3);
    EXPECT_EQ(comingRow(0, 0)->appointBtn->currentTitle(), "已预约");
    EXPECT_EQ(comingRow(0, 1)->appointBtn->currentTitle(), "已预约");
    EXPECT_EQ(comingRow(0, 2)->appointBtn->currentTitle(), "预约");

    // A "fail" answer means no reload follows, so only the request that went out is checked.
    service.on("user_trailer_cancel", Reply::answer("fail", ""));
    ASSERT_TRUE(ui.tap(comingRow(0, 0)->appointBtn));
    // Ends on either API, so a button that sent the wrong request fails on the checks below
    // instead of timing out.
    ui.pumpUntil([&] { return asked("user_trailer_cancel") + asked("user_trailer_add") == 1; }, 5, "the request");
    settle();
    EXPECT_EQ(asked("user_trailer_add"), 0u);
    ASSERT_EQ(asked("user_trailer_cancel"), 1u);
    // Row 0 is game 61, whose appointment member was erased.
    EXPECT_EQ(service.lastRequest("user_trailer_cancel")->param("gameid"), "61");
}

TEST_F(NewGameTest, AReservationOrCancellationNotYetAnsweredLeavesTheRowAsItWas)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "reserve");
        // Signed in again on each pass, before the tab opens.
        signIn();
        const char* api = cancel ? "user_trailer_cancel" : "user_trailer_add";
        // Resets the list reply, since the previous pass left it held.
        service.on("game_trailer", Reply::ok(kComing.dump()));
        // The held reply keeps the request open until service.release is called.
        service.on(api, Reply::ok().held());
        openTab();
        // Row 0 (41, "0") is reserved and row 1 (42, "2") is cancelled.
        const long row = cancel ? 1 : 0;
        const std::string before = cancel ? "已预约" : "预约", after = cancel ? "预约" : "已预约";
        ASSERT_EQ(comingRow(0, row)->appointBtn->currentTitle(), before);

        ASSERT_TRUE(ui.tap(comingRow(0, row)->appointBtn));
        // Waits until the request is actually held, then lets a second pass with no answer.
        ui.pumpUntil([&] { return service.heldCount(api) == 1; }, 5, "the request");
        ui.advance(1);
        EXPECT_EQ(comingRow(0, row)->appointBtn->currentTitle(), before) << "no answer yet";

        // The "ok" shows the new state at once, before the reload answers.
        service.on("game_trailer", Reply::ok(kComing.dump()).held());
        service.release(api);
        // The reload being held shows it was sent after the "ok" was handled.
        ui.pumpUntil([&] { return service.heldCount("game_trailer") == 1; }, 5, "the reload after the ok");
        EXPECT_EQ(comingRow(0, row)->appointBtn->currentTitle(), after);
        service.release("game_trailer");
        settle();
        ui.advance(2.5);  // the toast has gone
    }
}

TEST_F(NewGameTest, SegmentAndPullDownLoadTheirListsAndALateAnswerIsDropped)
{
    openTab();
    // Baselines; the checks below count only new requests from here.
    const std::size_t trailers = asked("game_trailer"), shelves = asked("lastest_online");

    // Segment 1 shows the shelf and asks only for the shelf list.
    chooseSegment(1);
    settle();
    EXPECT_TRUE(tab->gameTableview->hidden);
    EXPECT_FALSE(tab->zxsjTableview->hidden);
    EXPECT_EQ(asked("game_trailer"), trailers);
    EXPECT_EQ(asked("lastest_online"), shelves + 1);

    pullDown(tab->zxsjTableview);
    // The refresh header stops before the answer comes in.
    EXPECT_FALSE(kit::RefreshHeader::of(*tab->zxsjTableview)->isRefreshing()) << "ends before the answer";
    settle();
    EXPECT_EQ(asked("game_trailer"), trailers);
    EXPECT_EQ(asked("lastest_online"), shelves + 2);

    // Going back to segment 0 asks for both lists again, coming games then shelf, so the shelf
    // count rises a third time.
    chooseSegment(0);
    settle();
    EXPECT_FALSE(tab->gameTableview->hidden);
    EXPECT_EQ(asked("game_trailer"), trailers + 1);
    EXPECT_EQ(asked("lastest_online"), shelves + 3);

    // Two pull-downs whose answers cross: the later request's list stays.
    const json older = dateGroups({{"旧", json::array({coming("51", "旧游", "0")})}});
    const json newer = dateGroups({{"新", json::array({coming("52", "新游戏", "0")})}});
    // The first pull-down's answer is delayed 0.4 s while the second's is immediate, so the
    // answers arrive in the reverse order of the requests.
    service.on("game_trailer", {Reply::ok(older.dump()).withDelay(0.4), Reply::ok(newer.dump())});
    pullDown(tab->gameTableview);
    // Waits for the first request before pulling again, so the order of the two requests is fixed.
    ui.pumpUntil([&] { return asked("game_trailer") == trailers + 2; }, 5, "the first request");
    pullDown(tab->gameTableview);
    // No requests in flight means the delayed older answer has also arrived before the list is
    // checked.
    ui.pumpUntil([&] { return asked("game_trailer") == trailers + 3 && kit::HttpClient::shared().inFlight() == 0; },
                 5, "both answers");
    // One more pump lets the handling of the last answer run.
    ui.pump();
    ASSERT_EQ(tab->gameDateAry.size(), 1u);
    EXPECT_EQ(tab->gameDateAry[0], "新");

    // A tap on a row itself does nothing.
    const std::size_t before = service.count();
    ASSERT_TRUE(ui.tap(comingRow(0, 0)->desLab));
    ui.advance(0.5);
    EXPECT_EQ(ui.topScreen(), tab);
    EXPECT_EQ(service.count(), before);
}

TEST_F(NewGameTest, TheShelfsDiscountButtonOpensTheGamesPage)
{
    openTab();
    chooseSegment(1);
    settle();
    // Row (0,0) of the shelf is game 410 from kShelf.
    auto row = std::dynamic_pointer_cast<GameCell>(tab->zxsjTableview->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(ui.tap(row->zkBtn));
    ui.advance(0.5);
    auto detail = std::dynamic_pointer_cast<GameDetailVC>(ui.topScreen());
    ASSERT_NE(detail, nullptr);
    // The page is opened for the row's game id.
    EXPECT_EQ(detail->cid(), "410");
    // Pushing the page hides the shell's tab bar as well.
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed);
    EXPECT_TRUE(shell->tabBar()->hidden);
}

TEST_F(NewGameTest, SignedOutEitherButtonAsksForSignInAndSendsNothing)
{
    openTab();
    // Both the free and the reserved button prompt for sign-in when signed out.
    for (long row : {0, 1}) {  // "预约", then "已预约"
        SCOPED_TRACE(row);
        ASSERT_TRUE(ui.tap(comingRow(0, row)->appointBtn));
        ui.advance(0.5);
        auto login = presentedLogin();
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(login->flag().empty());
        // Dismisses the sign-in so the next pass starts with nothing presented.
        ui.tap("取消");
        ui.advance(0.5);
        ASSERT_EQ(ui.presentedViewController(), nullptr);
    }
    // Flushes pending work before checking that no request or toast followed.
    ui.pump();
    EXPECT_EQ(asked("user_trailer_add") + asked("user_trailer_cancel"), 0u);
    EXPECT_TRUE(ui.toastsShown().empty());
    // Nothing was stored in TempData's controller data for after a sign-in.
    EXPECT_TRUE(TempData::getcontrollerdata().is_null());
}

TEST_F(NewGameTest, AReservationsOkReachesTheRowOfTheLatestLoad)
{
    signIn();
    openTab();
    // A pull-down under way when "预约" is tapped: its list, made before the
    // reservation, comes first; the "ok" after it; the reload that follows
    // the "ok" is slow.
    service.on("game_trailer", Reply::ok(kComing.dump()).held());
    service.on("user_trailer_add", Reply::ok().held());
    pullDown(tab->gameTableview);
    ui.pumpUntil([&] { return service.heldCount("game_trailer") == 1; }, 5, "the pull-down");
    // The tap comes while the pull-down's request is still held, so that list was asked for before
    // the reservation.
    ASSERT_TRUE(ui.tap(comingRow(0, 0)->appointBtn));
    ui.pumpUntil([&] { return service.heldCount("user_trailer_add") == 1; }, 5, "the reservation");
    // Baseline; exactly one list request should follow the "ok".
    const std::size_t trailers = asked("game_trailer");
    service.release("game_trailer");
    // The shelf request that follows the released list is waited for while the reservation stays
    // held.
    settleWhileHeld("lastest_online", asked("lastest_online") + 1);
    EXPECT_EQ(comingRow(0, 0)->appointBtn->currentTitle(), "预约") << "the list as it was asked for";

    service.on("game_trailer", Reply::ok(kComing.dump()).held());
    // Releasing the "ok" must set the row at once and start one reload, which is held again.
    service.release("user_trailer_add");
    ui.pumpUntil([&] { return service.heldCount("game_trailer") == 1; }, 5, "the reload after the ok");
    EXPECT_EQ(asked("game_trailer"), trailers + 1);
    EXPECT_EQ(comingRow(0, 0)->appointBtn->currentTitle(), "已预约") << "at once, before the reload";
    // Row 1 (42) was reserved already; row 2 (43) must stay free.
    EXPECT_EQ(comingRow(0, 1)->appointBtn->currentTitle(), "已预约");
    EXPECT_EQ(comingRow(0, 2)->appointBtn->currentTitle(), "预约") << "only the game reserved";
    service.release("game_trailer");
    settle();
}

TEST_F(NewGameTest, ReserveAndCancelFollowTheirAnswers)
{
    struct Case {
        const char* what;
        Reply reply;
        // reloads means both lists are asked for again; signInAsked means a sign-in is presented;
        // reLogin chooses whether the renewed sign-in works.
        bool reloads;
        bool signInAsked;
        bool reLogin;
        std::string toast;  // for a reservation; a cancellation's "ok" says "取消预约成功"
    };
    // The two expired cases differ only in whether renewal works; when it fails, the message is
    // shown and sign-in is asked for.
    const Case cases[] = {
        {"ok", Reply::ok(), true, false, false, "预约成功！游戏上线后，会发送消息给您噢。"},
        {"refused", Reply::answer("fail", "活动已结束"), false, false, false, ""},
        {"expired, renewed", noLogin(), false, false, true, ""},
        {"expired, not renewed", noLogin("请重新登录"), false, true, false, "请重新登录"},
    };
    for (const bool cancel : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(cancel ? "cancel: " : "reserve: ") + c.what);
            signIn();
            const char* api = cancel ? "user_trailer_cancel" : "user_trailer_add";
            service.on(api, c.reply);
            // Renewal is set to work or fail before the tab opens, so it is in place when the
            // button is tapped.
            if (c.reLogin)
                reLoginWorks();
            else
                reLoginFails();
            openTab();
            // Clears requests from opening the tab, so the counts below cover only the tap and
            // what follows it.
            service.clear();
            ToolClass::resetShown();

            ASSERT_TRUE(ui.tap(comingRow(0, cancel ? 1 : 0)->appointBtn));
            // Waits for the button's request, then gives 0.5 s for follow-ups such as renewal or a
            // reload, and settles those.
            settle(api);
            ui.advance(0.5);
            settle();
            const auto sent = service.lastRequest(api);
            ASSERT_TRUE(sent);
            // Row 0 is 41 (reserved here); row 1 is 42 (cancelled here).
            EXPECT_EQ(sent->param("gameid"), cancel ? "42" : "41");
            // The signed-in user's phone and token from signIn are sent.
            EXPECT_EQ(sent->param("username"), kPhone);
            EXPECT_EQ(sent->param("token"), "tok-1");
            EXPECT_EQ(service.count(cancel ? "user_trailer_add" : "user_trailer_cancel"), 0u);

            // Only an "ok" reloads, and it reloads both lists, coming games and shelf, once each.
            EXPECT_EQ(service.count("game_trailer"), c.reloads ? 1u : 0u);
            EXPECT_EQ(service.count("lastest_online"), c.reloads ? 1u : 0u);
            if (!c.reloads) {
                EXPECT_EQ(comingRow(0, cancel ? 1 : 0)->appointBtn->currentTitle(), cancel ? "已预约" : "预约")
                    << "the row as it was";
            }
            // Both expired cases make exactly one renewal request, whether or not it works; rfind
            // at 0 tests that the case name starts with "expired".
            EXPECT_EQ(service.count("login_by_auth"), std::string(c.what).rfind("expired", 0) == 0 ? 1u : 0u);
            std::string toast = c.toast;
            // A cancellation's "ok" has its own toast text.
            if (cancel && c.reloads)
                toast = "取消预约成功";
            const auto shown = ui.toastsShown();
            EXPECT_EQ(shown.empty() ? "" : shown.back(), toast);
            // At most one toast per case, so an "ok" does not toast twice.
            EXPECT_LE(shown.size(), 1u);
            if (c.reloads) {
                // The reservation's toast stands in the middle, the cancellation's low.
                auto box = ui.byClassName("ToastView");
                ASSERT_NE(box, nullptr);
                // The toast's vertical middle in window coordinates.
                const double mid = box->convertRectTo(box->bounds(), nullptr).midY();
                if (cancel) {
                    // Cancellation's toast sits below 70% of the screen height.
                    EXPECT_GT(mid, screenH() * 0.7);
                } else {
                    // Reservation's toast is within 10 points of the screen's vertical centre.
                    EXPECT_NEAR(mid, screenH() / 2, 10);
                }
            }
            auto login = presentedLogin();
            // A sign-in is presented only when renewal fails.
            EXPECT_EQ(login != nullptr, c.signInAsked);
            if (login) {
                EXPECT_TRUE(login->flag().empty());
                // Dismissed so the next case starts with nothing presented.
                ui.tap("取消");
            }
            ui.advance(2.5);  // the toast and the sign-in have gone
        }
    }
}

// ---- the shelf row -------------------------------------------------------------------------

class ShelfRowTest : public ScreenTest {};

TEST_F(ShelfRowTest, KindLineAndBadgeFollowTheGame)
{
    // The cell is made without a table, so setCellData and layout are tested alone.
    auto row = ZXSJGameCell::initWithReuseIdentifier("ZXSJGameCell");
    // A frame is set so the name and badge get real positions.
    row->setFrame(kit::Rect(0, 0, screenW(), 80));
    auto h5 = GameModel::modelWithDict(game("1", "宠物小镇", "3"));
    row->setCellData(h5);
    // "角色扮演 | " is 7 characters long, so index 7 is the first character of "手机页游".
    EXPECT_EQ(row->typeLab->text(), "角色扮演 | 手机页游");
    EXPECT_TRUE(sameColor(colourAt(*row->typeLab, 0), 0x999999));
    EXPECT_TRUE(sameColor(colourAt(*row->typeLab, 7), 0x77a7ff)) << "手机页游 in blue";
    // "游戏提供：" is 5 characters, so index 5 is the first character after the colon.
    EXPECT_EQ(row->desLab->text(), "游戏提供：星河平台");
    EXPECT_TRUE(sameColor(colourAt(*row->desLab, 5), 0xff5151));
    EXPECT_EQ(row->discountLab->text(), "3.5折");
    // The badge starts exactly where the measured name ends.
    EXPECT_NEAR(row->discountLab->frame().minX(), row->nameLab->frame().maxX(), 0.01);
    // The short name's badge position, compared with the longer name below.
    const double shortEnd = row->discountLab->frame().minX();

    auto mobile = GameModel::modelWithDict(game("2", "宠物小镇的远征之旅", "2"));
    row->setCellData(mobile);
    // With this game the size shows instead, and it is drawn in the same colour as the rest of the
    // line.
    EXPECT_EQ(row->typeLab->text(), "角色扮演 | 512M");
    EXPECT_TRUE(sameColor(colourAt(*row->typeLab, 7), 0x999999));
    EXPECT_GT(row->discountLab->frame().minX(), shortEnd) << "a longer name moves the badge right";
    // The badge is 35 by 16 at y 12, placed at the name's right edge.
    EXPECT_TRUE(sameRect(row->discountLab->frame(), kit::Rect(row->nameLab->frame().maxX(), 12, 35, 16)));
}
