// The certificate-trust help page: reached from the personal centre in
// either state, its help page address, its bar, and where "点我去信任" leads
// by system version.
#include "MineFixture.h"
#include "kit/foundation/Settings.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/WebView.h"
#include "usercentre/WayVC.h"

using namespace minetests;

namespace {
const char* const kTitle = "iOS9应用“未信任的...”解决方法";
}

class WayTest : public UserCentreTest {};

TEST_F(WayTest, TheRowOpensThePageUnderItsOwnTitleWithTheHelpPage)
{
    kit::Settings::set("mobile_site_url", "http://m.example.test/");
    auto mine = openMine();
    ASSERT_TRUE(ui.tap(ui.byText(kTitle, mine->view())));
    ui.advance(0.5);
    auto way = std::dynamic_pointer_cast<WayVC>(ui.topScreen());
    ASSERT_NE(way, nullptr);
    EXPECT_EQ(way->navigationItem()->title(), kTitle);
    EXPECT_FALSE(ui.navigationController(way)->isNavigationBarHidden());
    EXPECT_TRUE(shell->tabBar()->hidden || !ui.isVisible(*shell->tabBar()));

    auto web = ui.byClass<kit::WebView>(way->view());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(sameRect(web->frame(), kit::Rect(0, 0, screenW(), screenH() - 50)));
    ASSERT_EQ(web->loads().size(), 1u);
    EXPECT_EQ(web->loads()[0].url, "http://m.example.test/index.php/Index/yanzhen");
    auto trust = std::dynamic_pointer_cast<kit::Button>(ui.byText("点我去信任", way->view()));
    ASSERT_NE(trust, nullptr);
    EXPECT_TRUE(sameRect(trust->convertRectTo(trust->bounds(), way->view().get()),
                         kit::Rect((screenW() - 100) / 2, screenH() - 40, 100, 30)));
    shot("trust-help");
    EXPECT_TRUE(sameColor(ui.pixel({10, screenH() - 10}), 0xe8e8e8));
    EXPECT_TRUE(sameColor(ui.pixel({screenW() / 2 - 40, screenH() - 25}), 0xff5151));

    // Back to the personal centre, which hides the bar again.
    ASSERT_TRUE(ui.tap(way->backButton()));
    ui.advance(0.5);
    EXPECT_EQ(ui.topScreen(), mine);
    EXPECT_TRUE(ui.navigationController(mine)->isNavigationBarHidden());
}

TEST_F(WayTest, TrustOpensTheSettingsBeforeVersionTenAndTheProfileFromIt)
{
    kit::Settings::set("file_download_url", "http://down.example.test");
    const std::pair<const char*, const char*> versions[] = {
        {"9.3.5", "prefs:root=General&path=ManagedConfigurationList"},
        {"9.9", "prefs:root=General&path=ManagedConfigurationList"},
        {"10.0", "http://down.example.test/2017/01/03/vexopro.mobileprovision"},
        {"11.2.1", "http://down.example.test/2017/01/03/vexopro.mobileprovision"}};
    auto way = push(std::make_shared<WayVC>());
    for (const auto& [version, url] : versions) {
        kit::Device::current().setSystemVersion(version);
        ASSERT_TRUE(ui.tap("点我去信任"));
        EXPECT_EQ(kit::Application::shared().openedURLs().back(), url) << version;
    }
    EXPECT_EQ(ui.topScreen(), way);
}
