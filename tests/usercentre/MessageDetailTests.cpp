// One message (plain or HTML) and the account-help web page it leads to:
// the bottom bar, the page's history with "返回" and "关闭", the title, the
// "qqZone" bridge (one group card per tap of the user) and the screen's
// release.
#include <algorithm>

#include "kit/foundation/Log.h"
#include "kit/foundation/Settings.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/HTMLImporter.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/WebView.h"
#include "usercentre/MessageDetailVC.h"
#include "usercentre/MessageWebVC.h"
#include "usercentre/ServiceFixture.h"
#include "usercentre/ServiceVC.h"

using namespace usercentretests;

namespace {

const char* const kSite = "http://help.vexo.test";
const char* const kHelpPage = "http://help.vexo.test/index.php/Index/about_account";

std::shared_ptr<MsgModel> message(int32_t kind, const std::string& body)
{
    auto m = std::make_shared<MsgModel>();
    m->mid = 7;
    m->title = "标题";
    m->msg = body;
    m->page_type = kind;
    return m;
}

class MessageDetailTest : public UsercentreTest {
protected:
    void SetUp() override
    {
        UsercentreTest::SetUp();
        kit::Settings::set("mobile_site_url", kSite);
    }

    std::shared_ptr<MessageDetailVC> openMessage(int32_t kind, const std::string& body)
    {
        auto vc = std::make_shared<MessageDetailVC>();
        vc->setMsgModel(message(kind, body));
        return push(vc);
    }

    // The help page, reached as a user reaches it: an HTML message, then
    // "各平台注册步骤".
    std::shared_ptr<MessageWebVC> openHelpPage()
    {
        openMessage(0, "<p>注册</p>");
        EXPECT_TRUE(ui.tap("各平台注册步骤"));
        ui.advance(1);
        auto web = std::dynamic_pointer_cast<MessageWebVC>(ui.topScreen());
        EXPECT_NE(web, nullptr);
        return web;
    }
};

}  // namespace

TEST_F(MessageDetailTest, PlainMessagesShowTheWholeBodyWithoutABar)
{
    for (int32_t kind : {1, 2, 9}) {
        SCOPED_TRACE(kind);
        const std::string body = "第一行\n<b>不是网页</b> & 第二行";
        auto vc = openMessage(kind, body);
        EXPECT_EQ(vc->title(), "系统消息");
        EXPECT_EQ(vc->textView->text(), body);
        EXPECT_FALSE(vc->textView->attributedText());
        EXPECT_EQ(vc->textView->font, kit::Font::system(13));
        EXPECT_EQ(vc->textView->textColor, kit::Color::fromHex(0x1b1b1b));
        EXPECT_FALSE(vc->textView->editable);
        EXPECT_EQ(vc->textView->frame(), vc->view()->bounds());
        EXPECT_EQ(vc->bottomBar, nullptr);
        EXPECT_EQ(ui.byText("各平台注册步骤"), nullptr);
        nav->pop(false);
        ui.advance(0.5);
    }
}

TEST_F(MessageDetailTest, HtmlMessageShowsTheDocumentAboveTheBarThatLeadsOn)
{
    auto vc = openMessage(0, "<h3>手游充值</h3><p>首充<b>低至3折</b>，<span style=\"color:#ff5151\">充值即得积分</span></p>");
    ASSERT_TRUE(vc->textView->attributedText());
    const auto& text = *vc->textView->attributedText();
    EXPECT_EQ(text.text(), "手游充值\n\n首充低至3折，充值即得积分");
    EXPECT_TRUE(sameColor(colourAt(text, vc->textView->textStyle(), *text.find("积分")), 0xff5151));
    EXPECT_TRUE(sameRect(vc->textView->frame(), kit::Rect(0, 0, screenW(), screenH() - 50)));

    ASSERT_NE(vc->bottomBar, nullptr);
    EXPECT_TRUE(sameRect(vc->bottomBar->frame(), kit::Rect(0, screenH() - 50, screenW(), 50)));
    auto steps = ui.byText("各平台注册步骤");
    ASSERT_NE(steps, nullptr);
    EXPECT_TRUE(sameRect(steps->frame(), kit::Rect(0, 0, screenW() * 3 / 4, 50)));
    auto service = ui.byText("联系客服")->superview();
    EXPECT_TRUE(sameRect(service->frame(), kit::Rect(screenW() * 3 / 4, 0, screenW() / 4, 50)));

    keepShot("message-html");
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(4, screenH() - 25)), 0xff5151)) << "the red button";
    EXPECT_TRUE(sameColor(ui.pixel(kit::Point(screenW() - 4, screenH() - 4)), 0xe8e8e8)) << "the grey bar";

    ASSERT_TRUE(ui.tap(steps));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "MessageWebVC");
    nav->pop(false);
    ui.advance(1);
    ASSERT_TRUE(ui.tap(service));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "ServiceVC");
}

