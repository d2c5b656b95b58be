#pragma once
#include <memory>

struct GiftModel;

// What the claim confirmation asks of the page that shows it.
class GetGiftViewDelegate {
public:
    virtual ~GetGiftViewDelegate() = default;
    // The close icon was tapped: remove the popup and its dimming.
    virtual void getGiftViewClose() = 0;
    // "确定兑换" was tapped: claim one code of the pack.
    virtual void duihuan(const std::shared_ptr<GiftModel>& giftModel) = 0;
};
