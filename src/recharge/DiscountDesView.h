#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "recharge/DiscountDesViewDelegate.h"
#include "recharge/PopupDelegate.h"
#include "service/GameModel.h"

namespace kit {
class Label;
}

// The discount explanation popup: the three steps of the automatic
// discount, how the bought currency is spent, and what the product offers,
// with "我知道了" at the foot. Of the game it shows only the currency name.
class DiscountDesView : public kit::View {
public:
    // `model` is read while the popup is built and not kept.
    DiscountDesView(const kit::Rect& frame, const std::shared_ptr<GameModel>& model);
    std::string className() const override { return "DiscountDesView"; }

    void initSubview(const std::shared_ptr<GameModel>& model);
    // "我知道了": asks the delegate to close the popup. Without a delegate
    // nothing happens; when the delegate has gone the popup removes itself.
    void close();
    // A red-bordered step badge 20 × 20 showing `text`.
    std::shared_ptr<kit::Label> createLab(const std::string& text) const;

    // Size of every text but the button title: 12 in the small display
    // modes, else 13.
    double fontSize() const { return fontSize_; }

    void setDelegate(std::weak_ptr<DiscountDesViewDelegate> d) { delegate_.set(std::move(d)); }
    std::shared_ptr<DiscountDesViewDelegate> delegate() const { return delegate_.lock(); }

private:
    double fontSize_ = 13;
    PopupDelegate<DiscountDesViewDelegate> delegate_;
};
