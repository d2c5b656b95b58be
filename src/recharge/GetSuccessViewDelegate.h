#pragma once
#include <string>

// What the claim success popup asks of the page that shows it.
class GetSuccessViewDelegate {
public:
    virtual ~GetSuccessViewDelegate() = default;
    // The close icon was tapped: remove the popup and its dimming.
    virtual void getSuccessViewClose() = 0;
    // "复制兑换码" was tapped: copy `code` and remove the popup.
    virtual void getSuccessViewCopy(const std::string& code) = 0;
};
