// The new-games and my-games tabs on the real screens against the sandbox's
// sample data and pictures: the sample user signs in from the my-games tab,
// finds the sections filled, adds a game through the add-games screen and
// its search, and reserves a coming game on the new-games tab.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/AddGameVC.h"
#include "catalogue/GameCollectionCell.h"
#include "catalogue/MyAllGameVC.h"
#include "catalogue/MyGameCell.h"
#include "catalogue/MyGameVC.h"
#include "catalogue/NewGameCell.h"
#include "catalogue/NewGameVC.h"
#include "catalogue/SearchMyGameCell.h"
#include "catalogue/SearchMyGameVC.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/SegmentedControl.h"
#include "sandbox/SandboxPictures.h"
#include "service/GameModel.h"
#include "service/TempData.h"
#include "shell/KBTabbar.h"
#include "shell/KBTabbarController.h"
#include "shell/LoginVC.h"
#include "shell/SandboxRoad.h"
#include "support/ScreenAssertions.h"

using namespace sandboxroads;
using screentests::sameColor;

namespace {

class MyGameJourneyTest : public SandboxScreenTest {
protected:
    void SetUp() override
    {
        SandboxScreenTest::SetUp();
        pictures = std::make_unique<SandboxPictures>(sandbox->pictures());
        ASSERT_TRUE(pictures->start());
        sandbox->setImageBase(pictures->base());
    }

    template <class VC>
    std::shared_ptr<VC> rootOfTab(std::size_t index)
    {
        auto nav = std::dynamic_pointer_cast<kit::NavigationController>(shell->viewControllers()[index]);
        return std::dynamic_pointer_cast<VC>(nav->viewControllers().front());
    }

    // Waits until every icon button of the my-games tab shows its picture.
    void waitForIcons(const std::shared_ptr<MyGameVC>& tab)
    {
        ui.pumpUntil(
            [&] {
                for (const auto* buttons : {&tab->syBtnAry, &tab->h5BtnAry})
                    for (const auto& b : *buttons)
                        if (!b->currentBackgroundImage())
                            return false;
                return true;
            },
            10, "the icons of my games");
    }

    std::shared_ptr<KBTabbarController> shell;
    std::unique_ptr<SandboxPictures> pictures;
};

}  // namespace

