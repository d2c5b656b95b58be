#include "kit/render/Renderer.h"

#include <cstring>
#include <memory>

#include "kit/render/FontSystem.h"
#include "kit/render/ImageCodec.h"
#include "kit/render/PangoTextEngine.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageRepresentation.h"
#include "kit/ui/TextEngine.h"

namespace kit {
namespace {

bool gInstalled = false;

std::optional<Bitmap> decodeToBitmap(const std::string& bytes) {
    Surface surface = ImageCodec::decode(bytes);
    if (!surface) return std::nullopt;
    surface.flush();
    Bitmap bitmap;
    bitmap.width = surface.width();
    bitmap.height = surface.height();
    bitmap.argb.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    const unsigned char* data = surface.data();
    const int stride = surface.stride();
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(bitmap.argb.data() + static_cast<std::size_t>(y) * bitmap.width, data + y * stride,
                    static_cast<std::size_t>(bitmap.width) * 4);
    return bitmap;
}

std::optional<std::string> encodeBitmapPNG(const Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.argb.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height)
        return std::nullopt;
    Surface surface(bitmap.width, bitmap.height);
    if (!surface) return std::nullopt;
    surface.flush();
    unsigned char* data = surface.data();
    const int stride = surface.stride();
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(data + y * stride, bitmap.argb.data() + static_cast<std::size_t>(y) * bitmap.width,
                    static_cast<std::size_t>(bitmap.width) * 4);
    surface.markDirty();
    std::vector<std::uint8_t> png = ImageCodec::encodePNG(surface);
    if (png.empty()) return std::nullopt;
    return std::string(png.begin(), png.end());
}

}  // namespace

void Renderer::install() {
    gInstalled = true;
    FontSystem::shared();
    setTextEngine(std::make_shared<PangoTextEngine>());
    Image::setDecoder(decodeToBitmap);
    ImageRepresentation::setPNGEncoder(encodeBitmapPNG);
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
