#pragma once
#include <pango/pangocairo.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kit {

// One process-wide Pango setup shared by drawing and measuring:
// a fontconfig configuration in which "WenQuanYi Micro Hei" is the system
// family, one PangoCairo font map (FreeType, so no display is needed) and
// one PangoContext with hinting off and unrounded glyph positions. Text laid
// out in this context measures the same at any scale it is drawn at.
//
// Sizes are in points; the context works in points (72 dpi, identity matrix).
// Main thread only, like the rest of the UI.
class FontSystem {
public:
    static constexpr const char* kSystemFamily = "WenQuanYi Micro Hei";

    static FontSystem& shared();

    PangoContext* context() const { return context_; }
    PangoFontMap* fontMap() const { return fontMap_; }

    // A cached description for a family, size (points), weight and slant.
    // An empty, "system" or unknown family resolves to the system family, so
    // text looks the same on every machine. The result is owned by the cache.
    const PangoFontDescription* description(const std::string& family, double size,
                                            int weight, bool italic);

    // The family name text is actually set in for a requested family.
    std::string resolveFamily(const std::string& family) const;
    bool systemFamilyAvailable() const { return systemAvailable_; }

    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

private:
    FontSystem();
    ~FontSystem();

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::unordered_set<std::string> families_;  // lower-cased
    bool systemAvailable_ = false;
    std::unordered_map<std::string, PangoFontDescription*> descriptions_;
};

}  // namespace kit
