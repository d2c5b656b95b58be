#pragma once
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "kit/render/TextLayout.h"

namespace kit {

// Keeps recently used text layouts, so that a label measured during layout
// and drawn in every frame is laid out by Pango once. Keyed by the text,
// its ranges, the style and the width; least recently used go first.
class TextLayoutCache {
public:
    static TextLayoutCache& shared();

    explicit TextLayoutCache(std::size_t capacity = 2048) : capacity_(capacity) {}

    std::shared_ptr<const TextLayout> get(const AttributedString& text, const TextStyle& style, double width);

    void clear();
    std::size_t size() const { return map_.size(); }
    std::size_t hits() const { return hits_; }
    std::size_t misses() const { return misses_; }

private:
    using Order = std::list<std::string>;
    struct Entry {
        std::shared_ptr<const TextLayout> layout;
        Order::iterator position;
    };
    static std::string key(const AttributedString& text, const TextStyle& style, double width);

    std::size_t capacity_;
    Order order_;  // front = most recent
    std::unordered_map<std::string, Entry> map_;
    std::size_t hits_ = 0, misses_ = 0;
};

}  // namespace kit
