#include "kit/render/FrameSignature.h"

#include <cstring>

#include "kit/render/Painter.h"

namespace kit {

std::uint64_t FrameSignature::of(View& root) {
    root.layoutIfNeeded();
    // The painter asks what is visible once it has moved to the bounds.
    FrameSignature sig(root.bounds());
    sig.mix(root.bounds());
    Painter::paintRoot(root, sig);
    return sig.value();
}

// One step of a 64-bit mix per word (splitmix64's finaliser over the
// running value): every bit of every argument reaches the result.
void FrameSignature::mix(std::uint64_t v) {
    std::uint64_t z = hash_ ^ (v + 0x9e3779b97f4a7c15ull + (hash_ << 6) + (hash_ >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    hash_ = z ^ (z >> 31);
}

void FrameSignature::mix(double v) {
    if (v == 0) v = 0;  // -0 draws as 0
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    mix(bits);
}

void FrameSignature::mix(const Rect& r) {
    mix(r.origin.x);
    mix(r.origin.y);
    mix(r.size.width);
    mix(r.size.height);
}

void FrameSignature::mix(const Color& c) {
    mix(c.r);
    mix(c.g);
    mix(c.b);
    mix(c.a);
}

void FrameSignature::mix(const std::string& s) {
    mix(static_cast<std::uint64_t>(s.size()));
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, 8);
        mix(w);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    mix(tail);
}

void FrameSignature::mix(const Font& f) {
    mix(f.family);
    mix(f.size);
    mix(static_cast<std::uint64_t>(f.isBold));
}

void FrameSignature::mix(const Path& p) {
    mix(static_cast<std::uint64_t>(p.elements().size()));
    for (const Path::Element& e : p.elements()) {
        mix(static_cast<std::uint64_t>(e.op) << 1 | static_cast<std::uint64_t>(e.clockwise));
        mix(e.p.x);
        mix(e.p.y);
        if (e.op == Path::Op::CurveTo || e.op == Path::Op::QuadTo) {
            mix(e.c1.x);
            mix(e.c1.y);
            mix(e.c2.x);
            mix(e.c2.y);
        }
        if (e.op == Path::Op::Arc) {
            mix(e.radius);
            mix(e.startAngle);
            mix(e.endAngle);
        }
    }
}

// Each call mixes a word naming it first, so two different calls with the
// same numbers differ.
enum : std::uint64_t {
    kSave = 1, kRestore, kTranslate, kConcat, kBeginGroup, kEndGroup, kClip, kClipRounded, kFill, kFillRounded,
    kStroke, kPath, kShadow, kImage, kText, kContentShadow
};

void FrameSignature::save() { mix(std::uint64_t{kSave}); }
void FrameSignature::restore() { mix(std::uint64_t{kRestore}); }

void FrameSignature::translate(double dx, double dy) {
    mix(std::uint64_t{kTranslate});
    mix(dx);
    mix(dy);
}

void FrameSignature::concat(const AffineTransform& t) {
    mix(std::uint64_t{kConcat});
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) mix(v);
}

void FrameSignature::beginGroup(double alpha) {
    mix(std::uint64_t{kBeginGroup});
    mix(alpha);
}

void FrameSignature::endGroup() { mix(std::uint64_t{kEndGroup}); }

void FrameSignature::clipRect(const Rect& r) {
    mix(std::uint64_t{kClip});
    mix(r);
}

void FrameSignature::clipRoundedRect(const Rect& r, double radius) {
    mix(std::uint64_t{kClipRounded});
    mix(r);
    mix(radius);
}

void FrameSignature::fillRect(const Rect& r, const Color& c) {
    mix(std::uint64_t{kFill});
    mix(r);
    mix(c);
}

void FrameSignature::fillRoundedRect(const Rect& r, double radius, const Color& c) {
    mix(std::uint64_t{kFillRounded});
    mix(r);
    mix(radius);
    mix(c);
}

void FrameSignature::strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) {
    mix(std::uint64_t{kStroke});
    mix(r);
    mix(radius);
    mix(lineWidth);
    mix(c);
}

void FrameSignature::drawPath(const Path& path, const ShapeStyle& style) {
    mix(std::uint64_t{kPath});
    mix(path);
    mix(static_cast<std::uint64_t>(style.fill.has_value()) | static_cast<std::uint64_t>(style.stroke.has_value()) << 1 |
        static_cast<std::uint64_t>(style.evenOdd) << 2 | static_cast<std::uint64_t>(style.lineJoin) << 3 |
        static_cast<std::uint64_t>(style.lineCap) << 5);
    if (style.fill) mix(*style.fill);
    if (style.stroke) mix(*style.stroke);
    mix(style.lineWidth);
    mix(style.dashPhase);
    mix(static_cast<std::uint64_t>(style.dash.size()));
    for (double d : style.dash) mix(d);
}

void FrameSignature::drawShadow(const Path& shape, const Shadow& shadow) {
    mix(std::uint64_t{kShadow});
    mix(shape);
    contentShadow(shadow);
}

void FrameSignature::contentShadow(const Shadow& shadow) {
    mix(std::uint64_t{kContentShadow});
    mix(shadow.color);
    mix(shadow.offset.width);
    mix(shadow.offset.height);
    mix(shadow.radius);
    mix(shadow.opacity);
}

void FrameSignature::drawImage(const Image& image, const Rect& bounds, ContentMode mode) {
    mix(std::uint64_t{kImage});
    mix(image.serial());
    mix(bounds);
    mix(static_cast<std::uint64_t>(mode));
}

void FrameSignature::drawText(const AttributedString& text, const TextStyle& style, const Rect& rect) {
    mix(std::uint64_t{kText});
    mix(text.text());
    mix(rect);
    const TextStyle resolved = text.resolvedStyle(style);
    mix(resolved.font);
    mix(resolved.color);
    mix(static_cast<std::uint64_t>(resolved.alignment) << 8 | static_cast<std::uint64_t>(resolved.lineBreakMode));
    mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(resolved.numberOfLines)));
    mix(resolved.lineSpacing);
    mix(resolved.kerning);
    for (const AttributedString::Run& run : text.runs(resolved)) {
        mix(static_cast<std::uint64_t>(run.byteStart) << 32 | static_cast<std::uint64_t>(run.byteEnd));
        mix(run.font);
        mix(run.color);
        mix(static_cast<std::uint64_t>(run.underline) | static_cast<std::uint64_t>(run.strikethrough) << 1);
    }
}

}  // namespace kit
