// The new-version dialog and the home tab's version check.
#include <algorithm>

#include "catalogue/HomeVC.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/WebView.h"
#include "shell/UpdateView.h"
#include "ShellTestsCommon.h"

using namespace shelltests;

namespace {

std::vector<kit::ViewPtr> subviewsShowing(const kit::View& v, const std::string& text)
{
    std::vector<kit::ViewPtr> out;
    for (const auto& s : v.subviews())
        if (s->accessibleText() == text)
            out.push_back(s);
    return out;
}

kit::Rect frameOf(const kit::View& v, const std::string& text)
{
    auto all = subviewsShowing(v, text);
    return all.size() == 1 ? all.front()->frame() : kit::Rect(-1, -1, -1, -1);
}

// Plain views of the dialog (the two rules), top first.
std::vector<kit::Rect> rules(const kit::View& v)
{
    std::vector<kit::Rect> out;
    for (const auto& s : v.subviews())
        if (s->className() == "View")
            out.push_back(s->frame());
    return out;
}

class CountingDelegate : public UpdateViewDelegate {
public:
    int calls = 0;
    void updateRightNow() override { ++calls; }
};

}  // namespace

TEST(VersionOrder, ComparesDottedWholeNumbers)
{
    struct Case {
        const char* offered;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},   // a tenth release is later than a ninth
        {"1.9", "1.10", false},
        {"2.0", "1.9", true},
        {"1.9", "1.9", false},
        {"1.9.0", "1.9", false},  // missing parts count as 0
        {"1.9.1", "1.9", true},
        {"10", "9.9", true},
        {"2", "2.0.0", false},
        {" 2.1", "2.0", true},    // leading blanks are skipped
        {"2.1beta", "2.0", true}, // the number ends at the first other character
        {"abc", "1.0", false},    // no leading number: version 0
        {"1.0", "abc", true},
        {"", "0", false},
        {"99999999999999999999999.1", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " vs " + c.running);
        EXPECT_EQ(HomeVC::isNewerVersion(c.offered, c.running), c.newer);
    }
}

class UpdateViewTest : public ScreenTest {};

TEST_F(UpdateViewTest, TwoPiecesGiveNoNumberedLines)
{
    const double W = 355;
    auto dialog = std::make_shared<UpdateView>(kit::Rect(10, 0, W, 210), std::vector<std::string>{"第一句", "第二句"});
    EXPECT_EQ(dialog->backgroundColor, kit::Color::white());
    EXPECT_EQ(frameOf(*dialog, "有新版本更新啦！"), kit::Rect(0, 20, W, 20));
    const auto r = rules(*dialog);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], kit::Rect(10, 45, W - 20, 2));
    EXPECT_EQ(r[1], kit::Rect(10, 77, W - 20, 0.5));  // 30 points under the red rule
    EXPECT_EQ(frameOf(*dialog, "第一句"), kit::Rect(10, 92.5, W - 55, 20));
    EXPECT_EQ(frameOf(*dialog, "第二句"), kit::Rect(10, 112.5, W - 55, 20));
    EXPECT_EQ(frameOf(*dialog, "立即更新"), kit::Rect(30, 152.5, W - 80, 40));
    EXPECT_TRUE(subviewsShowing(*dialog, "1").empty());
}

