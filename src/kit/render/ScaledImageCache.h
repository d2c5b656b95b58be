#pragma once
#include <cairo.h>

#include <cstddef>
#include <list>
#include <memory>
#include <tuple>
#include <map>

#include "kit/ui/Image.h"

namespace kit {

// Images drawn smaller than their pixels, resampled once at the size they
// are shown at. Good-quality downscaling is by far the most expensive part
// of a frame; an icon shown at the same size frame after frame is scaled
// only the first time.
class ScaledImageCache {
public:
    static ScaledImageCache& shared();
    explicit ScaledImageCache(std::size_t maxBytes = 48u << 20) : maxBytes_(maxBytes) {}

    // A Cairo surface over the bitmap's own pixels (no copy); it keeps the
    // bitmap alive while Cairo holds it. Null for an empty bitmap.
    static std::shared_ptr<cairo_surface_t> wrap(const std::shared_ptr<const Bitmap>& bitmap);

    // The bitmap resampled to width × height pixels (both no larger than
    // the bitmap's); null when it cannot be made.
    std::shared_ptr<cairo_surface_t> get(const std::shared_ptr<const Bitmap>& bitmap, int width, int height);

    void clear();
    std::size_t size() const { return map_.size(); }

private:
    using Key = std::tuple<const Bitmap*, int, int>;
    using Order = std::list<Key>;
    struct Entry {
        std::weak_ptr<const Bitmap> source;
        std::shared_ptr<cairo_surface_t> surface;
        std::size_t bytes;
        Order::iterator position;
    };
    void evict(const Key& key);
    void dropOrphans();

    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    Order order_;  // front = most recent
    std::map<Key, Entry> map_;
};

}  // namespace kit
