#include "kit/render/FontSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kit {
namespace {

// Added on top of the machine's own fontconfig setup: the generic families
// resolve to the system family first, and glyph outlines are never hinted
// (the same glyph positions at every scale).
const char* kFontConfigOverlay = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family" qual="any"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>WenQuanYi Micro Hei</string></edit>
  </match>
  <match target="pattern">
    <test name="family" qual="any"><string>system-ui</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>WenQuanYi Micro Hei</string></edit>
  </match>
  <match target="font">
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintnone</const></edit>
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

FontSystem& FontSystem::shared() {
    static FontSystem* instance = new FontSystem();  // lives for the process
    return *instance;
}

FontSystem::FontSystem() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config) {
        if (!FcConfigParseAndLoadFromMemory(
                config, reinterpret_cast<const FcChar8*>(kFontConfigOverlay), FcFalse))
            std::fprintf(stderr, "kit: font configuration overlay not applied\n");
    }

    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap_) fontMap_ = pango_cairo_font_map_new();
    if (config && PANGO_IS_FC_FONT_MAP(fontMap_))
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
    if (config) FcConfigDestroy(config);  // the font map keeps its reference
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap_), 72.0);

    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 72.0);
    pango_context_set_round_glyph_positions(context_, FALSE);
    pango_context_set_language(context_, pango_language_from_string("zh-cn"));
    pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);

    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(fontMap_, &families, &count);
    for (int i = 0; i < count; ++i)
        families_.insert(lower(pango_font_family_get_name(families[i])));
    g_free(families);
    systemAvailable_ = families_.count(lower(kSystemFamily)) > 0;
    if (!systemAvailable_)
        std::fprintf(stderr, "kit: font \"%s\" is not installed; text falls back to sans-serif\n",
                     kSystemFamily);
}

FontSystem::~FontSystem() {
    for (auto& [key, desc] : descriptions_) pango_font_description_free(desc);
    if (context_) g_object_unref(context_);
    if (fontMap_) g_object_unref(fontMap_);
}

std::string FontSystem::resolveFamily(const std::string& family) const {
    if (!family.empty() && families_.count(lower(family))) return family;
    return systemAvailable_ ? kSystemFamily : "sans-serif";
}

const PangoFontDescription* FontSystem::description(const std::string& family, double size,
                                                    int weight, bool italic) {
    char key[64];
    std::snprintf(key, sizeof key, "|%.4f|%d|%d", size, weight, italic ? 1 : 0);
    std::string k = family + key;
    auto it = descriptions_.find(k);
    if (it != descriptions_.end()) return it->second;

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, resolveFamily(family).c_str());
    pango_font_description_set_absolute_size(desc, std::max(0.0, size) * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
    pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    descriptions_.emplace(std::move(k), desc);
    return desc;
}

}  // namespace kit
