// The invitation page: totals, "立即邀请" and the share panel (shares, the
// copied link, QQ's result codes), the QR card read back by a scanner, and
// saving the card to the photo album.
#include <zbar.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/clients/QQClient.h"
#include "kit/clients/WeChatClient.h"
#include "kit/foundation/Paths.h"
#include "kit/net/Loopback.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/PhotoAlbum.h"
#include "kit/ui/ScrollView.h"
#include "usercentre/AwardVC.h"
#include "usercentre/InviteFriendVC.h"
#include "usercentre/ServiceFixture.h"
#include "usercentre/YQView.h"

using namespace usercentretests;

namespace {

const char* const kLink = "http://m.vexo.test/invite?code=13800000000";

// The texts of the share panel as invite_data's `invite_info` carries them.
nlohmann::json shareTexts(const std::string& icon = "")
{
    return {{"copy_title", "标题。"},  {"copy_description", "描述："},   {"icon", icon},
            {"url", kLink},            {"wx_title", "微信标题"},       {"wx_description", "微信描述"},
            {"wx_group", "朋友圈标题"}, {"qq_title", "QQ标题"},         {"qq_description", "QQ描述"},
            {"qqzone_title", "空间标题"}, {"qqzone_description", "空间描述"}};
}

std::string inviteData(const nlohmann::json& info = shareTexts())
{
    return nlohmann::json{{"sum", "12.5"}, {"count", "3"}, {"list", nullptr}, {"invite_info", info}}.dump();
}

// What a QR scanner reads from the pixels of `bitmap`.
std::vector<std::string> scan(const kit::Bitmap& bitmap)
{
    std::vector<unsigned char> grey(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint32_t p = bitmap.argb[i];
        // Premultiplied over white.
        const unsigned a = p >> 24, r = ((p >> 16) & 255) + 255 - a, g = ((p >> 8) & 255) + 255 - a,
                       b = (p & 255) + 255 - a;
        grey[i] = static_cast<unsigned char>((r * 30 + g * 59 + b * 11) / 100);
    }
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(bitmap.width), static_cast<unsigned>(bitmap.height));
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar::zbar_scan_image(scanner, image);
    std::vector<std::string> found;
    for (auto* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
        found.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}

std::vector<std::string> scan(const kit::ImagePtr& image)
{
    if (!image || !image->bitmap())
        return {};
    return scan(*image->bitmap());
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class InviteTest : public UsercentreTest {
protected:
    std::shared_ptr<InviteFriendVC> page;

    void SetUp() override
    {
        UsercentreTest::SetUp();
        kit::WeChatClient::shared().registerApp("wx-test");
    }

    std::shared_ptr<InviteFriendVC> openPage()
    {
        page = push(std::make_shared<InviteFriendVC>());
        settle();
        return page;
    }

    // Signed in, the page open, "立即邀请" answered with `data`.
    std::shared_ptr<YQView> openPanel(const std::string& data = inviteData())
    {
        signIn();
        openPage();
        service.on("invite_data", Reply::ok(data));
        EXPECT_TRUE(ui.tap("立即邀请"));
        settle();
        ui.advance(0.3);
        return page->yqView;
    }

    kit::ViewPtr shareButton(long tag) { return page->yqView ? page->yqView->viewWithTag(tag) : nullptr; }
};

}  // namespace

TEST_F(InviteTest, TotalsFollowTheAnswerWhileSignedIn)
{
    signIn();
    const struct {
        Reply reply;
        const char* sum;
        const char* count;
    } cases[] = {{Reply::ok(R"({"sum":12.5,"count":"3"})"), "12.5", "3"},
                 {Reply::ok("null"), "0.00", "0"},
                 {Reply::answer("err", ""), "0.00", "0"},
                 {Reply::answer("fail", "不变"), "x", "y"}};
    for (const auto& c : cases) {
        service.on("invite_data", c.reply);
        auto vc = std::make_shared<InviteFriendVC>();
        vc->loadViewIfNeeded();
        vc->hdnumLabel->setText("x");
        vc->rsnumLabel->setText("y");
        push(vc);
        settle();
        EXPECT_EQ(vc->hdnumLabel->text(), c.sum);
        EXPECT_EQ(vc->rsnumLabel->text(), c.count);
        EXPECT_TRUE(nav->isNavigationBarHidden());
    }
    auto request = service.lastRequest("invite_data");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("page"), "0");
    EXPECT_EQ(request->param("username"), "13800000000");
    EXPECT_EQ(request->param("token"), "tok-1");
}

