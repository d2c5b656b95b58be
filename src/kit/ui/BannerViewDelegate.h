#pragma once
#include <cstddef>

namespace kit {

class BannerView;

// Hears of taps on a carousel's items.
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void bannerDidSelectItemAtIndex(BannerView& banner, std::size_t index) {}
};

}  // namespace kit