TEST_F(MessageDetailTest, HtmlBodiesThatCannotBeReadLeaveTheTextEmpty)
{
    const struct {
        std::string body;
        std::string shown;
    } cases[] = {
        {"<p>半截<b>粗体", "半截粗体"},  // recovered, as a browser would
        {"", ""},
        {std::string(kit::HTMLImporter::kMaxBytes + 1, '<'), ""},
    };
    for (const auto& c : cases) {
        auto vc = openMessage(0, c.body);
        const std::string shown =
            vc->textView->attributedText() ? vc->textView->attributedText()->text() : vc->textView->text();
        EXPECT_EQ(shown, c.shown) << c.body.substr(0, 20);
        EXPECT_NE(vc->bottomBar, nullptr) << "the bar stays";
        nav->pop(false);
        ui.advance(0.5);
    }
}

TEST_F(MessageDetailTest, WebPageGoesBackThroughItsHistoryThenCloses)
{
    auto vc = openHelpPage();
    ASSERT_NE(vc->web, nullptr);
    ASSERT_FALSE(vc->web->loads().empty());
    EXPECT_EQ(vc->web->loads().front().url, kHelpPage);
    EXPECT_EQ(vc->navigationItem()->leftBarButtonItems(), std::vector<kit::BarButtonItemPtr>{vc->backBtn});
    EXPECT_EQ(vc->backBtn->tintColor(), kit::Color::fromHex(0x666666));

    // The title follows the page shown (the stand-in's pages report a
    // title only when a test finishes them with one).
    EXPECT_EQ(vc->title(), "");
    vc->web->autoFinish = false;
    vc->web->reload();
    vc->web->finishLoading("各平台注册步骤");
    EXPECT_EQ(vc->title(), "各平台注册步骤");
    vc->web->followLink(std::string(kSite) + "/step2");
    vc->web->finishLoading("第二步");
    EXPECT_EQ(vc->title(), "第二步");

    // "返回" goes back one page and "关闭" stays beside it from then on.
    ASSERT_TRUE(ui.tap("返回"));
    ui.pump();
    EXPECT_EQ(vc->web->url(), kHelpPage);
    EXPECT_EQ(vc->title(), "各平台注册步骤");
    EXPECT_EQ(vc->navigationItem()->leftBarButtonItems(),
              (std::vector<kit::BarButtonItemPtr>{vc->backBtn, vc->closeBtn}));
    EXPECT_EQ(ui.topScreen(), vc);

    // At the first page "返回" leaves; so does "关闭" from any page.
    vc->web->followLink(std::string(kSite) + "/step2");
    ASSERT_TRUE(ui.tap("关闭"));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "MessageDetailVC");

    auto again = std::dynamic_pointer_cast<MessageWebVC>(
        (ui.tap("各平台注册步骤"), ui.advance(1), ui.topScreen()));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(ui.tap("返回"));
    ui.advance(1);
    EXPECT_EQ(ui.topScreen()->className(), "MessageDetailVC");
}

