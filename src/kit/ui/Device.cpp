#include "kit/ui/Device.h"

#include <cctype>
#include <cstdlib>

namespace kit {

Device& Device::current() {
    static Device device;
    return device;
}

void Device::reset() {
    systemVersion_ = "9.3.5";
    model_ = "iPhone";
}

double Device::systemVersionNumber() const {
    // Digits, then at most one '.', then digits: "9.3.5" -> 9.3.
    std::string number;
    bool dot = false;
    for (char c : systemVersion_) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else if (c == '.' && !dot && !number.empty()) {
            dot = true;
            number += c;
        } else {
            break;
        }
    }
    if (number.empty()) return 0;
    return std::strtod(number.c_str(), nullptr);
}

}  // namespace kit
