#include "kit/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "kit/render/FontSystem.h"
#include "kit/render/ImageCodec.h"
#include "kit/net/ImageLoader.h"
#include "kit/render/CairoCanvas.h"
#include "kit/render/Painter.h"
#include "kit/ui/Screen.h"
#include "kit/render/PangoTextEngine.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageRepresentation.h"
#include "kit/ui/TextEngine.h"

namespace kit {
namespace {

bool gInstalled = false;

std::optional<std::string> encodeBitmapPNG(const Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.argb.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
        return std::nullopt;
    Surface surface(bitmap.width, bitmap.height);
    if (!surface) return std::nullopt;
    surface.flush();
    const std::size_t w = static_cast<std::size_t>(bitmap.width);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(surface.row(y), bitmap.argb.data() + static_cast<std::size_t>(y) * w, w * 4);
    surface.markDirty();
    std::vector<std::uint8_t> png = ImageCodec::encodePNG(surface);
    if (png.empty()) return std::nullopt;
    return std::string(png.begin(), png.end());
}

// For images made on the main thread (the cap is read from the settings).
std::optional<Bitmap> decodeToBitmap(const std::string& bytes) {
    try {
        return ImageCodec::decodeBitmap(bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// For the image loader's worker thread (the cap is handed over).
std::optional<Bitmap> decodeOffMain(const std::string& bytes, std::uint64_t maxPixels, std::string& error) {
    return ImageCodec::decodeBitmap(bytes, maxPixels, &error);
}

// A picture of a view as the screen shows it now (for cross-dissolves), at
// the screen's scale; none for a view too large or empty.
std::shared_ptr<const Image> pictureOf(View& view) {
    const Rect b = view.presentedBounds();
    const double scale = std::max(1.0, Screen::main().scale());
    if (!(b.width() > 0) || !(b.height() > 0) || b.width() * scale > 4096 || b.height() * scale > 4096)
        return nullptr;
    Surface surface(static_cast<int>(std::ceil(b.width() * scale)), static_cast<int>(std::ceil(b.height() * scale)),
                    scale);
    if (!surface) return nullptr;
    {
        CairoCanvas canvas(surface);
        // The view in its own bounds: its position, turn and alpha are the cover's.
        canvas.translate(-b.x(), -b.y());
        const double alpha = view.alpha;
        view.alpha = 1;
        const AffineTransform placed = view.presentedTransformToSuperview();
        canvas.concat(placed.inverted());
        Painter::paint(view, canvas);
        view.alpha = alpha;
    }
    surface.flush();
    Bitmap bitmap;
    bitmap.width = surface.width();
    bitmap.height = surface.height();
    bitmap.argb.resize(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(bitmap.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width),
                    surface.row(y), static_cast<std::size_t>(bitmap.width) * 4);
    return Image::fromBitmap(std::move(bitmap), scale);
}

}  // namespace

void Renderer::install() {
    gInstalled = true;
    FontSystem::shared();
    setTextEngine(std::make_shared<PangoTextEngine>());
    Image::setDecoder(decodeToBitmap);
    ImageRepresentation::setPNGEncoder(encodeBitmapPNG);
    ImageLoader::shared().setDecoder(decodeOffMain);
    Animator::setSnapshotter(pictureOf);
}

bool Renderer::installed() { return gInstalled; }

}  // namespace kit

// Sanitizer builds: fontconfig, Pango and Cairo keep font data in caches
// that LeakSanitizer cannot follow and free none of it at exit; so does the
// web engine (WebKitGTK, its JavaScript engine, GTK, GLib, D-Bus) with its
// process-wide state. Read only by LeakSanitizer; an ordinary build never
// calls it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libdbus-1.so\n";
}
