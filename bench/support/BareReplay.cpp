#include "BareReplay.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

// The app's font set-up: the system family first for the generic names,
// outlines never hinted.
const char* kFontOverlay = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family" qual="any"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>WenQuanYi Micro Hei</string></edit>
  </match>
  <match target="font">
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintnone</const></edit>
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }

void insert(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void appendPath(cairo_t* cr, const std::vector<PathStep>& path) {
    for (const PathStep& s : path) {
        const double* v = s.v;
        switch (s.kind) {
        case PathStep::Move: cairo_move_to(cr, v[0], v[1]); break;
        case PathStep::Line: cairo_line_to(cr, v[0], v[1]); break;
        case PathStep::Curve: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case PathStep::Quad: {
            double x0 = v[0], y0 = v[1];
            if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
            cairo_curve_to(cr, x0 + 2.0 / 3 * (v[0] - x0), y0 + 2.0 / 3 * (v[1] - y0), v[2] + 2.0 / 3 * (v[0] - v[2]),
                           v[3] + 2.0 / 3 * (v[1] - v[3]), v[2], v[3]);
            break;
        }
        case PathStep::ArcCw: cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]); break;
        case PathStep::ArcCcw: cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]); break;
        case PathStep::Close: cairo_close_path(cr); break;
        }
    }
}

// Bounds of the points a path passes (arcs as their whole circle).
void pathBounds(const std::vector<PathStep>& path, double& x0, double& y0, double& x1, double& y1) {
    x0 = y0 = 1e18;
    x1 = y1 = -1e18;
    auto add = [&](double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    for (const PathStep& s : path) {
        const double* v = s.v;
        switch (s.kind) {
        case PathStep::Move:
        case PathStep::Line: add(v[0], v[1]); break;
        case PathStep::Curve: add(v[0], v[1]); add(v[2], v[3]); add(v[4], v[5]); break;
        case PathStep::Quad: add(v[0], v[1]); add(v[2], v[3]); break;
        case PathStep::ArcCw:
        case PathStep::ArcCcw: add(v[0] - v[2], v[1] - v[2]); add(v[0] + v[2], v[1] + v[2]); break;
        default: break;
        }
    }
}

// One pass of a box blur of width 2r + 1 (every sample of `tmp` is written
// before it is read: no need to clear it).
void boxLine(unsigned char* p, int count, int step, int r, std::vector<unsigned>& tmp) {
    tmp.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) tmp[static_cast<std::size_t>(i)] = p[i * step];
    const unsigned window = static_cast<unsigned>(2 * r + 1);
    unsigned sum = 0;
    for (int i = 0; i <= r && i < count; ++i) sum += tmp[static_cast<std::size_t>(i)];
    for (int i = 0; i < count; ++i) {
        p[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
        if (i + r + 1 < count) sum += tmp[static_cast<std::size_t>(i + r + 1)];
        if (i - r >= 0) sum -= tmp[static_cast<std::size_t>(i - r)];
    }
}

// Three box blurs for a Gaussian of `sigma` pixels.
void blur(unsigned char* data, int w, int h, int stride, double sigma) {
    const int d = static_cast<int>(std::floor(sigma * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
    const int r = std::max(1, d / 2);
    std::vector<unsigned> tmp;
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < h; ++y) boxLine(data + y * stride, w, 1, r, tmp);
    for (int pass = 0; pass < 3; ++pass)
        for (int x = 0; x < w; ++x) boxLine(data + x, h, stride, r, tmp);
}

double deviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

}  // namespace

BareReplay::BareReplay() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config) FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontOverlay), FcFalse);
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (config) {
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
        FcConfigDestroy(config);
    }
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
}