TEST_F(InviteTest, SignedOutTheButtonsAskForSignInAndNothingIsSent)
{
    openPage();
    EXPECT_EQ(page->hdnumLabel->text(), "0.00");
    EXPECT_EQ(page->rsnumLabel->text(), "0");
    for (const char* button : {"立即邀请", "查看奖励"}) {
        ASSERT_TRUE(ui.tap(button));
        ui.advance(1);
        EXPECT_NE(presentedSignIn(), nullptr) << button;
        dismissPresented();
    }
    settle();
    EXPECT_EQ(service.count(), 0u);
}

TEST_F(InviteTest, InviteOpensThePanelThatOnlyItsDimLayerCloses)
{
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    const double W = screenW(), H = screenH();
    EXPECT_EQ(service.lastRequest("invite_data")->param("page"), "0");
    EXPECT_TRUE(sameRect(panel->frame(), kit::Rect(0, H - 370, W, 370)));
    EXPECT_EQ(panel->shareUrl, kLink);
    EXPECT_EQ(page->mask->frame(), kit::Rect(0, 0, W, H));
    EXPECT_EQ(page->share_url, kLink);
    EXPECT_EQ(page->wx_group, "朋友圈标题");

    // Copying: the three texts joined as they are; the panel stays.
    ASSERT_TRUE(ui.tap(shareButton(YQView::kCopyLink)));
    EXPECT_EQ(kit::Pasteboard::general().string(), std::string("标题。描述：") + kLink);
    EXPECT_EQ(ui.lastToast(), "链接已复制到剪切板");
    ui.advance(1);
    EXPECT_TRUE(ui.isVisible(*panel));

    // "立即邀请" lies under the dim layer; a tap there closes the panel.
    const auto requests = service.count("invite_data");
    ui.tapAt(kit::Point(W / 2, 100));
    ui.advance(0.3);
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(page->mask, nullptr);
    EXPECT_EQ(service.count("invite_data"), requests);
    // A new tap asks again and opens a new panel.
    ASSERT_TRUE(ui.tap("立即邀请"));
    settle();
    ui.advance(0.3);
    EXPECT_EQ(service.count("invite_data"), requests + 1);
    ASSERT_NE(page->yqView, nullptr);
    EXPECT_NE(page->yqView, panel);
}

TEST_F(InviteTest, InviteTakesOneTapAtATimeAndOpensOnlyWithShareTexts)
{
    signIn();
    openPage();
    service.on("invite_data", Reply::ok(inviteData()).held());
    const auto totals = service.count("invite_data");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ui.tap("立即邀请"));
    service.release("invite_data");
    settle();
    ui.advance(0.3);
    EXPECT_EQ(service.count("invite_data"), totals + 1);
    EXPECT_EQ(ui.allByClassName("YQView", page->view()).size(), 1u);
    ui.tapAt(kit::Point(screenW() / 2, 100));
    ui.advance(0.3);

    // "ok" without share texts opens nothing and leaves the button usable.
    for (const std::string& data : {std::string("null"), std::string(R"({"sum":"1","count":"1"})"),
                                    inviteData(nlohmann::json("x"))}) {
        service.on("invite_data", Reply::ok(data));
        ASSERT_TRUE(ui.tap("立即邀请"));
        settle();
        ui.advance(0.3);
        EXPECT_EQ(page->yqView, nullptr) << data;
        EXPECT_EQ(ui.presentedViewController(), nullptr);
    }

    // Any refusal asks for sign-in and shows its msg.
    service.on("invite_data", Reply::answer("fail", "登录已过期", R"("no_login")"));
    ASSERT_TRUE(ui.tap("立即邀请"));
    settle();
    ui.advance(1);
    EXPECT_EQ(ui.lastToast(), "登录已过期");
    EXPECT_NE(presentedSignIn(), nullptr);
}

