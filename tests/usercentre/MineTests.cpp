// The personal centre: the signed-out and signed-in areas, the balance
// refresh and what it must leave alone, the explanation popups, where each
// shortcut and row leads, cache cleaning, the update check, log-out and the
// avatar file.
#include <filesystem>
#include <fstream>

#include "MineFixture.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImagePickerController.h"
#include "service/ToolClass.h"

using namespace minetests;

namespace {

const std::vector<std::string> kRows = {"我的礼包", "iOS9应用“未信任的...”解决方法", "客服中心",
                                        "清理缓存", "检查更新", "退出登录"};

std::string userInfo(const std::string& gold, const std::string& points)
{
    return nlohmann::json{{"gold", gold}, {"intergral", points}, {"tgid", "7880002"}, {"uid", 10001}, {"total_pay", "3"}}
        .dump();
}

void writeFile(const std::filesystem::path& path, std::size_t bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

}  // namespace

class MineTest : public UserCentreTest {};

TEST_F(MineTest, SignedOutShowsTheSignInButtonOverTheSameRows)
{
    auto mine = openMine();
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(ui.navigationController(mine)->isNavigationBarHidden());
    ASSERT_NE(mine->unLoginView, nullptr);
    EXPECT_EQ(mine->loginView, nullptr);
    EXPECT_TRUE(ui.isVisible(*mine->unLoginView));
    EXPECT_TRUE(sameRect(mine->mainScroll->frame(), kit::Rect(0, -20, screenW(), screenH() + 20)));
    EXPECT_EQ(mine->mainScroll->contentSize().height, 630);
    for (const std::string& title : kRows)
        EXPECT_NE(ui.byText(title, mine->view()), nullptr) << title;
    for (const char* title : {"个人中心", "我的游戏", "订单明细", "邀请好友", "登录"})
        EXPECT_NE(ui.byText(title, mine->view()), nullptr) << title;
    EXPECT_EQ(service.count("get_user_info"), 0u);

    shot("mine-signed-out");
    // The yellow sign-in button in its pill, and the page's grey showing as a
    // rule between the first two rows (250 and 301 in the page, which starts
    // 20 points above the window).
    EXPECT_TRUE(sameColor(ui.pixel({screenW() - 80, 110}), 0xf6c846));
    EXPECT_TRUE(sameColor(ui.pixel({screenW() / 2, 280.5}), 0xeeeeee));
    EXPECT_TRUE(sameColor(ui.pixel({screenW() / 2, 270}), 0xffffff));
}

TEST_F(MineTest, SignedOutTheAccountScreensAskForSignInWhileTheOthersOpen)
{
    struct Case {
        const char* control;
        const char* opens;  // the pushed screen, or "" for the sign-in screen
    } cases[] = {{"订单明细", ""},
                 {"邀请好友", ""},
                 {"我的礼包", ""},
                 {"iOS9应用“未信任的...”解决方法", "WayVC"},
                 {"客服中心", "ServiceVC"}};
    auto mine = openMine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(ui.tap(ui.byText(c.control, mine->view())));
        ui.advance(0.5);
        if (*c.opens) {
            EXPECT_EQ(ui.presentedViewController(), nullptr);
            EXPECT_EQ(ui.navigationClassNames(mine), (std::vector<std::string>{"MineVC", c.opens}));
            EXPECT_TRUE(ui.topScreen()->hidesBottomBarWhenPushed);
            settle();
            ui.navigationController(mine)->pop(false);
        } else {
            auto login = presentedLogin();
            ASSERT_NE(login, nullptr);
            EXPECT_EQ(login->flag(), "");
            EXPECT_EQ(login->delegate(), nullptr);
            EXPECT_EQ(ui.navigationClassNames(mine), (std::vector<std::string>{"MineVC"}));
            ASSERT_TRUE(ui.tap("取消"));
        }
        ui.advance(0.5);
        EXPECT_EQ(ui.topScreen(), mine);
    }
}

TEST_F(MineTest, SignedInShortcutsAndRowsOpenTheirScreensWithTheTabBarHidden)
{
    signIn();
    struct Case {
        const char* control;
        const char* opens;
    } cases[] = {{"订单明细", "OrderVC"},     {"邀请好友", "InviteFriendVC"}, {"我的礼包", "MyGiftVC"},
                 {"iOS9应用“未信任的...”解决方法", "WayVC"}, {"客服中心", "ServiceVC"}};
    auto mine = openMine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(ui.tap(ui.byText(c.control, mine->view())));
        ui.advance(0.5);
        settle();
        EXPECT_EQ(ui.navigationClassNames(mine), (std::vector<std::string>{"MineVC", c.opens}));
        EXPECT_TRUE(ui.topScreen()->hidesBottomBarWhenPushed);
        EXPECT_EQ(ui.presentedViewController(), nullptr);
        ui.navigationController(mine)->pop(false);
        ui.advance(0.5);
        settle();
    }
    ASSERT_TRUE(ui.tap(ui.byText("我的游戏", mine->view())));
    EXPECT_EQ(ui.selectedTab(), 2u);
}

