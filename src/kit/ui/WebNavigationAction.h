#pragma once
#include <string>

namespace kit {

// A navigation that a web view is about to make.
struct WebNavigationAction {
    enum class Type { LinkActivated, FormSubmitted, BackForward, Reload, Other };
    std::string url;
    Type type = Type::Other;
};

}  // namespace kit