TEST_F(UpdateViewTest, FourPiecesNumberTheChangesAndCloseWithTheFirstTwo)
{
    const double W = 355;
    auto dialog = std::make_shared<UpdateView>(kit::Rect(10, 0, W, 260),
                                               std::vector<std::string>{"感谢", "请更新", "新增礼包", "修复闪退"});
    EXPECT_EQ(frameOf(*dialog, "1"), kit::Rect(10, 67, 20, 20));
    EXPECT_EQ(frameOf(*dialog, "2"), kit::Rect(10, 92, 20, 20));
    EXPECT_EQ(frameOf(*dialog, "新增礼包"), kit::Rect(35, 67, W - 60, 20));
    EXPECT_EQ(frameOf(*dialog, "修复闪退"), kit::Rect(35, 92, W - 60, 20));
    EXPECT_EQ(rules(*dialog).back(), kit::Rect(10, 127, W - 20, 0.5));
    EXPECT_EQ(frameOf(*dialog, "感谢"), kit::Rect(10, 142.5, W - 55, 20));
    EXPECT_EQ(frameOf(*dialog, "请更新"), kit::Rect(10, 162.5, W - 55, 20));
    EXPECT_EQ(frameOf(*dialog, "立即更新"), kit::Rect(30, 202.5, W - 80, 40));

    auto badge = std::dynamic_pointer_cast<kit::Label>(subviewsShowing(*dialog, "1").front());
    EXPECT_EQ(badge->cornerRadius, 10);
    EXPECT_TRUE(badge->masksToBounds);
    EXPECT_EQ(badge->backgroundColor, kit::Color::fromHex(0xff5151));
    EXPECT_EQ(badge->textColor, kit::Color::white());
}

TEST_F(UpdateViewTest, FewerThanTwoPiecesStillMakeADialog)
{
    for (const auto& pieces : {std::vector<std::string>{"只有一句"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(pieces.size());
        const double n = static_cast<double>(pieces.size());
        auto dialog = std::make_shared<UpdateView>(kit::Rect(10, 0, 355, 25 * n + 160), pieces);
        EXPECT_EQ(frameOf(*dialog, "有新版本更新啦！"), kit::Rect(0, 20, 355, 20));
        const kit::Rect button = frameOf(*dialog, "立即更新");
        EXPECT_EQ(button, kit::Rect(30, 25 * n + 102.5, 275, 40));
        EXPECT_LE(button.maxY(), 25 * n + 160);
        if (!pieces.empty()) {
            EXPECT_EQ(frameOf(*dialog, "只有一句"), kit::Rect(10, 67.5, 300, 20));
        }
    }
}

TEST_F(UpdateViewTest, ButtonAsksTheDelegateWhileItLives)
{
    auto dialog = std::make_shared<UpdateView>(kit::Rect(10, 100, 355, 210), std::vector<std::string>{"a", "b"});
    auto button = std::dynamic_pointer_cast<kit::Button>(subviewsShowing(*dialog, "立即更新").front());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->tap());  // no delegate: nothing happens

    auto delegate = std::make_shared<CountingDelegate>();
    dialog->setDelegate(delegate);
    button->tap();
    button->tap();
    EXPECT_EQ(delegate->calls, 2);

    delegate.reset();  // the delegate is held weakly
    EXPECT_EQ(dialog->delegate(), nullptr);
    button->tap();
}

// ---- the home tab's version check ------------------------------------------------

class VersionCheckTest : public ServiceScreenTest {
protected:
    std::shared_ptr<HomeVC> home(const std::shared_ptr<KBTabbarController>& shell)
    {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[0]);
        return std::dynamic_pointer_cast<HomeVC>(nav->viewControllers().front());
    }
    static Reply version(const std::string& vercode, const std::string& content = "a|b")
    {
        nlohmann::json data = {{"vercode", vercode}, {"updateContent", content}, {"appdir", "http://127.0.0.1:9/app.plist"}};
        return Reply::ok(data.dump());
    }
};

