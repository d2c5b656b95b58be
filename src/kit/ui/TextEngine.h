#pragma once
#include <memory>

#include "kit/ui/AttributedString.h"
#include "kit/ui/Geometry.h"

namespace kit {

// Measures laid-out text. The render layer installs an engine that lays
// text out with the same Pango layout that draws it; without one, the
// built-in approximation (ApproximateTextEngine) is used.
class TextEngine {
public:
    virtual ~TextEngine() = default;
    // The size that `text` takes when laid out with `style` (font and colour
    // defaults, alignment, lines, line spacing, kerning, line breaking) in
    // at most `maxWidth` points (<= 0: unbounded). At most
    // style.numberOfLines lines count (0 = all). Height includes the line
    // spacing between lines, not after the last.
    virtual Size measure(const AttributedString& text, const TextStyle& style, double maxWidth) = 0;
};

// Install an engine (nullptr puts the built-in one back).
void setTextEngine(std::shared_ptr<TextEngine> engine);
TextEngine& textEngine();

// Shorthand for a plain text in one font, any number of lines.
Size measureText(const std::string& text, const Font& font, double maxWidth, int numberOfLines = 0);

}  // namespace kit
