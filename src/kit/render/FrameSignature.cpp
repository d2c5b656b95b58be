#include "kit/render/FrameSignature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "kit/render/Painter.h"
#include "kit/render/TextLayoutCache.h"

namespace kit {
namespace {

// A running 64-bit hash: one step of splitmix64's finaliser per word, so
// every bit of every argument reaches the result.
struct Mix {
    std::uint64_t h;

    Mix& operator()(std::uint64_t v) {
        std::uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        h = z ^ (z >> 31);
        return *this;
    }
    Mix& operator()(double v) {
        if (v == 0) v = 0;  // -0 draws as 0
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return (*this)(bits);
    }
    Mix& operator()(const Rect& r) { return (*this)(r.origin.x)(r.origin.y)(r.size.width)(r.size.height); }
    Mix& operator()(const Color& c) { return (*this)(c.r)(c.g)(c.b)(c.a); }
    Mix& operator()(const AffineTransform& t) { return (*this)(t.a)(t.b)(t.c)(t.d)(t.tx)(t.ty); }
    Mix& operator()(const PixelBox& b) {
        return (*this)(static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.x0)) << 32 |
                       static_cast<std::uint32_t>(b.y0))(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.x1)) << 32 | static_cast<std::uint32_t>(b.y1));
    }
    Mix& operator()(const std::string& s) {
        (*this)(static_cast<std::uint64_t>(s.size()));
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, s.data() + i, 8);
            (*this)(w);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        return (*this)(tail);
    }
    Mix& operator()(const Font& f) { return (*this)(f.family)(f.size)(static_cast<std::uint64_t>(f.isBold)); }
    Mix& operator()(const Shadow& s) { return (*this)(s.color)(s.offset.width)(s.offset.height)(s.radius)(s.opacity); }
    Mix& operator()(const Path& p) {
        (*this)(static_cast<std::uint64_t>(p.elements().size()));
        for (const Path::Element& e : p.elements()) {
            (*this)(static_cast<std::uint64_t>(e.op) << 1 | static_cast<std::uint64_t>(e.clockwise))(e.p.x)(e.p.y);
            if (e.op == Path::Op::CurveTo || e.op == Path::Op::QuadTo) (*this)(e.c1.x)(e.c1.y)(e.c2.x)(e.c2.y);
            if (e.op == Path::Op::Arc) (*this)(e.radius)(e.startAngle)(e.endAngle);
        }
        return *this;
    }
};

// Each call mixes a word naming it first, so two different calls with the
// same numbers differ.
enum : std::uint64_t {
    kBeginGroup = 1, kEndGroup, kClip, kFill, kStroke, kPath, kShadow, kImage, kText, kBeginShadow, kEndShadow, kPage
};

}  // namespace

FrameSignature FrameSignature::of(View& root, double scale, bool takePageDamage) {
    root.layoutIfNeeded();
    // The painter asks what is visible once it has moved to the bounds.
    FrameSignature sig(root.bounds(), scale, takePageDamage);
    Painter::paintRoot(root, sig);
    return sig;
}

FrameSignature::FrameSignature(const Rect& visible, double scale, bool takePageDamage)
    : visible_(visible), takePageDamage_(takePageDamage) {
    if (!(scale > 0) || !std::isfinite(scale)) scale = 2.0;
    now_.ctm = AffineTransform::scale(scale, scale);
    // The target: as many whole pixels as a surface of the visible size has.
    const double w = std::isfinite(visible.width()) ? std::clamp(visible.width() * scale, 0.0, 32767.0) : 0;
    const double h = std::isfinite(visible.height()) ? std::clamp(visible.height() * scale, 0.0, 32767.0) : 0;
    now_.clip = {0, 0, static_cast<int>(std::ceil(w - 1e-6)), static_cast<int>(std::ceil(h - 1e-6))};
    now_.context = Mix{0x84222325cbf29ce4ull}(scale).h;
    now_.degenerate = now_.clip.empty();
}

std::uint64_t FrameSignature::value() const {
    Mix m{0x84222325cbf29ce4ull};
    m(static_cast<std::uint64_t>(items_.size()));
    for (const Item& item : items_) m(item.hash);
    return m.h;
}

double FrameSignature::deviceScale() const {
    const AffineTransform& t = now_.ctm;
    return std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
}