BareReplay::~BareReplay() {
    for (auto& [op, l] : layouts_) g_object_unref(l);
    for (auto& [op, m] : masks_) cairo_surface_destroy(m.surface);
    for (auto& [key, s] : scaled_) cairo_surface_destroy(s);
    for (cairo_surface_t* s : pictures_) cairo_surface_destroy(s);
    for (auto& [key, f] : fonts_) pango_font_description_free(f);
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

cairo_surface_t* BareReplay::decodePNG(const std::string& bytes) {
    struct Reader {
        const std::string* bytes;
        std::size_t at = 0;
    } reader{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_destroy(s);
    return nullptr;
}

bool BareReplay::prepareAllBut(const DrawList& list, const std::set<std::size_t>& later) {
    for (cairo_surface_t* s : pictures_) cairo_surface_destroy(s);
    pictures_.assign(list.pictures.size(), nullptr);
    for (std::size_t i = 0; i < list.pictures.size(); ++i) {
        if (later.count(i)) continue;
        const Picture& p = list.pictures[i];
        cairo_surface_t* s = nullptr;
        if (!p.argb.empty()) {
            s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
            cairo_surface_flush(s);
            unsigned char* data = cairo_image_surface_get_data(s);
            const int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < p.height; ++y)
                std::memcpy(data + static_cast<std::size_t>(y) * stride, p.argb.data() + static_cast<std::size_t>(y) * p.width,
                            static_cast<std::size_t>(p.width) * 4);
            cairo_surface_mark_dirty(s);
        } else {
            s = cairo_image_surface_create_from_png(p.file.c_str());
        }
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return false;
        }
        pictures_[i] = s;
    }
    return true;
}

void BareReplay::adopt(std::size_t index, cairo_surface_t* picture) {
    if (index >= pictures_.size()) {
        if (picture) cairo_surface_destroy(picture);
        return;
    }
    if (pictures_[index]) cairo_surface_destroy(pictures_[index]);
    pictures_[index] = picture;
}

bool BareReplay::prepare(const DrawList& list, const std::map<std::size_t, std::string>& downloaded) {
    std::set<std::size_t> later;
    for (const auto& [index, bytes] : downloaded) later.insert(index);
    if (!prepareAllBut(list, later)) return false;
    for (const auto& [index, bytes] : downloaded) {
        cairo_surface_t* s = decodePNG(bytes);
        if (!s) return false;
        adopt(index, s);
    }
    return true;
}

const PangoFontDescription* BareReplay::font(const std::string& family, double size, bool bold) {
    auto key = std::make_tuple(family, size, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return fonts_[key] = d;
}

// Everything of a text but where it goes: frames that show the same text
// in another place (a list scrolled) share its layout.
std::string BareReplay::contentKey(const Text& t) {
    std::string key = t.text;
    auto put = [&key](double d) { key.append(reinterpret_cast<const char*>(&d), sizeof d); };
    key += '\0';
    key += t.family;
    key += '\0';
    for (double d : {t.size, double(t.bold), double(t.alignment), double(t.charWrap), double(t.lines),
                     double(t.ellipsize), t.width, t.lineSpacing, t.kerning})
        put(d);
    for (const TextRun& r : t.runs) {
        key += r.family;
        key += '\0';
        for (double d : {double(r.start), double(r.end), r.size, double(r.bold), r.color.r, r.color.g, r.color.b,
                         r.color.a, double(r.underline), double(r.strikethrough)})
            put(d);
    }
    return key;
}

PangoLayout* BareReplay::layout(const Text& t) {
    PangoLayout* l = pango_layout_new(context_);
    pango_layout_set_font_description(l, font(t.family, t.size, t.bold));
    pango_layout_set_text(l, t.text.data(), static_cast<int>(t.text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    for (const TextRun& r : t.runs) {
        insert(attrs, pango_attr_font_desc_new(font(r.family, r.size, r.bold)), r.start, r.end);
        insert(attrs, pango_attr_foreground_new(channel(r.color.r), channel(r.color.g), channel(r.color.b)), r.start,
               r.end);
        if (r.color.a < 1) insert(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(r.color.a))), r.start, r.end);
        if (r.underline) insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), r.start, r.end);
        if (r.strikethrough) insert(attrs, pango_attr_strikethrough_new(TRUE), r.start, r.end);
    }
    if (t.kerning != 0)
        insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(t.kerning * PANGO_SCALE))), 0, t.text.size());
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    if (t.lineSpacing > 0) pango_layout_set_spacing(l, static_cast<int>(std::lround(t.lineSpacing * PANGO_SCALE)));
    const PangoAlignment align[] = {PANGO_ALIGN_LEFT, PANGO_ALIGN_CENTER, PANGO_ALIGN_RIGHT, PANGO_ALIGN_LEFT};
    pango_layout_set_alignment(l, align[std::clamp(t.alignment, 0, 3)]);
    if (t.alignment == 3) pango_layout_set_justify(l, TRUE);
    if (t.width > 0) {
        pango_layout_set_width(l, static_cast<int>(std::ceil(t.width * PANGO_SCALE)));
        pango_layout_set_wrap(l, t.charWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (t.lines > 0 && t.ellipsize != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(l, static_cast<PangoEllipsizeMode>(t.ellipsize));
            pango_layout_set_height(l, -t.lines);
        }
    }
    return l;
}

