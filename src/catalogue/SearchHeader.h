#pragma once
#include <functional>
#include <memory>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/View.h"

// The grey top bar of the two search screens: a white box with the text
// field ("输入手游名称搜索", search key) and the magnifier, and "取消" on the
// right. Laid on `parent` at its top, 64 points high.
struct SearchHeader {
    kit::ViewPtr navView;
    std::shared_ptr<kit::TextField> searchText;
    std::shared_ptr<kit::Button> cancel;

    static SearchHeader make(kit::View& parent, const std::shared_ptr<kit::TextFieldDelegate>& delegate);

    // Calls `changed` for each edit the user makes in `field` (not for text
    // set by code); the observation lasts as long as the token.
    [[nodiscard]] static kit::NotificationCenter::Token observeEdits(const std::shared_ptr<kit::TextField>& field,
                                                                     std::function<void(const kit::Notification&)> changed);
};
