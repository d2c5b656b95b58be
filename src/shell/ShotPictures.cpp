#include "shell/ShotPictures.h"

#include <chrono>
#include <unordered_set>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/Painter.h"
#include "kit/ui/ImageView.h"

bool ShotPictures::keepToTheFrame()
{
    looked_ = true;
    requests_ = kit::ImageLoader::shared().requests();
    const std::vector<kit::View*> drawn = kit::Painter::drawnViews(root_);
    const std::unordered_set<const kit::View*> inFrame(drawn.begin(), drawn.end());
    bool resumed = false;
    std::function<void(kit::View&)> visit = [&](kit::View& v) {
        if (auto* picture = dynamic_cast<kit::ImageView*>(&v)) {
            const bool shown = inFrame.count(&v) > 0;
            if (!shown && picture->loadingImage())
                picture->deferImageLoad();
            if (shown && picture->imageLoadDeferred()) {
                picture->resumeImageLoad();
                resumed = true;
            }
        }
        // A copy: a resumed load may call back into the tree at once.
        const std::vector<kit::ViewPtr> subviews = v.subviews();
        for (const kit::ViewPtr& s : subviews)
            if (s)
                visit(*s);
    };
    visit(root_);
    return resumed;
}

bool ShotPictures::settle(double limit, const std::function<bool()>& busy)
{
    using Steady = std::chrono::steady_clock;
    const auto until = Steady::now() + std::chrono::duration<double>(limit);
    auto left = [&until] { return std::chrono::duration<double>(until - Steady::now()).count(); };
    // Each turn that asked for pictures sorts the new loads out; once all
    // is done, a last look asks for those a change moved into the frame.
    bool idle = false;
    looked_ = false;
    do {
        idle = kit::RunLoop::main().runUntilIdle(left(), [this, &busy] {
            if (!looked_ || kit::ImageLoader::shared().requests() != requests_)
                keepToTheFrame();
            return busy && busy();
        });
    } while (keepToTheFrame() && left() > 0);
    return idle;
}