TEST_F(InviteTest, WeChatSharesTheLinkWithAThumbnailFetchedWithinItsLimits)
{
    nettest::HttpServer icons;
    const std::string png = fileBytes(kit::Paths::imagePath("qv_logo"));
    ASSERT_FALSE(png.empty());
    icons.server.Get("/icon.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    icons.server.Get("/big.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(png + std::string(600 * 1024, '\0'), "image/png");
    });
    icons.start();
    auto& wechat = kit::WeChatClient::shared();

    // Without WeChat (or its share interface) nothing is sent.
    openPanel(inviteData(shareTexts(icons.url("/icon.png"))));
    for (auto setup : {+[] { kit::WeChatClient::shared().setInstalled(false); },
                       +[] { kit::WeChatClient::shared().setApiSupported(false); }}) {
        setup();
        for (long tag : {YQView::kMoments, YQView::kWeChatFriend}) {
            ASSERT_TRUE(ui.tap(shareButton(tag)));
            EXPECT_EQ(ui.lastToast(), "请先安装微信！");
        }
        wechat.setInstalled(true);
        wechat.setApiSupported(true);
    }
    settle();
    EXPECT_TRUE(wechat.sent().empty());

    ASSERT_TRUE(ui.tap(shareButton(YQView::kWeChatFriend)));
    ui.pumpUntil([&] { return wechat.sent().size() == 1; });
    const auto& chat = wechat.sent().back();
    EXPECT_EQ(chat.scene, kit::WeChatScene::Session);
    EXPECT_EQ(chat.message.webpageUrl, kLink);
    EXPECT_EQ(chat.message.title, "微信标题");
    EXPECT_EQ(chat.message.description, std::optional<std::string>("微信描述"));
    EXPECT_EQ(std::string(chat.message.thumbData.begin(), chat.message.thumbData.end()), png);

    ASSERT_TRUE(ui.tap(shareButton(YQView::kMoments)));
    ui.pumpUntil([&] { return wechat.sent().size() == 2; });
    EXPECT_EQ(wechat.sent().back().scene, kit::WeChatScene::Timeline);
    EXPECT_EQ(wechat.sent().back().message.title, "朋友圈标题");
    EXPECT_FALSE(wechat.sent().back().message.description);
    EXPECT_TRUE(ui.isVisible(*page->yqView)) << "the panel stays open";

    // A thumbnail over the size cap, a missing one and an address that is
    // no web address: the message goes without it.
    for (const std::string& icon : {icons.url("/big.png"), icons.url("/missing.png"), std::string("file:///etc/passwd")}) {
        page->share_icon = icon;
        const auto before = wechat.sent().size();
        ASSERT_TRUE(ui.tap(shareButton(YQView::kWeChatFriend)));
        ui.pumpUntil([&] { return wechat.sent().size() == before + 1; });
        EXPECT_TRUE(wechat.sent().back().message.thumbData.empty()) << icon;
    }
}

TEST_F(InviteTest, QqSharesAndTheirResultCodes)
{
    openPanel(inviteData(shareTexts("http://m.vexo.test/icon.png")));
    auto& qq = kit::QQClient::shared();
    EXPECT_EQ(qq.appId(), kit::Settings::get("qq_app_id")) << "registered when the page was built";
    EXPECT_EQ(page->qqAuth, qq.appId());

    ASSERT_TRUE(ui.tap(shareButton(YQView::kQZone)));
    ASSERT_EQ(qq.sent().size(), 1u);
    EXPECT_EQ(qq.sent()[0].scene, kit::QQScene::QZone);
    EXPECT_EQ(qq.sent()[0].message.url, kLink);
    EXPECT_EQ(qq.sent()[0].message.title, "空间标题");
    EXPECT_EQ(qq.sent()[0].message.description, "空间描述");
    EXPECT_EQ(qq.sent()[0].message.previewImageUrl, "http://m.vexo.test/icon.png");
    EXPECT_FALSE(ui.alert()) << "sent: no alert";

    const struct {
        int code;
        const char* message;
    } cases[] = {{-1, "发送失败"},    {1, "未安装手Q"},    {2, "API接口不支持"}, {3, "发送参数错误"},
                 {4, "发送参数错误"}, {5, "发送参数错误"}, {6, "App未注册"},     {7, nullptr}};
    for (const auto& c : cases) {
        qq.setSendResult(c.code);
        ASSERT_TRUE(ui.tap(shareButton(YQView::kQQFriend)));
        ui.advance(0.5);
        EXPECT_EQ(qq.sent().back().scene, kit::QQScene::Contact);
        EXPECT_EQ(qq.sent().back().message.title, "QQ标题");
        auto alert = ui.alert();
        if (!c.message) {
            EXPECT_FALSE(alert) << c.code;
            continue;
        }
        ASSERT_TRUE(alert) << c.code;
        EXPECT_EQ(alert->title, "Error");
        EXPECT_EQ(alert->message, c.message);
        EXPECT_EQ(alert->actions, std::vector<std::string>{"取消"});
        ASSERT_TRUE(ui.tapAlertAction("取消"));
        ui.advance(0.5);
    }
}

