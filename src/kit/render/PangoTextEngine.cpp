#include "kit/render/PangoTextEngine.h"

#include "kit/render/TextLayoutCache.h"

namespace kit {

Size PangoTextEngine::measure(const AttributedString& text, const TextStyle& style, double maxWidth) {
    if (text.empty()) return {0, 0};
    return TextLayoutCache::shared().get(text, style, maxWidth)->size();
}

}  // namespace kit
