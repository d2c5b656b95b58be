/*
 * Keeps bitmaps resampled to smaller sizes as Cairo surfaces, keyed by bitmap address and target
 * size, within a byte budget. get() returns a kept surface when its weak pointer still yields that
 * bitmap. Otherwise it wraps the bitmap's pixels without copying, paints them scaled into a new
 * surface, and keeps the result when it is small enough. map_ and order_ describe the same
 * entries: each entry holds its position in the recency list. evict(), dropOrphans() and clear()
 * update map_, order_ and bytes_ together.
 */
#include "kit/render/ScaledImageCache.h"

namespace kit {
namespace {
// Only this key's address matters: it names the slot on a surface where wrap() stores the bitmap
// it keeps alive.
const cairo_user_data_key_t kBitmapKey{};
}

ScaledImageCache& ScaledImageCache::shared() {
    // Created once and never destroyed.
    static ScaledImageCache* cache = new ScaledImageCache();
    return *cache;
}

std::shared_ptr<cairo_surface_t> ScaledImageCache::wrap(const std::shared_ptr<const Bitmap>& bitmap) {
    // The pixel buffer must hold at least width × height values; a 10 × 10 bitmap needs 100.
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 ||
        bitmap->argb.size() < static_cast<std::size_t>(bitmap->width) * bitmap->height)
        return nullptr;
    auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap->argb.data()));
    // Cairo only reads a surface used as a source.
    cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, bitmap->width,
                                                             bitmap->height, bitmap->width * 4);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The heap-held shared_ptr holds the bitmap alive until Cairo destroys the surface and calls
    // the deleter.
    auto* keep = new std::shared_ptr<const Bitmap>(bitmap);
    cairo_surface_set_user_data(s, &kBitmapKey, keep,
                                [](void* p) { delete static_cast<std::shared_ptr<const Bitmap>*>(p); });
    return std::shared_ptr<cairo_surface_t>(s, cairo_surface_destroy);
}

std::shared_ptr<cairo_surface_t> ScaledImageCache::get(const std::shared_ptr<const Bitmap>& bitmap, int width,
                                                       int height) {
    if (!bitmap || width <= 0 || height <= 0 || width > bitmap->width || height > bitmap->height) return nullptr;
    const Key key{bitmap.get(), width, height};
    auto it = map_.find(key);
    if (it != map_.end()) {
        // A key holds only an address, so the weak pointer confirms the same bitmap still owns it.
        if (it->second.source.lock() == bitmap) {
            order_.splice(order_.begin(), order_, it->second.position);
            return it->second.surface;
        }
        evict(key);  // another bitmap now lives at that address
    }

    auto source = wrap(bitmap);
    if (!source) return nullptr;
    cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scaled);
        return nullptr;
    }
    cairo_t* cr = cairo_create(scaled);
    // For example, 200 × 100 drawn at 50 × 25 gives factors of 0.25 and 0.25.
    cairo_scale(cr, static_cast<double>(width) / bitmap->width, static_cast<double>(height) / bitmap->height);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    // PAD repeats the edge pixels, so the borders do not fade into transparency outside the
    // source.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(scaled);
    std::shared_ptr<cairo_surface_t> result(scaled, cairo_surface_destroy);

    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(scaled)) * height;
    // With the default 48 MiB budget, the limit is 12 MiB; a 2000 × 2000 result (16 MB) is
    // returned but not kept.
    if (bytes > maxBytes_ / 4) return result;  // too big to keep
    dropOrphans();
    order_.push_front(key);
    map_.emplace(key, Entry{bitmap, result, bytes, order_.begin()});
    bytes_ += bytes;
    while (bytes_ > maxBytes_ && !order_.empty()) evict(order_.back());
    return result;
}

void ScaledImageCache::evict(const Key& key) {
    auto it = map_.find(key);
    if (it == map_.end()) return;
    bytes_ -= it->second.bytes;
    order_.erase(it->second.position);
    map_.erase(it);
}

// An entry whose picture is gone can never be asked for again: a screen
// that comes back decodes its pictures anew. Kept, such entries would fill
// the cache to its limit over a long session.
void ScaledImageCache::dropOrphans() {
    for (auto it = map_.begin(); it != map_.end();) {
        if (it->second.source.expired()) {
            bytes_ -= it->second.bytes;
            order_.erase(it->second.position);
            it = map_.erase(it);
        } else {
            ++it;
        }
    }
}

void ScaledImageCache::clear() {
    // Surfaces already handed out live on through their own shared_ptr.
    map_.clear();
    order_.clear();
    bytes_ = 0;
}

}  // namespace kit