TEST_F(InviteTest, TheQrCardReadsAsTheLinkWithTheLogoOverItsCentre)
{
    auto logo = kit::Image::named("qv_logo")->bitmap();
    ASSERT_TRUE(logo);
    // Links from the shortest to well past what an invitation link takes.
    for (const std::string& link : {std::string("http://v.cn/1"), std::string(kLink),
                                    std::string(kLink) + "&from=share&channel=7880001&t=" + std::string(150, 'z')}) {
        SCOPED_TRACE(link);
        auto card = YQView::qrCard(link);
        ASSERT_TRUE(card);
        EXPECT_EQ(scan(card), std::vector<std::string>{link});
        // The logo's opaque pixels lie unchanged in the middle 100 × 100.
        auto pixels = card->bitmap();
        const int at = (pixels->width - YQView::kLogoPixels) / 2;
        int opaque = 0, same = 0;
        for (int y = 0; y < YQView::kLogoPixels; ++y)
            for (int x = 0; x < YQView::kLogoPixels; ++x) {
                const std::uint32_t want = logo->argb[y * logo->width + x];
                if (want >> 24 != 0xff)
                    continue;
                ++opaque;
                same += pixels->argb[(at + y) * pixels->width + at + x] == want;
            }
        EXPECT_GT(opaque, 5000);
        EXPECT_EQ(same, opaque);
    }
    EXPECT_FALSE(YQView::qrCard(""));
    EXPECT_FALSE(YQView::qrCard(std::string(3000, 'a'))) << "longer than any QR code";
}

TEST_F(InviteTest, ThePanelIsLaidOutForTheScreenWidth)
{
    const struct {
        kit::Size mode;
        double button, card;
    } cases[] = {{{750, 1334}, 75, 155}, {{640, 1136}, 64, 166}};
    for (const auto& c : cases) {
        kit::Screen::main().setMode(c.mode);
        auto panel = YQView::create(kit::Rect(0, 0, screenW(), 370), kLink);
        for (long tag = YQView::kMoments; tag <= YQView::kCopyLink; ++tag) {
            auto b = panel->viewWithTag(tag);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(sameRect(b->frame(), kit::Rect((tag - YQView::kMoments) * c.button, 50.5, c.button, c.button)));
        }
        EXPECT_TRUE(sameRect(panel->ewmImgView->frame(),
                             kit::Rect((screenW() - c.card) / 2, 50.5 + c.button + 10 + 0.5 + 10 + 20 + 10, c.card, c.card)));
    }
}