TEST_F(MineTest, SignedInShowsTheStoredFiguresThenStoresAndShowsTheRefreshedOnes)
{
    signIn("120", "860");
    service.on("get_user_info", Reply::ok(userInfo("95.5", "1024")).held());
    auto mine = openMine(false);
    ASSERT_NE(mine->loginView, nullptr);
    EXPECT_TRUE(ui.isVisible(*mine->loginView));
    EXPECT_EQ(mine->unLoginView, nullptr);
    EXPECT_EQ(mine->accLab->text(), "138****5678");
    EXPECT_EQ(mine->jbNumLab->text(), "120");
    EXPECT_EQ(mine->jfNumLab->text(), "860");

    service.release("get_user_info");
    settle("get_user_info");
    auto request = service.lastRequest("get_user_info");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("username"), kPhone);
    EXPECT_EQ(request->param("token"), "tok-1");
    EXPECT_EQ(mine->jbNumLab->text(), "95.5");
    EXPECT_EQ(mine->jfNumLab->text(), "1024");

    // The current user and its row take the figures; phone number,
    // credential and token stay the signed-in user's.
    auto now = TempData::getuserdata();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->gold, "95.5");
    EXPECT_EQ(now->intergral, "1024");
    EXPECT_EQ(now->tgid, 7880002);
    EXPECT_EQ(now->token, "tok-1");
    EXPECT_EQ(now->auth, "auth-1");
    const auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("username"), kPhone);
    EXPECT_EQ(rows[0].stringForColumn("gold"), "95.5");
    EXPECT_EQ(rows[0].stringForColumn("intergral"), "1024");
    EXPECT_EQ(rows[0].intForColumn("autologin"), 1);
    EXPECT_EQ(rows[0].stringForColumn("auth"), "auth-1");

    // Each later appearance refreshes again.
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(4);
    settle("get_user_info", 2);
    EXPECT_EQ(service.count("get_user_info"), 2u);
}

TEST_F(MineTest, FiguresEndAtTheHelpIconAndBothCaptionsStandLeftOfTheWiderOne)
{
    // In the first build a figure too long for its label is drawn smaller.
    signIn("1234567890123456", "5");
    auto built = std::make_shared<MineVC>();
    built->loadViewIfNeeded();
    EXPECT_LT(built->jbNumLab->fontScale(), 1.0);
    EXPECT_EQ(built->jfNumLab->fontScale(), 1.0);

    service.on("get_user_info", {Reply::ok(userInfo("88888.88", "5")), Reply::ok(userInfo("5", "99999999"))});
    auto mine = openMine();

    auto expectReference = [&](const std::shared_ptr<kit::Label>& wider) {
        EXPECT_NEAR(mine->jbNumLab->frame().maxX(), 135, 0.01);
        EXPECT_NEAR(mine->jfNumLab->frame().maxX(), 135, 0.01);
        const double x = wider->frame().x() - 40;
        EXPECT_TRUE(sameRect(mine->jbLab->frame(), kit::Rect(x, 0, 40, 30)));
        EXPECT_TRUE(sameRect(mine->jfLab->frame(), kit::Rect(x, 0, 40, 30)));
    };
    EXPECT_GT(mine->jbNumLab->frame().width(), mine->jfNumLab->frame().width());
    expectReference(mine->jbNumLab);

    shell->setSelectedIndex(0);
    shell->setSelectedIndex(4);
    settle("get_user_info", 2);
    EXPECT_EQ(mine->jfNumLab->text(), "99999999");
    expectReference(mine->jfNumLab);
}

TEST_F(MineTest, ARefreshAnsweredAfterLogOutOrForAnotherUserChangesNothing)
{
    // Signed out while the answer is on its way.
    signIn("120", "860");
    service.on("get_user_info", Reply::ok(userInfo("999", "999")).held());
    auto mine = openMine(false);
    TempData::setuserdata(nullptr);
    service.release("get_user_info");
    settle("get_user_info");
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    EXPECT_EQ(userRows().at(0).stringForColumn("gold"), "120");
    EXPECT_EQ(mine->jbNumLab->text(), "120");

    // Someone else signed in meanwhile: their row and record stay theirs.
    service.on("get_user_info", Reply::ok(userInfo("999", "999")).held());
    signIn("120", "860");
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(4);
    auto other = std::make_shared<UserModel>();
    other->username = "13900000000";
    other->token = "tok-2";
    other->gold = "7";
    other->autologin = 1;
    screentests::storeAndSignIn(other);
    service.release("get_user_info");
    settle("get_user_info", 2);
    EXPECT_EQ(TempData::getuserdata(), other);
    const auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("username"), "13900000000");
    EXPECT_EQ(rows[0].stringForColumn("gold"), "7");
}

