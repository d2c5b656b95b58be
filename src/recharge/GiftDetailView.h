#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "recharge/GiftDetailViewDelegate.h"
#include "recharge/PopupDelegate.h"
#include "service/GiftModel.h"

// The details of a gift pack: its contents and its usage, each under a small
// orange tag, on a white card under a close icon, with "关闭" at the foot.
// The page measures both texts (h1, h2) and sizes the popup to
// 200 + h1 + h2.
class GiftDetailView : public kit::View {
public:
    GiftDetailView(const kit::Rect& frame, const std::string& s1, const std::string& s2, float h1, float h2,
                   std::shared_ptr<GiftModel> giftModel);
    std::string className() const override { return "GiftDetailView"; }

    // Both controls' action: asks the delegate to close the popup. Without
    // a delegate nothing happens; when the delegate has gone the popup
    // removes itself.
    void close();

    void setDelegate(std::weak_ptr<GiftDetailViewDelegate> d) { delegate_.set(std::move(d)); }
    std::shared_ptr<GiftDetailViewDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<GiftModel>& giftModel() const { return giftModel_; }

private:
    void initSubview(const std::string& s1, const std::string& s2, double h1, double h2);

    std::shared_ptr<GiftModel> giftModel_;
    PopupDelegate<GiftDetailViewDelegate> delegate_;
};
