#pragma once
#include <memory>

namespace kit {

class TabBarController;
class ViewController;

// Hears of the user's taps on tab bar items (not of selections made by code).
class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController& tabs, const std::shared_ptr<ViewController>& vc) {
        return true;
    }
    virtual void didSelectViewController(TabBarController& tabs, const std::shared_ptr<ViewController>& vc) {}
};

}  // namespace kit
