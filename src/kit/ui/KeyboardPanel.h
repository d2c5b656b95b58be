#pragma once
#include <string>

#include "kit/ui/View.h"

namespace kit {

// Where the phone's keyboard lies while a text input has it: a plain panel
// of the keyboard's colour and size at the bottom of the window, over
// everything else in it. The touches that land on it go no further: what
// lies under the keyboard cannot be touched.
class KeyboardPanel : public View {
public:
    KeyboardPanel();
    std::string className() const override { return "KeyboardPanel"; }
    static Color color() { return Color::fromHex(0xd1d5db); }
};

}  // namespace kit
