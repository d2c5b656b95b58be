// The game row: its texts, colours and button for mobile and browser games,
// reuse for a game of the other kind, and its taps with and without a
// delegate.
#include "catalogue/GameCell.h"
#include "catalogue/HallFixture.h"
#include "kit/foundation/Text.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "service/GameModel.h"

using namespace halltests;

namespace {

struct Opened : GameCellDelegate {
    std::vector<std::shared_ptr<GameModel>> games;
    void to_gameDetail(const std::shared_ptr<GameModel>& game) override { games.push_back(game); }
};

std::shared_ptr<GameModel> model(const std::string& clientType, const std::optional<std::string>& genre)
{
    auto g = GameModel::modelWithDict(game("7", "星河战记", clientType));
    g->genre_name = genre;
    g->plat_name = "蓝鲸游戏";
    g->f_pay_discount = "3.5";
    return g;
}

}  // namespace

class GameCellTest : public ScreenTest {};

TEST_F(GameCellTest, KindLineProviderAndButtonFollowTheGame)
{
    struct Case {
        std::string clientType;
        std::optional<std::string> genre;
        std::string kindLine;
        std::size_t blueFrom;  // first character of "手机页游"; npos for a plain line
        std::string button;
    };
    const std::size_t plain = std::string::npos;
    const std::vector<Case> cases = {
        {"2", "角色扮演", "角色扮演 | 512M", plain, "qv_home_btn"},
        {"2", std::nullopt, " | 512M", plain, "qv_home_btn"},
        {"3", "休闲", "休闲 | 手机页游", 5, "qv_home_btn_blue"},
        {"3", std::nullopt, " | 手机页游", 3, "qv_home_btn_blue"},
        {"7", "策略", "策略 | 512M", plain, "qv_home_btn"},  // any other kind looks like a mobile game
    };
    // One row shows every case in turn, as a reused row would.
    auto cell = GameCell::initWithReuseIdentifier("tableViewCell");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientType + " " + c.genre.value_or("(none)"));
        auto g = model(c.clientType, c.genre);
        cell->setCellData(g);
        EXPECT_EQ(cell->gameModel, g);
        EXPECT_EQ(cell->nameLab->text(), "星河战记");
        EXPECT_EQ(cell->typeLab->text(), c.kindLine);
        const std::size_t chars = kit::utf8Length(c.kindLine);
        for (std::size_t i = 0; i < chars; ++i)
            EXPECT_TRUE(sameColor(colourAt(*cell->typeLab, i), i >= c.blueFrom ? 0x77A7FF : 0x999999)) << i;
        EXPECT_EQ(cell->zkBtn->currentBackgroundImage()->name(), c.button);
        EXPECT_EQ(cell->zkBtn->currentTitle(), "3.5折");

        EXPECT_EQ(cell->desLab->text(), "游戏提供：蓝鲸游戏");
        EXPECT_TRUE(sameColor(colourAt(*cell->desLab, 4), 0x999999));
        EXPECT_TRUE(sameColor(colourAt(*cell->desLab, 5), 0xFF5151));
        EXPECT_TRUE(sameColor(colourAt(*cell->desLab, 8), 0xFF5151));
    }
}

TEST_F(GameCellTest, IconAndButtonOpenTheGameOnlyWithADelegate)
{
    auto screen = ui.show(std::make_shared<kit::ViewController>());
    auto cell = GameCell::initWithReuseIdentifier("tableViewCell");
    cell->setFrame({0, 100, screenW(), 80});
    screen->view()->addSubview(cell);
    auto g = model("2", "角色扮演");
    cell->setCellData(g);
    EXPECT_TRUE(sameRect(cell->headImg->frame(), {10, 10, 60, 60}));
    EXPECT_TRUE(sameRect(cell->zkBtn->frame(), {screenW() - 65, 25, 60, 30}));

    // No delegate: nothing happens.
    ui.tap(cell->headImg);
    ui.tap(cell->zkBtn);

    auto opened = std::make_shared<Opened>();
    cell->setDelegate(opened);
    ui.tap(cell->headImg);
    ui.tap(cell->zkBtn);
    ui.tap(cell->nameLab);
    ASSERT_EQ(opened->games.size(), 2u) << "the icon and the button, not the name";
    EXPECT_EQ(opened->games[0], g);
    EXPECT_EQ(opened->games[1], g);

    opened.reset();  // the delegate is weak
    ui.tap(cell->zkBtn);
}
