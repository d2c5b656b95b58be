// Which screens tell the web engine that a page is one tap away (so that it
// warms up before the tap): on the real screens against the sandbox's
// sample data, the home page alone says nothing, nor do screens that lead
// to no page.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "catalogue/GameVC.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PageNear.h"
#include "recharge/GameDetailVC.h"
#include "service/MsgModel.h"
#include "shell/BaseNavVC.h"
#include "shell/BaseVC.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "usercentre/MessageDetailVC.h"
#include "SandboxRoad.h"

using namespace sandboxroads;

namespace {

class PageNearTest : public SandboxScreenTest {
protected:
    // Whether a screen told of a page one tap away while `open` put it up
    // (with its exchanges answered).
    bool told(const std::function<void()>& open)
    {
        const auto before = kit::PageNear::told();
        open();
        ui.advance(0.5);
        settle();
        return kit::PageNear::told() > before;
    }
    void push(const std::shared_ptr<kit::ViewController>& vc)
    {
        auto nav = ui.showInNavigation(std::make_shared<BaseVC>());
        nav->push(vc, false);
    }
    std::shared_ptr<MsgModel> message(int32_t pageType)
    {
        auto m = std::make_shared<MsgModel>();
        m->mid = 1;
        m->title = "标题";
        m->msg = pageType == 0 ? "<p>注册</p>" : "内容";
        m->page_type = pageType;
        return m;
    }
    std::shared_ptr<GameDetailVC> gamePage(const std::string& cid)
    {
        auto page = std::make_shared<GameDetailVC>();
        page->setCid(cid);
        return page;
    }
    std::shared_ptr<GameVC> hall(const std::string& flag)
    {
        auto vc = std::make_shared<GameVC>();
        vc->flag = flag;
        return vc;
    }
};

}  // namespace

TEST_F(PageNearTest, ScreensWithAPageOneTapAwaySaySoAndTheHomePageAloneDoesNot)
{
    std::shared_ptr<KBTabbarController> shell;
    EXPECT_FALSE(told([&] { shell = ui.show(std::make_shared<KBTabbarController>()); })) << "the home page";
    EXPECT_TRUE(told([&] { shell->setSelectedIndex(4); })) << "我的 (its help rows)";

    const struct Case {
        const char* screen;
        std::function<void()> open;
        bool near;
    } cases[] = {
        {"the sign-in screen (its terms)", [&] { push(std::make_shared<LoginVC>()); }, true},
        {"a page message", [&] { push([&] { auto vc = std::make_shared<MessageDetailVC>(); vc->setMsgModel(message(0)); return vc; }()); }, true},
        {"a text message", [&] { push([&] { auto vc = std::make_shared<MessageDetailVC>(); vc->setMsgModel(message(1)); return vc; }()); }, false},
        {"the hall's browser games", [&] { push(hall("1")); }, true},
        {"the hall's mobile games", [&] { push(hall("")); }, false},
        {"a browser game's page (开始玩)", [&] { push(gamePage("301")); }, true},
        {"a mobile game's page (下载)", [&] { push(gamePage("101")); }, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(told(c.open), c.near) << c.screen;

    // The hall's mobile games, then its browser-games tab.
    push(hall(""));
    settle();
    EXPECT_TRUE(told([&] { ASSERT_TRUE(ui.tap("手机页游")); }));
}