PixelBox FrameSignature::deviceBox(const Rect& r, int outset) const {
    const Rect d = now_.ctm.apply(r);
    return PixelBox::around(d.minX(), d.minY(), d.maxX(), d.maxY()).outset(outset);
}

std::uint64_t FrameSignature::begin(std::uint64_t call) const { return Mix{now_.context}(call)(now_.ctm).h; }

PixelBox FrameSignature::reach(PixelBox box) const {
    box = box.intersection(now_.clip);
    // A shadow cast from what is drawn spreads it (within the clip the
    // shadow is drawn in).
    if (now_.level == Level::Shadow) box = box.outset(now_.spread).intersection(now_.outerClip);
    for (auto s = stack_.rbegin(); s != stack_.rend(); ++s)
        if (s->level == Level::Shadow) box = box.outset(s->spread).intersection(s->outerClip);
    return box;
}

void FrameSignature::add(std::uint64_t hash, PixelBox box) {
    if (now_.degenerate) return;
    box = reach(box);
    if (box.empty()) return;
    items_.push_back({hash, box});
    holdInGroup(box);
}

void FrameSignature::holdInGroup(const PixelBox& box) {
    if (now_.level != Level::Save) {
        now_.content = now_.content.united(box);
        return;
    }
    for (auto s = stack_.rbegin(); s != stack_.rend(); ++s)
        if (s->level != Level::Save) {
            s->content = s->content.united(box);
            return;
        }
}

void FrameSignature::push(Level level) {
    stack_.push_back(now_);
    now_.level = level;
}

void FrameSignature::pop() {
    if (stack_.empty()) return;
    now_ = stack_.back();
    stack_.pop_back();
}

// A group or a shadow opens with an item of its own; its box (what was
// drawn in it) is known when it closes.
void FrameSignature::open(Level level, std::uint64_t hash) {
    push(level);
    now_.marker = items_.size();
    now_.content = {};
    items_.push_back({hash, {}});
}

void FrameSignature::close() {
    const State closing = now_;
    pop();
    if (closing.content.empty()) {
        // Nothing drawn in it: it leaves no item (its opening one is last).
        if (closing.marker + 1 == items_.size()) items_.pop_back();
        return;
    }
    const PixelBox box = closing.content;
    Item& opening = items_[closing.marker];
    opening.box = box;
    const std::uint64_t end = closing.level == Level::Shadow ? kEndShadow : kEndGroup;
    items_.push_back({Mix{opening.hash}(end).h, box});
    if (closing.level == Level::Shadow) castShadows_.push_back(box);
    // The enclosing group or shadow holds all of it.
    holdInGroup(box);
}

void FrameSignature::save() { push(Level::Save); }

void FrameSignature::restore() {
    if (stack_.empty() || now_.level != Level::Save) return;  // unbalanced: endGroup() owns that level
    pop();
}

void FrameSignature::translate(double dx, double dy) {
    if (now_.degenerate) return;
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        now_.degenerate = true;
        return;
    }
    now_.ctm = now_.ctm.translated(dx, dy);
}

void FrameSignature::concat(const AffineTransform& t) {
    if (now_.degenerate) return;
    const double det = t.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) {
        now_.degenerate = true;  // a view scaled to nothing shows nothing
        return;
    }
    now_.ctm = t.concat(now_.ctm);
}

void FrameSignature::beginGroup(double alpha) {
    alpha = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
    if (alpha >= 1.0 || now_.degenerate) {
        push(Level::Save);
        return;
    }
    if (alpha <= 0.0) {
        push(Level::Save);
        now_.degenerate = true;  // nothing would show
        return;
    }
    const std::uint64_t hash = Mix{begin(kBeginGroup)}(alpha).h;
    open(Level::Group, hash);
    now_.context = hash;
}

void FrameSignature::endGroup() {
    if (stack_.empty()) return;
    if (now_.level == Level::Group) close();
    else pop();
}

void FrameSignature::clipRect(const Rect& r) { clipRoundedRect(r, 0); }

void FrameSignature::clipRoundedRect(const Rect& r, double radius) {
    if (now_.degenerate) return;
    if (!r.isFinite() || r.isEmpty()) {
        now_.degenerate = true;  // clipped to nothing
        return;
    }
    now_.context = Mix{begin(kClip)}(r)(radius).h;
    now_.clip = now_.clip.intersection(deviceBox(r, 0));
    if (now_.clip.empty()) now_.degenerate = true;
}

void FrameSignature::fillRect(const Rect& r, const Color& c) { fillRoundedRect(r, 0, c); }