void BareReplay::showText(cairo_t* cr, const Text& t, PangoLayout* l) {
    if (t.lines <= 0 || pango_layout_get_line_count(l) <= t.lines) {
        cairo_move_to(cr, t.x, t.y);
        pango_cairo_show_layout(cr, l);
        return;
    }
    // More lines than may show: the first ones only.
    PangoLayoutIter* iter = pango_layout_get_iter(l);
    int index = 0;
    do {
        if (index++ >= t.lines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        cairo_move_to(cr, t.x + static_cast<double>(logical.x) / PANGO_SCALE,
                      t.y + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

// The coverage of `path` under `m` (device pixels, the translation's whole
// pixels left out) around it, blurred.
BareReplay::Mask BareReplay::shapeMask(const cairo_matrix_t& m, const std::vector<PathStep>& path, double sigma) {
    double x0, y0, x1, y1;
    pathBounds(path, x0, y0, x1, y1);
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    double dx0 = 1e18, dy0 = 1e18, dx1 = -1e18, dy1 = -1e18;
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
        dx0 = std::min(dx0, xs[i]);
        dy0 = std::min(dy0, ys[i]);
        dx1 = std::max(dx1, xs[i]);
        dy1 = std::max(dy1, ys[i]);
    }
    const int reach = static_cast<int>(std::ceil(3 * sigma)) + 2;
    Mask mask;
    mask.x = static_cast<int>(std::floor(dx0)) - reach;
    mask.y = static_cast<int>(std::floor(dy0)) - reach;
    const int w = static_cast<int>(std::ceil(dx1)) + reach - mask.x, h = static_cast<int>(std::ceil(dy1)) + reach - mask.y;
    mask.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, w), std::max(1, h));
    cairo_t* mc = cairo_create(mask.surface);
    cairo_translate(mc, -mask.x, -mask.y);
    cairo_transform(mc, &m);
    appendPath(mc, path);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask.surface);
    blur(cairo_image_surface_get_data(mask.surface), w, h, cairo_image_surface_get_stride(mask.surface), sigma);
    cairo_surface_mark_dirty(mask.surface);
    return mask;
}

// Shadows of one shape at the same scale and sub-pixel position share a
// mask: kept for the frame (cold) or for good (warm).
void BareReplay::shadow(cairo_t* cr, const Op& op, const std::vector<PathStep>& path, bool warm) {
    const auto& v = op.v;  // r g b a dx dy radius
    cairo_save(cr);
    cairo_translate(cr, v[4], v[5]);
    cairo_set_source_rgba(cr, v[0], v[1], v[2], v[3]);
    const double sigma = std::max(0.0, v[6]) * deviceScale(cr);
    if (sigma < 0.5) {
        cairo_new_path(cr);
        appendPath(cr, path);
        cairo_fill(cr);
    } else {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(cairo_get_group_target(cr), &ox, &oy);
        m.x0 += ox;
        m.y0 += oy;
        const double ix = std::floor(m.x0), iy = std::floor(m.y0);
        m.x0 -= ix;
        m.y0 -= iy;
        std::string key;
        auto put = [&key](double d) { key.append(reinterpret_cast<const char*>(&d), sizeof d); };
        for (double d : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, sigma}) put(d);
        for (const PathStep& step : path) {
            put(step.kind);
            for (double d : step.v) put(d);
        }
        auto& masks = warm ? masks_ : frameMasks_;
        auto it = masks.find(key);
        if (it == masks.end()) it = masks.emplace(key, shapeMask(m, path, sigma)).first;
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, it->second.surface, it->second.x + ix - ox, it->second.y + iy - oy);
    }
    cairo_restore(cr);
}

