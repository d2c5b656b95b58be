#pragma once

// What the currency explanation popup asks of the page that shows it.
class WhatIsMoneyViewDelegate {
public:
    virtual ~WhatIsMoneyViewDelegate() = default;
    // The close icon or "我知道了" was tapped: remove the popup and its dimming.
    virtual void WhatIsMoneyViewClose() = 0;
};