TEST_F(MineTest, ARefusedRefreshChangesNothingAndAsksForNothing)
{
    const std::vector<Reply> replies = {Reply::answer("fail", "服务器繁忙"),
                                        Reply::answer("fail", "登录已过期", "\"no_login\""),
                                        Reply::ok("null"), Reply::ok(R"(["gold"])")};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        auto user = signIn("120", "860");
        service.on("get_user_info", replies[i]);
        service.on("login_by_auth", Reply::answer("fail", "x"));
        auto mine = openMine();
        EXPECT_EQ(TempData::getuserdata(), user);
        EXPECT_EQ(userRows().at(0).stringForColumn("gold"), "120");
        EXPECT_EQ(mine->jbNumLab->text(), "120");
        EXPECT_EQ(ui.presentedViewController(), nullptr);
        EXPECT_EQ(service.count("login_by_auth"), 0u);
        EXPECT_TRUE(ui.toastsShown().empty()) << ui.toastsShown().front();
    }
}

TEST_F(MineTest, LogOutAsksFirstThenSignsOutForTheNextStartAndAsksForSignIn)
{
    signIn();
    service.on("get_user_info", Reply::ok(userInfo("120", "860")));
    kit::UserDefaults::standard().setString("is_special", "1");
    auto mine = openMine();
    ASSERT_TRUE(ui.tap(ui.byText("退出登录", mine->view())));
    auto question = ui.alert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, "提示");
    EXPECT_EQ(question->message, "确认退出吗？");
    EXPECT_EQ(question->actions, (std::vector<std::string>{"取消", "确认"}));
    ASSERT_TRUE(ui.tapAlertAction("取消"));
    ui.advance(0.5);
    EXPECT_NE(TempData::getuserdata(), nullptr);
    EXPECT_EQ(userRows().at(0).intForColumn("autologin"), 1);

    ASSERT_TRUE(ui.tap(ui.byText("退出登录", mine->view())));
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    ui.advance(0.5);
    EXPECT_EQ(TempData::getuserdata(), nullptr);
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("is_special"), "0");
    const auto rows = userRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].intForColumn("autologin"), 0);
    auto login = presentedLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->flag(), "");

    // Cancelling the sign-in shows the signed-out area.
    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.5);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    EXPECT_TRUE(mine->loginView->hidden);
    EXPECT_TRUE(ui.isVisible(*mine->unLoginView));

    // Signed out, the row still asks and still presents the sign-in screen.
    ASSERT_TRUE(ui.tap(ui.byText("退出登录", mine->view())));
    ASSERT_TRUE(ui.tapAlertAction("确认"));
    ui.advance(0.5);
    EXPECT_NE(presentedLogin(), nullptr);
    EXPECT_EQ(userRows().at(0).intForColumn("autologin"), 0);
}

TEST_F(MineTest, EachBalanceLineOpensItsExplanationAndATapBesideItClosesIt)
{
    signIn();
    service.on("get_user_info", Reply::ok(userInfo("120", "860")));
    auto mine = openMine();
    struct Case {
        std::shared_ptr<kit::Button> line;
        double boxHeight;
        const char* text;
    } cases[] = {{mine->jbBtn, 80, "金币：代金券充值失败后退回为金币，或者邀请好友获得，可用于再次充值；"},
                 {mine->jfBtn, 70, "积分：充值游戏成功后系统赠送，可用于购买游戏礼包，或者参加Vexo手游活动；"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ui.tap(c.line));
        ASSERT_NE(mine->desView, nullptr);
        EXPECT_TRUE(sameRect(mine->mask->frame(), kit::Rect(0, 0, screenW(), screenH())));
        // Right under its line (the phone's status bar puts the lines, and
        // so the popups, 20 points lower: at 130 and 160).
        const double top = c.line->convertRectTo(c.line->bounds(), nullptr).maxY();
        EXPECT_TRUE(sameRect(mine->desView->frame(), kit::Rect(screenW() - 220, top, 200, 95)));
        ASSERT_EQ(mine->desView->subviews().size(), 2u);
        EXPECT_TRUE(sameRect(mine->desView->subviews()[1]->frame(), kit::Rect(0, 12, 200, c.boxHeight)));
        EXPECT_NE(ui.byText(c.text), nullptr);
        // The mask takes the tap beside the popup (here over "退出登录"),
        // which only closes it.
        const kit::ViewPtr mask = mine->mask;
        EXPECT_EQ(ui.tapAt({screenW() / 2, 514 - 20 + 25}), mask);
        EXPECT_EQ(ui.presentedViewController(), nullptr);
        EXPECT_EQ(mine->mask, nullptr);
        EXPECT_EQ(mask->superview(), nullptr);
        EXPECT_EQ(ui.byText(c.text), nullptr);
    }

    ASSERT_TRUE(ui.tap(mine->jbBtn));
    shot("mine-signed-in");
    // The popup's white box over the header picture, under the gold line
    // (whose bottom is at 110 in the window), and the white rim of the
    // avatar (which starts at 70).
    EXPECT_TRUE(sameColor(ui.pixel({screenW() - 120, 110 + 12 + 5}), 0xffffff));
    EXPECT_TRUE(sameColor(ui.pixel({50, 70.5}), 0xffffff));
}