void BareReplay::endContentShadow(cairo_t* cr, const Op& op) {
    const auto& v = op.v;  // r g b a dx dy radius
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_restore(cr);
    cairo_surface_t* group = nullptr;
    if (v[3] > 0 && cairo_pattern_get_surface(content, &group) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(group);
        const int gw = cairo_image_surface_get_width(group), gh = cairo_image_surface_get_height(group);
        double gx = 0, gy = 0;
        cairo_surface_get_device_offset(group, &gx, &gy);
        const double sigma = std::max(0.0, v[6]) * deviceScale(cr);
        const int reach = static_cast<int>(std::ceil(3 * sigma)) + 1;
        const int mw = gw + 2 * reach, mh = gh + 2 * reach;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
        cairo_surface_flush(mask);
        unsigned char* dst = cairo_image_surface_get_data(mask);
        const int ds = cairo_image_surface_get_stride(mask);
        const unsigned char* src = cairo_image_surface_get_data(group);
        const int ss = cairo_image_surface_get_stride(group);
        for (int y = 0; y < gh; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * ss);
            unsigned char* out = dst + static_cast<std::size_t>(y + reach) * ds + reach;
            for (int x = 0; x < gw; ++x) out[x] = static_cast<unsigned char>(row[x] >> 24);
        }
        blur(dst, mw, mh, ds, sigma);
        cairo_surface_mark_dirty(mask);
        double dx = v[4], dy = v[5];
        cairo_user_to_device_distance(cr, &dx, &dy);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_rgba(cr, v[0], v[1], v[2], v[3]);
        cairo_mask_surface(cr, mask, -gx - reach + dx, -gy - reach + dy);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
    cairo_set_source(cr, content);
    cairo_paint(cr);
    cairo_pattern_destroy(content);
}

void BareReplay::image(cairo_t* cr, const Op& op) {
    if (op.index < 0 || op.index >= static_cast<int>(pictures_.size())) return;
    cairo_surface_t* source = pictures_[static_cast<std::size_t>(op.index)];
    if (!source) return;
    const double x = op.v[0], y = op.v[1], w = op.v[2], h = op.v[3];
    int pw = cairo_image_surface_get_width(source), ph = cairo_image_surface_get_height(source);
    // Shown smaller than its pixels: a copy at the pixels it covers, made once.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        const int tw = static_cast<int>(std::lround(w * m.xx)), th = static_cast<int>(std::lround(h * m.yy));
        if (tw > 0 && th > 0 && tw <= pw && th <= ph && (tw < pw || th < ph)) {
            cairo_surface_t*& scaled = scaled_[std::make_tuple(op.index, tw, th)];
            if (!scaled) {
                scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
                cairo_t* sc = cairo_create(scaled);
                cairo_scale(sc, static_cast<double>(tw) / pw, static_cast<double>(th) / ph);
                cairo_set_source_surface(sc, source, 0, 0);
                cairo_pattern_set_extend(cairo_get_source(sc), CAIRO_EXTEND_PAD);
                cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_GOOD);
                cairo_set_operator(sc, CAIRO_OPERATOR_SOURCE);
                cairo_paint(sc);
                cairo_destroy(sc);
            }
            source = scaled;
            pw = tw;
            ph = th;
        }
    }
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / pw, h / ph);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_fill(cr);
    cairo_restore(cr);
}

