#include "kit/ui/KeyboardPanel.h"

namespace kit {

KeyboardPanel::KeyboardPanel() {
    backgroundColor = color();
    opaque = true;
}

}  // namespace kit