TEST_F(MineTest, CacheCleaningEmptiesTheImageCacheAndToastsWhatIsLeft)
{
    // The toast's unit: megabytes from 1 MB on, else kilobytes.
    const std::pair<float, const char*> sizes[] = {
        {1.0f, "清理缓存(1.00M)"}, {2.5f, "清理缓存(2.50M)"}, {0.5f, "清理缓存(512.00K)"}, {0.0f, "清理缓存(0.00K)"}};
    for (const auto& [megabytes, text] : sizes)
        EXPECT_EQ(MineVC::cleanMessage(megabytes), text) << megabytes;

    // The size counts the regular files of the cache folder, sub-folders too.
    const std::filesystem::path folder = kit::ImageLoader::shared().cacheFolder();
    writeFile(folder / "a", 512 * 1024);
    EXPECT_EQ(MineVC::checkTmpSize(), 0.5f);
    writeFile(folder / "sub" / "b", 512 * 1024);
    EXPECT_EQ(MineVC::checkTmpSize(), 1.0f);

    auto mine = openMine();
    ASSERT_TRUE(ui.tap(ui.byText("清理缓存", mine->view())));
    EXPECT_EQ(ui.lastToast(), "清理缓存(0.00K)");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_NE(ui.byText("清理缓存", mine->view()), nullptr);
}

TEST_F(MineTest, UpdateCheckSaysUpToDateWithoutAsking)
{
    auto mine = openMine();
    const std::size_t asked = service.count();
    ASSERT_TRUE(ui.tap(ui.byText("检查更新", mine->view())));
    EXPECT_EQ(ui.lastToast(), "已是最新版本！");
    ui.pump();
    EXPECT_EQ(service.count(), asked);
}

TEST_F(MineTest, ThePickedPictureBecomesTheAvatarFileInsideTheCachesFolder)
{
    EXPECT_EQ(std::filesystem::path(MineVC::avatarPath()).parent_path(), std::filesystem::path(kit::Paths::caches()));
    signIn();
    service.on("get_user_info", Reply::ok(userInfo("120", "860")));
    auto mine = openMine();
    ASSERT_NE(mine->headImg->image(), nullptr);
    EXPECT_EQ(mine->headImg->image()->name(), "qv_head_color");

    mine->chooseImage();
    auto sheet = ui.alert();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->actionSheet);
    EXPECT_EQ(sheet->actions, (std::vector<std::string>{"拍照", "相册", "取消"}));
    ASSERT_TRUE(ui.tapAlertAction("相册"));
    ui.advance(0.5);
    auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(ui.presentedViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->sourceType, kit::ImagePickerController::SourceType::SavedPhotosAlbum);
    EXPECT_TRUE(picker->allowsEditing);

    // The picture as taken is kept, not the cropped one, as PNG.
    auto taken = kit::Image::filled(kit::Color::fromHex(0x336699), {8, 8});
    picker->finishPicking({taken, kit::Image::filled(kit::Color::fromHex(0xff0000), {4, 4})});
    ui.advance(0.5);
    EXPECT_EQ(ui.presentedViewController(), nullptr);
    ASSERT_NE(mine->headImg->image(), nullptr);
    EXPECT_EQ(mine->headImg->image()->path(), MineVC::avatarPath());
    auto stored = kit::Image::fromFile(MineVC::avatarPath(), 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->encoded().compare(0, 4, "\x89PNG"), 0);
    EXPECT_EQ(stored->pixelWidth(), 8);
    ASSERT_NE(stored->bitmap(), nullptr);
    EXPECT_EQ(stored->bitmap()->argb[0], 0xff336699u);

    // Every later refresh of the area reads the file.
    shell->setSelectedIndex(0);
    shell->setSelectedIndex(4);
    settle("get_user_info", 2);
    EXPECT_EQ(mine->headImg->image()->path(), MineVC::avatarPath());
}
