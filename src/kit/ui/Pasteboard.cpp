#include "kit/ui/Pasteboard.h"

namespace kit {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

void Pasteboard::setString(const std::string& text) {
    string_ = text;
    ++changeCount_;
    if (mirror_) {
        auto mirror = mirror_;
        mirror(text);
    }
}

void Pasteboard::clear() {
    string_.reset();
    ++changeCount_;
}

}  // namespace kit