void BareReplay::draw(const DrawList& list, cairo_t* cr, bool warm) {
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);  // shapes smoothed as the app's
    cairo_scale(cr, list.scale, list.scale);
    std::vector<double> groupAlpha;
    for (std::size_t at = 0; at < list.ops.size(); ++at) {
        const Op& op = list.ops[at];
        const auto& v = op.v;
        switch (op.kind) {
        case Op::Save: cairo_save(cr); break;
        case Op::Restore: cairo_restore(cr); break;
        case Op::Transform: {
            cairo_matrix_t m;
            cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
            cairo_transform(cr, &m);
            break;
        }
        case Op::BeginGroup:
            groupAlpha.push_back(v[0]);
            if (v[0] < 1) cairo_push_group(cr);
            else cairo_save(cr);
            break;
        case Op::EndGroup: {
            const double alpha = groupAlpha.empty() ? 1 : groupAlpha.back();
            if (!groupAlpha.empty()) groupAlpha.pop_back();
            if (alpha < 1) {
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, alpha);
            } else {
                cairo_restore(cr);
            }
            break;
        }
        case Op::Clip:
            cairo_new_path(cr);
            roundedRect(cr, v[0], v[1], v[2], v[3], v[4]);
            cairo_clip(cr);
            break;
        case Op::Fill:
            cairo_new_path(cr);
            roundedRect(cr, v[0], v[1], v[2], v[3], v[4]);
            cairo_set_source_rgba(cr, v[5], v[6], v[7], v[8]);
            cairo_fill(cr);
            break;
        case Op::Stroke: {
            const double half = std::min(v[5], std::min(v[2], v[3])) / 2;
            cairo_new_path(cr);
            roundedRect(cr, v[0] + half, v[1] + half, v[2] - 2 * half, v[3] - 2 * half, std::max(0.0, v[4] - half));
            cairo_set_source_rgba(cr, v[6], v[7], v[8], v[9]);
            cairo_set_line_width(cr, 2 * half);
            cairo_stroke(cr);
            break;
        }
        case Op::Path: {
            const PathStyle& s = list.styles[static_cast<std::size_t>(op.index)];
            cairo_new_path(cr);
            appendPath(cr, list.paths[static_cast<std::size_t>(op.index)]);
            if (s.fill) {
                cairo_set_source_rgba(cr, s.fillColor.r, s.fillColor.g, s.fillColor.b, s.fillColor.a);
                cairo_set_fill_rule(cr, s.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                cairo_fill_preserve(cr);
            }
            if (s.stroke) {
                cairo_set_source_rgba(cr, s.strokeColor.r, s.strokeColor.g, s.strokeColor.b, s.strokeColor.a);
                cairo_set_line_width(cr, s.lineWidth);
                cairo_set_line_join(cr, static_cast<cairo_line_join_t>(s.join));
                cairo_set_line_cap(cr, static_cast<cairo_line_cap_t>(s.cap));
                if (!s.dash.empty()) cairo_set_dash(cr, s.dash.data(), static_cast<int>(s.dash.size()), s.dashPhase);
                cairo_stroke_preserve(cr);
                cairo_set_dash(cr, nullptr, 0, 0);
            }
            cairo_new_path(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            break;
        }
        case Op::Shadow: shadow(cr, op, list.paths[static_cast<std::size_t>(op.index)], warm); break;
        case Op::Image: image(cr, op); break;
        case Op::Draw: {
            const Text& t = list.texts[static_cast<std::size_t>(op.index)];
            PangoLayout* l = nullptr;
            if (warm) {
                PangoLayout*& kept = layouts_[contentKey(t)];
                if (!kept) kept = layout(t);
                l = kept;
            } else {
                l = layout(t);
            }
            showText(cr, t, l);
            if (!warm) g_object_unref(l);
            cairo_new_path(cr);
            break;
        }
        case Op::BeginContentShadow:
            cairo_save(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
            cairo_clip(cr);
            cairo_push_group(cr);
            break;
        case Op::EndContentShadow: endContentShadow(cr, op); break;
        }
    }
    cairo_restore(cr);
    for (auto& [key, m] : frameMasks_) cairo_surface_destroy(m.surface);
    frameMasks_.clear();
}

cairo_surface_t* BareReplay::render(const DrawList& list, bool warm) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(list.width * list.scale)),
                                                    static_cast<int>(std::ceil(list.height * list.scale)));
    cairo_t* cr = cairo_create(s);
    draw(list, cr, warm);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

int pixelsOff(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
        return std::max(w * h, cairo_image_surface_get_width(b) * cairo_image_surface_get_height(b));
    int off = 0;
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                                static_cast<std::size_t>(y) * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                                static_cast<std::size_t>(y) * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((ra[x] >> shift) & 0xff) - static_cast<int>((rb[x] >> shift) & 0xff)) > 2) {
                    ++off;
                    break;
                }
    }
    return off;
}

}  // namespace bench
