#include "kit/ui/TextEngine.h"

#include "kit/ui/ApproximateTextEngine.h"

namespace kit {

namespace {
std::shared_ptr<TextEngine>& installed() {
    static std::shared_ptr<TextEngine> engine;
    return engine;
}
}  // namespace

void setTextEngine(std::shared_ptr<TextEngine> engine) { installed() = std::move(engine); }

TextEngine& textEngine() {
    static ApproximateTextEngine fallback;
    if (auto& e = installed()) return *e;
    return fallback;
}

Size measureText(const std::string& text, const Font& font, double maxWidth, int numberOfLines) {
    TextStyle style;
    style.font = font;
    style.numberOfLines = numberOfLines;
    style.lineBreakMode = LineBreakMode::WordWrap;
    return textEngine().measure(AttributedString(text), style, maxWidth);
}

}  // namespace kit
