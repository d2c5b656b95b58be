#include "kit/render/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kit/render/FontSystem.h"
#include "kit/ui/Utf8.h"

namespace kit {
namespace {

guint16 channel(double v) {
    return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

void insert(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

int fontWeight(const Font& font) { return font.isBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL; }

bool truncates(LineBreakMode mode) {
    return mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingMiddle ||
           mode == LineBreakMode::TruncatingTail;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::TruncatingHead: return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncatingMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncatingTail: return PANGO_ELLIPSIZE_END;
    default: return PANGO_ELLIPSIZE_NONE;
    }
}

bool hasParagraphBreak(const std::string& s) {
    return s.find_first_of("\n\r") != std::string::npos ||
           s.find("\xE2\x80\xA8") != std::string::npos || s.find("\xE2\x80\xA9") != std::string::npos;
}

// Logical extents of the first `lines` lines: left, right, bottom (Pango units).
struct LinesBox {
    int left = INT_MAX, right = INT_MIN, bottom = 0, count = 0;
};

LinesBox measureLines(PangoLayout* layout, int lines) {
    LinesBox box;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        if (lines > 0 && box.count >= lines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        box.left = std::min(box.left, logical.x);
        box.right = std::max(box.right, logical.x + logical.width);
        box.bottom = logical.y + logical.height;
        ++box.count;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    if (box.count == 0) box.left = box.right = 0;
    return box;
}

// Pango takes valid UTF-8 only. Text from outside (a service answer, a
// file) may not be: each character the kit counts (a malformed byte counts
// as one) becomes one valid character, so the ranges still fit.
AttributedString validUtf8(const AttributedString& text) {
    const std::string& s = text.text();
    std::string clean;
    clean.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = utf8::next(s, i);
        if (c == 0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) c = 0xfffd;
        utf8::append(clean, c);
    }
    AttributedString out(std::move(clean));
    for (const auto& span : text.spans()) out.addAttributes(span.range.location, span.range.length, span.attributes);
    out.lineSpacing = text.lineSpacing;
    out.kerning = text.kerning;
    out.alignment = text.alignment;
    out.lineBreakMode = text.lineBreakMode;
    return out;
}

}  // namespace

TextLayout::TextLayout(const AttributedString& text, const TextStyle& style, double width)
    : width_(width > 0 ? width : 0) {
    layout_ = pango_layout_new(FontSystem::shared().context());
    const std::string& s = text.text();
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) build(text, style);
    else build(validUtf8(text), style);
}

TextLayout::~TextLayout() {
    if (layout_) g_object_unref(layout_);
}

void TextLayout::build(const AttributedString& text, const TextStyle& base) {
    const TextStyle style = text.resolvedStyle(base);
    FontSystem& fonts = FontSystem::shared();
    pango_layout_set_font_description(
        layout_, fonts.description(style.font.family, style.font.size, fontWeight(style.font), false));
    if (text.empty()) return;

    const std::string& s = text.text();
    pango_layout_set_text(layout_, s.data(), static_cast<int>(s.size()));

    PangoAttrList* attrs = pango_attr_list_new();
    for (const AttributedString::Run& run : text.runs(style)) {
        const std::size_t a = run.byteStart, b = run.byteEnd;
        insert(attrs,
               pango_attr_font_desc_new(
                   fonts.description(run.font.family, run.font.size, fontWeight(run.font), false)),
               a, b);
        insert(attrs, pango_attr_foreground_new(channel(run.color.r), channel(run.color.g), channel(run.color.b)),
               a, b);
        if (run.color.a < 1.0) {
            // Pango reads an alpha of 0 as "not set"; 1/65535 is invisible anyway.
            insert(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(run.color.a))), a, b);
        }
        if (run.underline) insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), a, b);
        if (run.strikethrough) insert(attrs, pango_attr_strikethrough_new(TRUE), a, b);
    }
    if (style.kerning != 0)
        insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(style.kerning * PANGO_SCALE))),
               0, s.size());
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);

    if (style.lineSpacing > 0)
        pango_layout_set_spacing(layout_, static_cast<int>(std::lround(style.lineSpacing * PANGO_SCALE)));

    switch (style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
        pango_layout_set_justify(layout_, TRUE);
        break;
    default: pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT); break;
    }

    if (width_ > 0) {
        pango_layout_set_width(layout_, static_cast<int>(std::ceil(width_ * PANGO_SCALE)));
        pango_layout_set_wrap(layout_, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR
                                                                                      : PANGO_WRAP_WORD_CHAR);
    }

    const int limit = style.numberOfLines;
    const bool truncating = limit > 0 && width_ > 0 && truncates(style.lineBreakMode);
    // A text of one paragraph is laid out once, limited from the start
    // (a text that fits is not touched by the limit).
    const bool onePass = truncating && !hasParagraphBreak(s);
    if (onePass) {
        pango_layout_set_ellipsize(layout_, ellipsizeMode(style.lineBreakMode));
        pango_layout_set_height(layout_, -limit);
    }
    int total = pango_layout_get_line_count(layout_);
    if (!onePass && truncating && total > limit) {
        // Several paragraphs: a negative height limits lines per paragraph,
        // a height in units limits the whole text. Aim between the bottom
        // of the last line to show and the bottom of the one after it.
        const LinesBox shown = measureLines(layout_, limit);
        const LinesBox next = measureLines(layout_, limit + 1);
        pango_layout_set_ellipsize(layout_, ellipsizeMode(style.lineBreakMode));
        pango_layout_set_height(layout_, (shown.bottom + next.bottom) / 2);
        total = pango_layout_get_line_count(layout_);
    }

    shownLines_ = (limit > 0) ? std::min(limit, total) : total;
    clipToShown_ = shownLines_ < total;
    if (!clipToShown_) {
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        size_ = {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
    } else {
        const LinesBox box = measureLines(layout_, shownLines_);
        size_ = {static_cast<double>(box.right - box.left) / PANGO_SCALE,
                 static_cast<double>(box.bottom) / PANGO_SCALE};
    }
    addTrailingKerning(style.kerning);
}

Rect TextLayout::inkBounds() const {
    if (ink_) return *ink_;
    ink_ = Rect();
    if (!layout_ || size_.height <= 0) return *ink_;
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    const auto toPoints = [](const PangoRectangle& r) {
        return Rect(static_cast<double>(r.x) / PANGO_SCALE, static_cast<double>(r.y) / PANGO_SCALE,
                    static_cast<double>(r.width) / PANGO_SCALE, static_cast<double>(r.height) / PANGO_SCALE);
    };
    Rect bounds = toPoints(logical);
    if (ink.width > 0 && ink.height > 0) bounds = bounds.united(toPoints(ink));
    ink_ = bounds;
    return bounds;
}

// Pango spaces letters apart between characters; the kerning of a text is
// extra space after every character, so a line also ends with one.
void TextLayout::addTrailingKerning(double kerning) {
    if (kerning == 0 || size_.width <= 0) return;
    size_.width = std::max(0.0, size_.width + kerning);
    if (width_ > 0) size_.width = std::min(size_.width, std::max(width_, size_.width - kerning));
}

void TextLayout::draw(cairo_t* cr, Point origin) const {
    if (!layout_ || size_.height <= 0) return;
    if (!clipToShown_) {
        cairo_move_to(cr, origin.x, origin.y);
        pango_cairo_show_layout(cr, layout_);
        return;
    }
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    int index = 0;
    do {
        if (index++ >= shownLines_) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const double baseline = static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        cairo_move_to(cr, origin.x + static_cast<double>(logical.x) / PANGO_SCALE, origin.y + baseline);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

}  // namespace kit
