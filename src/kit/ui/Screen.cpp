#include "kit/ui/Screen.h"

namespace kit {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

Screen::Screen() { reset(); }

const std::vector<Screen::Mode>& Screen::availableModes() {
    static const std::vector<Mode> modes = {
        {{640, 960}, 2}, {{640, 1136}, 2}, {{750, 1334}, 2}, {{1242, 2208}, 3}, {{1125, 2436}, 3},
    };
    return modes;
}

void Screen::setMode(Size pixels) {
    for (const auto& m : availableModes()) {
        if (m.pixels == pixels) {
            setMode(m);
            return;
        }
    }
    setMode(Mode{pixels, 2});
}

void Screen::setMode(const Mode& mode) {
    mode_ = mode;
    if (mode_.scale <= 0) mode_.scale = 1;
    bounds_ = Rect(0, 0, mode_.pixels.width / mode_.scale, mode_.pixels.height / mode_.scale);
}

void Screen::reset() { setMode(Mode{{750, 1334}, 2}); }

bool Screen::isSmallDisplay() const {
    return mode_.pixels == Size(640, 960) || mode_.pixels == Size(640, 1136);
}

}  // namespace kit
