// Cache cleaning empties the pictures kept on disk only: the icons the user
// has already seen stay in memory and come back at once on the next reload,
// without a placeholder and without asking the network again.
#include <filesystem>

#include "MineFixture.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/Image.h"
#include "support/PictureServer.h"
#include "usercentre/GiftCell.h"
#include "usercentre/MyGiftVC.h"

using namespace minetests;
using nlohmann::json;

class CacheCleaningTest : public UserCentreTest {
protected:
    // The gift list with the rows' icons at `icons`, once its rows are in.
    std::shared_ptr<MyGiftVC> openGifts(const std::vector<std::string>& icons)
    {
        json list = json::array();
        for (std::size_t k = 0; k < icons.size(); ++k)
            list.push_back({{"cardname", "礼包" + std::to_string(k)}, {"card", "CODE" + std::to_string(k)},
                            {"logtime", "1718700000"}, {"gameicon", icons[k]}});
        service.on("user_card", Reply::ok(list.dump()));
        auto vc = push(std::make_shared<MyGiftVC>());
        ui.pumpUntil([&] { return vc->giftAry.size() == icons.size(); }, 5, "the gift rows");
        return vc;
    }
    static std::shared_ptr<GiftCell> row(const std::shared_ptr<MyGiftVC>& vc, long k)
    {
        return std::dynamic_pointer_cast<GiftCell>(vc->giftTableview->cellForRowAtIndexPath({0, k}));
    }
    static bool picturesIn()
    {
        return kit::ImageLoader::shared().loading() == 0 && kit::HttpClient::shared().inFlight() == 0;
    }
};

TEST_F(CacheCleaningTest, IconsAlreadySeenComeFromMemoryAtOnceOnTheNextReload)
{
    PictureServer pictures;
    ASSERT_TRUE(pictures.ready());
    const std::vector<std::string> icons = {pictures.icon("a"), pictures.icon("b")};
    signIn();

    auto gifts = openGifts(icons);
    for (long k = 0; k < 2; ++k)
        ASSERT_NE(row(gifts, k), nullptr);
    ui.pumpUntil(picturesIn, 5, "the icons");
    ui.pump();
    const std::filesystem::path folder = kit::ImageLoader::shared().cacheFolder();
    ASSERT_FALSE(std::filesystem::is_empty(folder)) << "the icons are kept on disk too";

    auto mine = openMine();
    ASSERT_TRUE(ui.tap(ui.byText("清理缓存", mine->view())));
    EXPECT_EQ(ui.lastToast(), "清理缓存(0.00K)");
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // The list again: each row's icon is the picture in the very turn the
    // row is made, never the placeholder, and no icon is asked for again.
    gifts = openGifts(icons);
    for (long k = 0; k < 2; ++k) {
        auto cell = row(gifts, k);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->headImg->image(), nullptr);
        EXPECT_EQ(cell->headImg->image()->name(), "") << k << ": the placeholder";
    }
    ui.pumpUntil(picturesIn, 5, "the icons");
    ui.pump();
    for (const std::string& icon : icons)
        EXPECT_EQ(pictures.hits(icon), 1) << icon;
}