TEST_F(VersionCheckTest, OffersOnlyALaterVersion)
{
    kit::Settings::set("app_version", "1.9");
    struct Case {
        const char* what;
        Reply reply;
        bool dialog;
    };
    const Case cases[] = {
        {"2.0 over 1.9", version("2.0"), true},
        {"1.10 over 1.9", version("1.10"), true},
        {"the same version", version("1.9"), false},
        {"an older version", version("1.8.9"), false},
        {"a number as vercode", Reply::ok(R"({"vercode":2,"updateContent":"a|b","appdir":"x"})"), true},
        {"state not ok", Reply::answer("fail", "", R"({"vercode":"9.0","updateContent":"a|b"})"), false},
        {"data null", Reply::ok("null"), false},
        {"data a text", Reply::ok(R"("9.0")"), false},
        {"no vercode", Reply::ok(R"({"updateContent":"a|b"})"), false},
        {"not an object", Reply::json("[1,2]"), false},
    };
    std::size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.on("getAppVersion", c.reply);
        auto shell = ui.show(std::make_shared<KBTabbarController>());
        settleVersion(++asked);
        auto h = home(shell);
        EXPECT_EQ(h->updateView != nullptr, c.dialog);
        EXPECT_EQ(ui.byClassName("UpdateView") != nullptr, c.dialog);
    }
}

TEST_F(VersionCheckTest, DialogCoversTheWholeShellAndUpdateLoadsTheLink)
{
    kit::Settings::set("app_version", "1.0");
    service.on("getAppVersion", version("1.1", "感谢使用|立即体验|新增礼包|修复闪退"));
    auto shell = showShell();
    auto h = home(shell);
    ASSERT_NE(h->updateView, nullptr);
    const double W = screenW(), H = screenH();
    EXPECT_EQ(h->updateView->frame(), kit::Rect(10, (H - 230) / 2, W - 20, 260));
    EXPECT_EQ(h->updateView->cornerRadius, 10);
    EXPECT_TRUE(h->updateView->masksToBounds);
    EXPECT_EQ(h->updateView->superview(), shell->view());
    ASSERT_NE(h->mask, nullptr);
    EXPECT_EQ(h->mask->frame(), kit::Rect(0, 0, W, H));
    EXPECT_EQ(h->mask->backgroundColor, kit::Color::black().withAlpha(0.4));
    EXPECT_EQ(h->versionDic.value("appdir", ""), "http://127.0.0.1:9/app.plist");
    EXPECT_NE(ui.byText("修复闪退"), nullptr);

    // Nothing under the mask takes touches, the tab bar included.
    auto hit = ui.tapAt(kit::Point(W * 0.9, H - 20));
    EXPECT_EQ(hit, h->mask);
    EXPECT_EQ(ui.selectedTab(), 0u);
    EXPECT_EQ(ui.tapAt(kit::Point(W / 2, H - 49 - 3)), h->mask);
    EXPECT_EQ(ui.selectedTab(), 0u);

    // "立即更新" loads the link in an invisible web view; the dialog stays.
    ASSERT_TRUE(ui.tap("立即更新"));
    ASSERT_TRUE(ui.tap("立即更新"));
    auto webs = ui.allByClass<kit::WebView>(h->view(), false);
    ASSERT_EQ(webs.size(), 2u);
    for (auto& web : webs) {
        EXPECT_EQ(web->frame(), kit::Rect(0, 0, 0, 0));
        ASSERT_FALSE(web->loads().empty());
        EXPECT_EQ(web->loads().front().url, "http://127.0.0.1:9/app.plist");
    }
    EXPECT_NE(ui.byClassName("UpdateView"), nullptr);
    EXPECT_EQ(h->mask->superview(), shell->view());
}

TEST_F(VersionCheckTest, UpdateTextWithoutSeparatorShowsItAsTheClosingLine)
{
    kit::Settings::set("app_version", "1.0");
    for (const std::string content : {"修复若干问题", ""}) {
        SCOPED_TRACE(content);
        service.on("getAppVersion", version("1.1", content));
        auto shell = ui.show(std::make_shared<KBTabbarController>());
        settleVersion(content.empty() ? 2 : 1);
        auto h = home(shell);
        ASSERT_NE(h->updateView, nullptr);
        EXPECT_EQ(h->updateView->frame().height(), 25 + 160);
        EXPECT_NE(ui.byText("立即更新"), nullptr);
        if (!content.empty()) {
            EXPECT_NE(ui.byText(content), nullptr);
        }
    }
}
