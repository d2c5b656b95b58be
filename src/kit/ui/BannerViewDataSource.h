#pragma once
#include <cstddef>

#include "kit/ui/View.h"

namespace kit {

class BannerView;

// Supplies a carousel's items: how many, and the view of each.
class BannerViewDataSource {
public:
    virtual ~BannerViewDataSource() = default;
    virtual std::size_t numberOfItemsInBanner(BannerView& banner) = 0;
    virtual ViewPtr bannerViewForItemAtIndex(BannerView& banner, std::size_t index) = 0;
};

}  // namespace kit