TEST_F(MessageDetailTest, QqZoneOpensOneGroupCardPerTapOnTheHelpPage)
{
    auto vc = openHelpPage();
    auto web = vc->web;
    const std::string body = R"({"zone":"123456789","key":"abcDEF123"})";
    const std::string card =
        "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=123456789&key=abcDEF123&card_type=group"
        "&source=external";
    auto logLines = [](const std::string& text) {
        const auto lines = kit::Log::recent();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    };

    // Without a tap the page opens nothing, however often it asks; the
    // refusals make one log line when the burst ends.
    kit::Log::clearRecent();
    for (int i = 0; i < 2000; ++i)
        web->deliverScriptMessage("qqZone", body);
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(logLines("qqZone ignored"), 0);
    ui.advance(2);
    EXPECT_EQ(logLines("qqZone ignored: no tap of the user on the page just before (2000 times)"), 1);

    // One tap, one card, within a few seconds of it: the tap's next message
    // is not heard.
    ASSERT_TRUE(ui.tap(web));
    ui.advance(MessageWebVC::tapWindow - 0.5);
    web->deliverScriptMessage("qqZone", body);
    web->deliverScriptMessage("qqZone", body);
    EXPECT_EQ(opened(), std::vector<std::string>{card});
    // A tap long past opens nothing.
    ASSERT_TRUE(ui.tap(web));
    ui.advance(MessageWebVC::tapWindow + 0.5);
    web->deliverScriptMessage("qqZone", body);
    EXPECT_EQ(opened().size(), 1u);

    // The body: a group number of digits and a key of printable characters,
    // both encoded in the card's address.
    const std::string prefix = "mqqapi://card/show_pslcard?src_type=internal&version=1&uin=";
    const std::string suffix = "&card_type=group&source=external";
    const struct {
        nlohmann::json body;
        std::string card;  // "" when none opens
    } cases[] = {
        {nlohmann::json{{"zone", 123456789}, {"key", "abcDEF123"}}, card},
        {R"({"zone":"610203040","key":"vexo-sandbox-group-key"})", prefix + "610203040&key=vexo-sandbox-group-key" + suffix},
        {R"({"zone":"1","key":"k&uin=2 #x/?%"})", prefix + "1&key=k%26uin%3D2%20%23x%2F%3F%25" + suffix},
        {R"({"zone":"1","key":")" + std::string(MessageWebVC::maxKeyLength, '~') + R"("})",
         prefix + "1&key=" + std::string(MessageWebVC::maxKeyLength, '~') + suffix},
        {R"({"zone":"1","key":")" + std::string(MessageWebVC::maxKeyLength + 1, '~') + R"("})", ""},
        {R"({"zone":")" + std::string(MessageWebVC::maxZoneLength + 1, '1') + R"(","key":"k"})", ""},
        {R"({"zone":"12345a","key":"k"})", ""},
        {R"({"zone":"1","key":"k\nx"})", ""},
        {R"({"zone":"1","key":"群"})", ""},
        {R"({"zone":"1"})", ""},
        {R"({"zone":"","key":"k"})", ""},
        {"zone=1&key=k", ""},
        {nlohmann::json::array({"1", "k"}), ""},
        {42, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        kit::Application::shared().reset();
        ASSERT_TRUE(ui.tap(web));
        web->deliverScriptMessage("qqZone", c.body);
        EXPECT_EQ(opened(), c.card.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.card});
    }

    // Another site in the same web view (followed from the help page) is not
    // heard, tap or not.
    kit::Application::shared().reset();
    for (const char* other : {"http://evil.test/x", "http://help.vexo.test:8080/x", "https://help.vexo.test/x"}) {
        web->followLink(other);
        ASSERT_TRUE(ui.tap(web));
        web->deliverScriptMessage("qqZone", body);
    }
    EXPECT_TRUE(opened().empty());
}

TEST_F(MessageDetailTest, WebPageIsReleasedWhenItGoesAndItsObserversComeAndGoInPairs)
{
    auto vc = openHelpPage();
    auto web = vc->web;

    // Covered by another screen and back: the title that changed meanwhile
    // is taken over.
    web->autoFinish = false;
    nav->push(std::make_shared<BaseVC>(), false);
    ui.advance(0.5);
    web->followLink(std::string(kSite) + "/1");
    web->finishLoading("换了标题");
    nav->pop(false);
    ui.advance(0.5);
    EXPECT_EQ(vc->title(), "换了标题");
    web->followLink(std::string(kSite) + "/2");
    web->finishLoading("再换");
    EXPECT_EQ(vc->title(), "再换");

    std::weak_ptr<MessageWebVC> gone = vc;
    vc.reset();
    nav->pop(false);
    ui.advance(1);
    EXPECT_TRUE(gone.expired()) << "neither the web view nor its handler keeps the screen";
    // The page outlives the screen here: it tells no one any more.
    EXPECT_FALSE(web->deliverScriptMessage("qqZone", R"({"zone":"1","key":"k"})"));
    web->followLink(std::string(kSite) + "/3");
    web->finishLoading("没人听");
    EXPECT_TRUE(opened().empty());
}