void FrameSignature::fillRoundedRect(const Rect& r, double radius, const Color& c) {
    if (now_.degenerate || c.a <= 0 || r.isEmpty() || !r.isFinite()) return;
    add(Mix{begin(kFill)}(r)(radius)(c).h, deviceBox(r, 1));
}

void FrameSignature::strokeRoundedRect(const Rect& r, double radius, double lineWidth, const Color& c) {
    if (now_.degenerate || c.a <= 0 || lineWidth <= 0 || r.isEmpty() || !r.isFinite()) return;
    // The stroke runs inside r.
    add(Mix{begin(kStroke)}(r)(radius)(lineWidth)(c).h, deviceBox(r, 1));
}

void FrameSignature::drawPath(const Path& path, const ShapeStyle& style) {
    if (now_.degenerate || path.isEmpty()) return;
    const bool fills = style.fill && style.fill->a > 0;
    const bool strokes = style.stroke && style.stroke->a > 0 && style.lineWidth > 0;
    if (!fills && !strokes) return;
    Mix m{begin(kPath)};
    m(path);
    m(static_cast<std::uint64_t>(style.fill.has_value()) | static_cast<std::uint64_t>(style.stroke.has_value()) << 1 |
      static_cast<std::uint64_t>(style.evenOdd) << 2 | static_cast<std::uint64_t>(style.lineJoin) << 3 |
      static_cast<std::uint64_t>(style.lineCap) << 5);
    if (style.fill) m(*style.fill);
    if (style.stroke) m(*style.stroke);
    m(style.lineWidth)(style.dashPhase)(static_cast<std::uint64_t>(style.dash.size()));
    for (double d : style.dash) m(d);
    // A stroke reaches past the path by half its width, a mitred corner by
    // up to the miter limit (10) times that, a square cap by its diagonal;
    // arcs are measured by samples (a hundredth of their size covers that).
    Rect b = path.bounds();
    double by = 0.01 * std::max(b.width(), b.height());
    if (strokes && std::isfinite(style.lineWidth))
        by += style.lineWidth * (style.lineJoin == LineJoin::Miter ? 5.0 : 1.0);
    if (!std::isfinite(by)) return;
    add(m.h, deviceBox(b.inset(-by, -by), 2));
}

void FrameSignature::drawShadow(const Path& shape, const Shadow& shadow) {
    const double alpha = std::clamp(shadow.opacity, 0.0, 1.0) * shadow.color.a;
    if (now_.degenerate || shape.isEmpty() || !(alpha > 0)) return;
    const Rect moved = shape.bounds().offset(shadow.offset.width, shadow.offset.height);
    const double sigma = std::max(0.0, shadow.radius) * deviceScale();
    if (!moved.isFinite() || !(sigma < 1e4)) return;
    const int reachOf = sigma < 0.5 ? 1 : static_cast<int>(std::ceil(3 * sigma)) + 3;
    add(Mix{begin(kShadow)}(shape)(shadow).h, deviceBox(moved, reachOf));
}

void FrameSignature::beginContentShadow(const Rect& area, const Shadow& shadow) {
    if (now_.degenerate) {
        push(Level::Save);
        return;
    }
    const PixelBox outer = now_.clip;
    const double sigma = std::max(0.0, shadow.radius) * deviceScale();
    double dx = shadow.offset.width, dy = shadow.offset.height;
    const double ox = std::fabs(now_.ctm.a * dx + now_.ctm.c * dy), oy = std::fabs(now_.ctm.b * dx + now_.ctm.d * dy);
    const double spread = (sigma < 1e4 ? std::ceil(3 * sigma) + 2 : 1e6) + std::ceil(std::max(ox, oy));
    const std::uint64_t hash = Mix{begin(kBeginShadow)}(shadow)(area).h;
    open(Level::Shadow, hash);
    now_.context = hash;
    now_.outerClip = outer;
    now_.spread = static_cast<int>(std::clamp(spread, 0.0, 1e6));
    if (area.isFinite() && !area.isEmpty()) now_.clip = now_.clip.intersection(deviceBox(area, 0));
}

void FrameSignature::endContentShadow() {
    // Close whatever the content left open, down to the shadow.
    while (!stack_.empty() && now_.level != Level::Shadow) {
        if (now_.level == Level::Group) close();
        else pop();
    }
    if (stack_.empty()) return;
    close();
}

