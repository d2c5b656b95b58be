#pragma once
#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "recharge/PopupDelegate.h"
#include "recharge/WhatIsMoneyViewDelegate.h"

// The currency explanation popup: two fixed questions about vouchers
// (代金券) under a close icon, with "我知道了" at the foot.
class WhatIsMoneyView : public kit::View {
public:
    explicit WhatIsMoneyView(const kit::Rect& frame);
    std::string className() const override { return "WhatIsMoneyView"; }

    void initSubview();
    // The close icon and "我知道了": ask the delegate to close the popup.
    // Without a delegate nothing happens; when the delegate has gone the
    // popup removes itself.
    void close();

    void setDelegate(std::weak_ptr<WhatIsMoneyViewDelegate> d) { delegate_.set(std::move(d)); }
    std::shared_ptr<WhatIsMoneyViewDelegate> delegate() const { return delegate_.lock(); }

private:
    PopupDelegate<WhatIsMoneyViewDelegate> delegate_;
};
