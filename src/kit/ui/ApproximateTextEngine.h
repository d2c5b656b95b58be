#pragma once
#include "kit/ui/TextEngine.h"

namespace kit {

// Text measuring without a font system: a CJK or other wide character is
// as wide as the font size, anything else 0.55 of it (plus kerning); lines
// are 1.2 × the largest font size high; wrapping at any character, and at
// "\n".
class ApproximateTextEngine : public TextEngine {
public:
    Size measure(const AttributedString& text, const TextStyle& style, double maxWidth) override;
    static double advance(char32_t ch, double fontSize);
};

}  // namespace kit
