#include "kit/render/TextLayoutCache.h"

#include "kit/render/CacheKey.h"

namespace kit {
namespace {

void putString(std::string& k, const std::string& s) {
    appendBytes(k, s.size());
    k.append(s);
}

void putFont(std::string& k, const Font& f) {
    putString(k, f.family);
    appendBytes(k, f.size);
    appendBytes(k, f.isBold);
}

void putColor(std::string& k, const Color& c) {
    appendBytes(k, c.r);
    appendBytes(k, c.g);
    appendBytes(k, c.b);
    appendBytes(k, c.a);
}

template <class T>
void putOpt(std::string& k, const std::optional<T>& v) {
    appendBytes(k, v.has_value());
    if (v) appendBytes(k, *v);
}

}  // namespace

TextLayoutCache& TextLayoutCache::shared() {
    static TextLayoutCache* cache = new TextLayoutCache();  // lives for the process
    return *cache;
}

std::string TextLayoutCache::key(const AttributedString& text, const TextStyle& style, double width) {
    std::string k;
    k.reserve(text.text().size() + 96 + text.spans().size() * 64);
    putString(k, text.text());
    appendBytes(k, width > 0 ? width : 0.0);
    putFont(k, style.font);
    putColor(k, style.color);
    appendBytes(k, style.alignment);
    appendBytes(k, style.lineBreakMode);
    appendBytes(k, style.numberOfLines);
    appendBytes(k, style.lineSpacing);
    appendBytes(k, style.kerning);
    putOpt(k, text.lineSpacing);
    putOpt(k, text.kerning);
    putOpt(k, text.alignment);
    putOpt(k, text.lineBreakMode);
    for (const auto& span : text.spans()) {
        appendBytes(k, span.range.location);
        appendBytes(k, span.range.length);
        const TextAttributes& a = span.attributes;
        appendBytes(k, a.color.has_value());
        if (a.color) putColor(k, *a.color);
        appendBytes(k, a.font.has_value());
        if (a.font) putFont(k, *a.font);
        putOpt(k, a.underline);
        putOpt(k, a.strikethrough);
    }
    return k;
}

std::shared_ptr<const TextLayout> TextLayoutCache::get(const AttributedString& text, const TextStyle& style,
                                                       double width) {
    std::string k = key(text, style, width);
    auto it = map_.find(k);
    if (it != map_.end()) {
        ++hits_;
        order_.splice(order_.begin(), order_, it->second.position);
        return it->second.layout;
    }
    ++misses_;
    auto layout = std::make_shared<const TextLayout>(text, style, width);
    order_.push_front(k);
    map_.emplace(std::move(k), Entry{layout, order_.begin()});
    while (map_.size() > capacity_ && !order_.empty()) {
        map_.erase(order_.back());
        order_.pop_back();
    }
    return layout;
}

void TextLayoutCache::clear() {
    map_.clear();
    order_.clear();
}

}  // namespace kit
