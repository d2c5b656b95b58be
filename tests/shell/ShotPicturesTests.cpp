// A shot draws one frame: the pictures of image views outside that frame
// are put off (not decoded; their downloads stop), those in it come as
// ever, and a picture that a change brings into the frame is asked for
// again.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageLoader.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Window.h"
#include "shell/ShotPictures.h"
#include "support/PictureServer.h"
#include "support/ScreenDriver.h"

namespace {

bool busy()
{
    return kit::HttpClient::shared().inFlight() > 0 || kit::ImageLoader::shared().loading() > 0;
}

TEST(ShotPictures, OnlyThePicturesOfTheFrameAreDecodedAndOneMovedIntoItComes)
{
    ScreenDriver ui;
    PictureServer pictures;
    ASSERT_TRUE(pictures.ready());
    auto& loader = kit::ImageLoader::shared();
    const auto placeholder = kit::Image::filled(kit::Color::gray(), {60, 60});
    kit::Window& root = *ui.window();
    auto picture = [&](kit::View& in, const kit::Rect& frame, const std::string& name) {
        auto v = kit::make<kit::ImageView>(frame);
        in.addSubview(v);
        v->setImageURL(pictures.icon(name), placeholder);
        return v;
    };
    // In the frame: one on top, one at the top of a list; outside it: one
    // far down the list, one in a hidden view, one beside the window.
    auto top = picture(root, kit::Rect(10, 10, 60, 60), "top");
    auto list = kit::make<kit::ScrollView>(kit::Rect(0, 100, 375, 300));
    list->setContentSize(kit::Size(375, 3000));
    root.addSubview(list);
    auto first = picture(*list, kit::Rect(10, 10, 60, 60), "first");
    auto farDown = picture(*list, kit::Rect(10, 2000, 60, 60), "far");
    auto tab = kit::make<kit::View>(kit::Rect(0, 400, 375, 200));
    tab->hidden = true;
    root.addSubview(tab);
    auto hidden = picture(*tab, kit::Rect(10, 10, 60, 60), "hidden");
    auto beside = picture(root, kit::Rect(400, 10, 60, 60), "beside");

    ShotPictures shot(root);
    ASSERT_TRUE(shot.settle(30, busy));
    for (const auto& shown : {top, first}) {
        EXPECT_NE(shown->image(), placeholder) << shown->imageURL();
        EXPECT_TRUE(loader.fromMemory(shown->imageURL()).ok()) << shown->imageURL();
    }
    for (const auto& away : {farDown, hidden, beside}) {
        SCOPED_TRACE(away->imageURL());
        EXPECT_EQ(away->image(), placeholder);
        EXPECT_TRUE(away->imageLoadDeferred());
        EXPECT_FALSE(loader.fromMemory(away->imageURL()).ok()) << "decoded";
    }

    // The list scrolled: the picture now in the frame comes.
    list->setContentOffset(kit::Point(0, 1950));
    ASSERT_TRUE(shot.settle(30, busy));
    EXPECT_NE(farDown->image(), placeholder);
    EXPECT_FALSE(farDown->imageLoadDeferred());
    EXPECT_EQ(hidden->image(), placeholder);

    // Scrolled by the run loop's work during the wait: the same.
    auto last = picture(*list, kit::Rect(10, 2800, 60, 60), "last");
    kit::RunLoop::main().post([&] { list->setContentOffset(kit::Point(0, 2700)); });
    ASSERT_TRUE(shot.settle(30, busy));
    EXPECT_NE(last->image(), placeholder);
}

}  // namespace
