#pragma once
#include "kit/ui/TextEngine.h"

namespace kit {

// Measures text with the Pango layouts that draw it (TextLayoutCache), so a
// label sized by sizeThatFits shows exactly the lines it measured.
class PangoTextEngine : public TextEngine {
public:
    Size measure(const AttributedString& text, const TextStyle& style, double maxWidth) override;
};

}  // namespace kit