TEST_F(MyGameJourneyTest, SignInFillMyGamesAddOneAndReserveAComingGame)
{
    shell = ui.show(std::make_shared<KBTabbarController>());
    settle();
    auto tab = rootOfTab<MyGameVC>(2);

    // The raised centre button: signed out, the sign-in comes up.
    ASSERT_TRUE(ui.tap(std::dynamic_pointer_cast<KBTabbar>(shell->tabBar())->centerBtn));
    ui.advance(0.5);
    auto login = std::dynamic_pointer_cast<LoginVC>(ui.topScreen());
    ASSERT_NE(login, nullptr);
    ui.replaceText(login->accTextField(), kSampleUser);
    ui.dismissKeyboard();
    ASSERT_TRUE(ui.tap(login->getCodeBtn()));
    settle();
    ui.replaceText(login->codeTextField(), lastCode());
    ui.dismissKeyboard();
    ASSERT_TRUE(ui.tap(ui.byText("登录", login->view())));
    settle();
    ui.advance(0.5);
    settle();

    // Nine mobile games (six shown) and four H5 games, with their icons.
    ASSERT_EQ(ui.topScreen(), tab);
    EXPECT_TRUE(ui.showsText("9个游戏"));
    EXPECT_TRUE(ui.showsText("4个游戏"));
    EXPECT_EQ(tab->syBtnAry.size(), 6u);
    EXPECT_EQ(tab->syNameLab->text(), "剑影江湖");
    EXPECT_EQ(tab->h5NameLab->text(), "口袋农场");
    waitForIcons(tab);
    ui.advance(2);  // the sign-in's toast has gone
    ui.keepShot("mygames-tab");
    // The leading icon shows the game's picture (its orange), "充值" is red.
    const kit::Rect leading = tab->syBtnAry[0]->convertRectTo(tab->syBtnAry[0]->bounds(), nullptr);
    const kit::Color icon = ui.pixel({leading.midX(), leading.minY() + 4});
    EXPECT_GT(icon.r - icon.b, 0.4) << "an orange picture where the section is white without it";
    const auto charge = ui.byText("充值", tab->syView);
    EXPECT_TRUE(sameColor(ui.pixel(charge->convertRectTo(kit::Rect(2, 2, 1, 1), nullptr).origin), 0xff5151));

    // All nine mobile games; picking one brings it to the front of the tab.
    ASSERT_TRUE(ui.tap(ui.byText("9个游戏")));
    ui.advance(0.5);
    settle();
    auto all = std::dynamic_pointer_cast<MyAllGameVC>(ui.topScreen());
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->gameAry.size(), 9u);
    ui.pumpUntil([&] { return ui.allByClass<GameCollectionCell>().size() == 9; }, 5, "the grid");
    ui.keepShot("my-all-games");
    ASSERT_TRUE(ui.tap(ui.byText("天穹物语")));
    settle();
    ui.advance(0.5);
    settle();
    ASSERT_EQ(ui.topScreen(), tab);
    EXPECT_EQ(tab->syNameLab->text(), "天穹物语");

    // "添加游戏" opens the add-games screen on the user's own games, all
    // of them toggled on.
    ASSERT_TRUE(ui.tap(ui.byText("添加游戏")));
    ui.advance(0.5);
    settle();
    auto add = std::dynamic_pointer_cast<AddGameVC>(ui.topScreen());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->gameAry.size(), 13u);
    ui.pumpUntil([&] { return ui.allByClassName("MyGameCell").size() >= 7; }, 5, "the rows");
    ui.advance(0.5);
    ui.keepShot("add-games");
    // The chosen tab is white with a red title, the column under the tabs grey.
    EXPECT_TRUE(sameColor(ui.pixel({4, 64 + 4}), 0xffffff));
    EXPECT_TRUE(sameColor(ui.pixel({40, 64 + 200}), 0xeeeeee));

    // The search for games to add: a suggestion, its offer, added.
    ASSERT_TRUE(ui.tap(add->navigationItem()->rightBarButtonItem()->customView()));
    ui.advance(0.5);
    auto search = std::dynamic_pointer_cast<SearchMyGameVC>(ui.topScreen());
    ASSERT_NE(search, nullptr);
    ui.type(search->searchText, "仙");
    settle();
    ui.keepShot("search-my-game-suggestions");
    ui.clear(search->searchText);
    ui.type(search->searchText, "消消");
    settle();
    ASSERT_TRUE(ui.tap("消消乐园"));
    settle();
    ASSERT_FALSE(search->gameTableview->hidden);
    auto row = std::dynamic_pointer_cast<SearchMyGameCell>(ui.byClassName("SearchMyGameCell"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gameModel->selected, "0");
    ASSERT_TRUE(ui.tap(row->chooseBtn));
    settle();
    EXPECT_EQ(row->gameModel->selected, "1");
    ui.keepShot("search-my-game");

    // Back on the add-games screen the user's games are loaded again...
    ASSERT_TRUE(ui.tap("取消"));
    ui.advance(0.5);
    settle();
    ASSERT_EQ(ui.topScreen(), add);
    EXPECT_EQ(add->gameAry.size(), 14u);
    EXPECT_EQ(add->gameAry.front()->gamename, "消消乐园") << "the service lists it first";

    // ...and on the my-games tab it leads the H5 section.
    ASSERT_TRUE(ui.tap(add->backButton()));
    ui.advance(0.5);
    settle();
    ASSERT_EQ(ui.topScreen(), tab);
    EXPECT_TRUE(ui.showsText("5个游戏"));
    EXPECT_EQ(tab->h5NameLab->text(), "消消乐园");

    // The new-games tab: the sample user has reserved one coming game and
    // now reserves another.
    ASSERT_TRUE(ui.tap("新游"));
    ui.advance(0.5);
    auto newGames = rootOfTab<NewGameVC>(1);
    settle();
    ASSERT_GE(newGames->gameAry.size(), 3u);
    auto coming = [&](const std::string& name) {
        for (const auto& cell : ui.allByClass<NewGameCell>(newGames->gameTableview, false))
            if (cell->gameModel && cell->gameModel->gamename == name)
                return cell;
        return std::shared_ptr<NewGameCell>();
    };
    ASSERT_NE(coming("星际远征"), nullptr);
    EXPECT_EQ(coming("星际远征")->appointBtn->currentTitle(), "预约");
    EXPECT_EQ(coming("灵域")->appointBtn->currentTitle(), "已预约");
    ASSERT_TRUE(ui.tap(coming("星际远征")->appointBtn));
    settle();
    EXPECT_EQ(ui.lastToast(), "预约成功！游戏上线后，会发送消息给您噢。");
    auto reserved = coming("星际远征")->appointBtn;
    EXPECT_EQ(reserved->currentTitle(), "已预约");
    ui.advance(2);
    ui.keepShot("newgames-tab");
    EXPECT_TRUE(sameColor(ui.pixel(reserved->convertRectTo(kit::Rect(4, 4, 1, 1), nullptr).origin), 0xff5151))
        << "a reserved game's button is filled red";

    // The shelf: games just put on the shelf, under their dates.
    ui.tapAt(newGames->segment->convertRectTo(newGames->segment->rectForSegment(1), nullptr).center());
    settle();
    EXPECT_TRUE(newGames->gameTableview->hidden);
    EXPECT_TRUE(ui.showsText("本周上架"));
    ui.pumpUntil([&] { return ui.allByClassName("GameCell").size() >= 3; }, 5, "the shelf rows");
    ui.keepShot("newgames-shelf");
    const auto header = ui.byText("本周上架");
    EXPECT_TRUE(sameColor(ui.pixel(header->convertRectTo(kit::Rect(150, 2, 1, 1), nullptr).origin), 0xeeeeee));
    EXPECT_TRUE(service.protocolErrors().empty());
}
