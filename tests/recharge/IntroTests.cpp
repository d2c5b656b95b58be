// The introduction tab of the game detail page: the screenshot strip, the
// description, and the full-screen viewer.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kit/ui/ImageBrowser.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "recharge/GiftsFixture.h"

using namespace giftstests;

namespace {

class IntroTabTest : public PageTest {
protected:
    void openIntro(nlohmann::json g = game())
    {
        openPage(g);
        ASSERT_TRUE(ui.tap("游戏简介"));
        ASSERT_TRUE(page->yxjjView);
    }
    std::shared_ptr<kit::Label> description() const
    {
        auto labels = ui.allByClass<kit::Label>(page->yxjjView, false);
        return labels.empty() ? nullptr : labels.back();
    }
};

}  // namespace

TEST_F(IntroTabTest, NormalDisplayModeLayout)
{
    ASSERT_NO_FATAL_FAILURE((openIntro()));
    ASSERT_EQ(page->imgAry.size(), 3u);
    const double w = (375.0 - 40) / 3;  // 111.67
    const double xs[3] = {10, 131.67, 253.33};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameRect(page->imgAry[i]->frame(), kit::Rect(xs[i], 0, w, 200))) << "screenshot " << i;
        EXPECT_TRUE(page->imgAry[i]->userInteractionEnabled);
    }
    EXPECT_NEAR(page->imgAry[2]->frame().maxX(), 365, 0.01);
    auto strip = page->imgAry[0]->superview();
    EXPECT_EQ(strip->frame(), kit::Rect(0, 10, 375, 200));

    auto des = description();
    ASSERT_TRUE(des);
    EXPECT_EQ(des->text(), game()["gamedes"].get<std::string>());
    EXPECT_EQ(des->font.size, 13);
    EXPECT_EQ(des->numberOfLines, 0);
    const double h = des->frame().height();
    EXPECT_GT(h, 0);
    EXPECT_EQ(des->frame(), kit::Rect(10, 210, 355, h));
    EXPECT_EQ(page->yxjjView->frame(), kit::Rect(0, page->btnView->frame().maxY(), 375, h + 220));
    EXPECT_EQ(page->mainScroll->contentSize().height, h + 540);
    keepShot(ui, "intro-tab");
}

TEST_F(IntroTabTest, SmallDisplayModeLayout)
{
    kit::Screen::main().setMode(kit::Size(640, 1136));
    ASSERT_EQ(screenW(), 320);
    ASSERT_NO_FATAL_FAILURE((openIntro()));
    ASSERT_EQ(page->imgAry.size(), 3u);
    EXPECT_EQ(page->imgAry[0]->superview()->frame(), kit::Rect(0, 0, 320, 150));
    const double w = 280.0 / 3;  // 93.33
    const double xs[3] = {10, 113.33, 216.67};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameRect(page->imgAry[i]->frame(), kit::Rect(xs[i], 0, w, 150))) << "screenshot " << i;
    const double h = description()->frame().height();
    EXPECT_EQ(description()->frame().y(), 150);
    EXPECT_EQ(page->yxjjView->frame().height(), h + 170);
    EXPECT_EQ(page->mainScroll->contentSize().height, h + 490);
}

TEST_F(IntroTabTest, TheOtherSmallModeIsSmallToo)
{
    kit::Screen::main().setMode(kit::Size(640, 960));
    ASSERT_NO_FATAL_FAILURE((openIntro()));
    EXPECT_EQ(page->imgAry[1]->frame().height(), 150);
}

TEST_F(IntroTabTest, LongerDescriptionMakesATallerTab)
{
    auto g = game();
    ASSERT_NO_FATAL_FAILURE((openIntro(g)));
    const double shortH = description()->frame().height();
    g["gamedes"] = std::string(g["gamedes"]) + std::string(g["gamedes"]) + std::string(g["gamedes"]);
    ASSERT_NO_FATAL_FAILURE((openIntro(g)));
    EXPECT_GT(description()->frame().height(), shortH);
    EXPECT_EQ(page->yxjjView->frame().height(), description()->frame().height() + 220);
}

TEST_F(IntroTabTest, TappingTheSecondScreenshotOpensTheViewerThere)
{
    ASSERT_NO_FATAL_FAILURE((openIntro()));
    ASSERT_TRUE(ui.tap(page->imgAry[1]));
    auto viewer = kit::ImageBrowser::current();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isShowing());
    EXPECT_EQ(viewer->count(), 3u);
    EXPECT_EQ(viewer->currentIndex(), 1u);
    EXPECT_EQ(viewer->indexLabel()->text(), "2/3");
}

TEST_F(IntroTabTest, ScreenshotsWithoutAddressKeepThePlaceholder)
{
    ASSERT_NO_FATAL_FAILURE((openIntro()));
    for (const auto& shot : page->imgAry) {
        ASSERT_TRUE(shot->image());
        EXPECT_EQ(shot->image()->name(), "qv_place_vertical");
    }
}