TEST_F(InviteTest, ALongPressOffersToSaveTheCardToThePhotoAlbum)
{
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Shorter than a second: nothing.
    ASSERT_TRUE(ui.longPress(panel->ewmImgView, 0.6));
    EXPECT_EQ(page->chooseView, nullptr);
    // A long press offers "保存" and "取消" once, however long it lasts.
    ASSERT_TRUE(ui.longPress(panel->ewmImgView, 3));
    ui.advance(0.3);
    ASSERT_NE(page->chooseView, nullptr);
    EXPECT_EQ(page->ewmImg, panel->ewmImg);
    EXPECT_TRUE(sameRect(page->chooseView->frame(), kit::Rect(0, screenH() - 100, screenW(), 100)));
    EXPECT_EQ(ui.allByText("保存").size(), 1u);

    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.3);
    EXPECT_EQ(page->chooseView, nullptr);
    EXPECT_EQ(page->mask1, nullptr);
    EXPECT_TRUE(ui.isVisible(*panel)) << "only the sheet closes";

    ASSERT_TRUE(ui.longPress(panel->ewmImgView, 1.2));
    ui.advance(0.3);
    ASSERT_TRUE(ui.tap("保存"));
    ui.pump();
    ui.advance(0.3);
    EXPECT_EQ(ui.lastToast(), "成功保存到相册");
    EXPECT_EQ(page->chooseView, nullptr);
    const auto saved = kit::PhotoAlbum::savedFiles();
    ASSERT_EQ(saved.size(), 1u);
    auto file = kit::Image::fromFile(saved[0], 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(scan(file), std::vector<std::string>{kLink}) << "the saved card scans as the link";

    // An album that cannot be written: its error, and the sheet closes anyway.
    // (Outside the home folder, where nothing in the way is moved aside.)
    const std::string blocker = ui.home() + "-blocker";
    std::ofstream(blocker) << "a file where the folder should be";
    kit::PhotoAlbum::setFolder(blocker + "/album");
    ui.advance(3);  // the last toast has gone
    ASSERT_TRUE(ui.longPress(panel->ewmImgView, 1.2));
    ui.advance(0.3);
    ASSERT_TRUE(ui.tap("保存"));
    ui.pump();
    ui.advance(0.3);
    EXPECT_NE(ui.lastToast().find("cannot be written"), std::string::npos) << ui.lastToast();
    EXPECT_EQ(page->chooseView, nullptr);
    kit::PhotoAlbum::setFolder(kit::Paths::home() + "/PhotoAlbum");
    std::remove(blocker.c_str());
}

TEST_F(InviteTest, OnTheSmallestDisplayTheRewardsButtonSitsLowerInTheScrollView)
{
    for (const kit::Size mode : {kit::Size(640, 960), kit::Size(640, 1136)}) {
        kit::Screen::main().setMode(mode);
        auto vc = std::make_shared<InviteFriendVC>();
        vc->loadViewIfNeeded();
        if (mode == kit::Size(640, 960)) {
            EXPECT_EQ(vc->awardBtn->superview(), vc->mainScroll);
            EXPECT_EQ(vc->awardBtn->frame(), kit::Rect(30, 500, screenW() - 60, 40));
        } else {
            EXPECT_NE(vc->awardBtn->superview(), vc->mainScroll);
            EXPECT_EQ(vc->awardBtn->frame().y(), vc->inviteBtn->frame().maxY() + 10);
        }
    }
}

TEST_F(InviteTest, RewardsOpenForASignedInUser)
{
    signIn();
    openPage();
    ASSERT_TRUE(ui.tap("查看奖励"));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "AwardVC");
}

TEST_F(InviteTest, DrawnPageWithThePanel)
{
    signIn();
    service.on("invite_data", Reply::ok(inviteData()));
    openPage();
    keepShot("invite-page");
    const kit::Rect button = page->inviteBtn->convertRectTo(page->inviteBtn->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(button.x() + 6, button.center().y)), 0x77a7ff));
    EXPECT_EQ(page->hdnumLabel->text(), "12.5");
    const kit::Color before = ui.pixel(kit::Point(screenW() - 5, 5));

    ASSERT_TRUE(ui.tap("立即邀请"));
    settle();
    ui.advance(0.3);
    auto panel = page->yqView;
    ASSERT_NE(panel, nullptr);
    keepShot("invite-panel");
    // The dim layer darkens the page above the panel; the panel is white;
    // the card's top-left finder pattern is black.
    const kit::Color dimmed = ui.pixel(kit::Point(screenW() - 5, 5));
    EXPECT_NEAR(dimmed.b, before.b * 0.6, 0.02) << "40 % black over the header";
    const kit::Rect p = panel->convertRectTo(panel->bounds(), nullptr);
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(p.x() + 5, p.y() + 5)), 0xffffff));
    const kit::Rect card = panel->ewmImgView->convertRectTo(panel->ewmImgView->bounds(), nullptr);
    const double module = card.width() / (panel->ewmImg->pixelWidth() / YQView::kModulePixels);
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(card.x() + (YQView::kQuietModules + 0.5) * module,
                                              card.y() + (YQView::kQuietModules + 0.5) * module)),
                          0x000000));
}