void FrameSignature::drawImage(const Image& image, const Rect& bounds, ContentMode mode) {
    if (now_.degenerate || !bounds.isFinite()) return;
    const Size size = image.size();
    if (size.isEmpty()) return;
    const Rect r = contentRect(mode, size, bounds);
    if (r.isEmpty() || !r.isFinite()) return;
    add(Mix{begin(kImage)}(image.serial())(bounds)(static_cast<std::uint64_t>(mode)).h, deviceBox(r, 1));
}

void FrameSignature::drawText(const AttributedString& text, const TextStyle& style, const Rect& rect) {
    if (now_.degenerate || text.empty() || !rect.isFinite()) return;
    Mix m{begin(kText)};
    m(text.text())(rect);
    const TextStyle resolved = text.resolvedStyle(style);
    m(resolved.font)(resolved.color);
    m(static_cast<std::uint64_t>(resolved.alignment) << 8 | static_cast<std::uint64_t>(resolved.lineBreakMode));
    m(static_cast<std::uint64_t>(static_cast<std::int64_t>(resolved.numberOfLines)));
    m(resolved.lineSpacing)(resolved.kerning);
    for (const AttributedString::Run& run : text.runs(resolved)) {
        m(static_cast<std::uint64_t>(run.byteStart) << 32 | static_cast<std::uint64_t>(run.byteEnd));
        m(run.font)(run.color);
        m(static_cast<std::uint64_t>(run.underline) | static_cast<std::uint64_t>(run.strikethrough) << 1);
    }
    // Where the glyphs land: the layout the painter draws (from the same
    // cache), its ink and its lines.
    const auto layout = TextLayoutCache::shared().get(text, style, rect.width());
    if (!layout || layout->size().height <= 0) return;
    add(m.h, deviceBox(layout->inkBounds().offset(rect.origin.x, rect.origin.y), 2));
}

void FrameSignature::drawPage(const void* page, const Rect& rect, const std::optional<Rect>& drawn) {
    if (now_.degenerate || !rect.isFinite() || rect.isEmpty()) return;
    add(Mix{begin(kPage)}(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(page)))(rect).h,
        deviceBox(rect, 1));
    if (!drawn || !drawn->isFinite()) return;
    const Rect inPage = drawn->offset(rect.origin.x, rect.origin.y).intersection(rect);
    if (!inPage.isEmpty()) pageDamage_.add(reach(deviceBox(inPage, 1)));
}

PixelRegion FrameSignature::changes(const FrameSignature& before, const FrameSignature& after) {
    PixelRegion region;
    const std::vector<Item>& a = before.items_;
    const std::vector<Item>& b = after.items_;
    // What both begin and end with.
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first].hash == b[first].hash) ++first;
    std::size_t endA = a.size(), endB = b.size();
    while (endA > first && endB > first && a[endA - 1].hash == b[endB - 1].hash) {
        --endA;
        --endB;
    }
    // Between them, each call of `after` is matched to the first equal one
    // of `before` after the last match (an order-keeping match, not always
    // the longest: what it misses is only drawn again).
    std::unordered_map<std::uint64_t, std::deque<std::size_t>> at;
    at.reserve(endA - first);
    for (std::size_t i = first; i < endA; ++i) at[a[i].hash].push_back(i);
    std::vector<bool> matched(endA - first, false);
    std::size_t next = first;
    for (std::size_t j = first; j < endB; ++j) {
        auto it = at.find(b[j].hash);
        bool found = false;
        if (it != at.end()) {
            auto& positions = it->second;
            while (!positions.empty() && positions.front() < next) positions.pop_front();
            if (!positions.empty()) {
                next = positions.front() + 1;
                matched[positions.front() - first] = true;
                positions.pop_front();
                found = true;
            }
        }
        if (!found) region.add(b[j].box);
    }
    for (std::size_t i = first; i < endA; ++i)
        if (!matched[i - first]) region.add(a[i].box);
    region.add(after.pageDamage_);
    // A shadow cast from content blurs its neighbours: where the region
    // touches one, all of it is drawn again (which may touch another).
    std::vector<bool> taken(after.castShadows_.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < after.castShadows_.size(); ++i) {
            if (taken[i] || !region.intersects(after.castShadows_[i])) continue;
            taken[i] = true;
            region.add(after.castShadows_[i]);
            grew = true;
        }
    }
    return region;
}

}  // namespace kit
