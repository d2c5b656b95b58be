#include "shell/ShotPictures.h"

#include <chrono>
#include <unordered_set>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/render/Painter.h"
#include "kit/ui/ImageView.h"

bool ShotPictures::keepToTheFrame()
{
    const std::uint64_t work = kit::RunLoop::main().work();
    if (looked_ && work == work_)
        return false;
    looked_ = true;
    work_ = work;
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
    looked_ = false;  // whatever changed before, it looks at once
    bool idle = false;
    do {
        idle = kit::RunLoop::main().runUntilIdle(left(), [this, &busy] {
            keepToTheFrame();
            return busy && busy();
        });
    } while (keepToTheFrame() && left() > 0);
    return idle;
}
