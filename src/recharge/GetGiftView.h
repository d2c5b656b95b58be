#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "recharge/GetGiftViewDelegate.h"
#include "recharge/PopupDelegate.h"
#include "service/GiftModel.h"

// The confirmation of a gift claim: the pack's name and its price in
// points, with "确定兑换" at the foot.
//
// While a claim of this confirmation is under way (the page holds the token
// of beginClaim()), "确定兑换" takes no effect, so one confirmation never
// spends points twice.
class GetGiftView : public kit::View {
public:
    GetGiftView(const kit::Rect& frame, std::shared_ptr<GiftModel> giftModel);
    std::string className() const override { return "GetGiftView"; }

    void initSubview();
    // The close icon's action: asks the delegate to close the popup. Without
    // a delegate nothing happens; when the delegate has gone the popup
    // removes itself.
    void close();
    // "确定兑换": hands the pack to the delegate, unless a claim is under way.
    void duihuan();

    // Marks a claim as under way until the returned token is released
    // (the page keeps it in the claim's callbacks).
    std::shared_ptr<void> beginClaim();
    bool isClaiming() const { return *claiming_; }

    void setDelegate(std::weak_ptr<GetGiftViewDelegate> d) { delegate_.set(std::move(d)); }
    std::shared_ptr<GetGiftViewDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<GiftModel>& giftModel() const { return giftModel_; }

private:
    std::shared_ptr<GiftModel> giftModel_;
    PopupDelegate<GetGiftViewDelegate> delegate_;
    std::shared_ptr<bool> claiming_ = std::make_shared<bool>(false);
};
