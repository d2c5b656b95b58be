#pragma once

namespace kit {

// Puts the render layer in charge of text and images. Call once at start,
// before any view is measured or an image decoded (the app's main() and
// every test binary that lays out or draws views):
//   - installs PangoTextEngine, so text is measured with the layouts that
//     draw it;
//   - installs the image decoder (PNG through Cairo, JPEG through libjpeg),
//     for images and for the image loader, which decodes off the main thread;
//   - sets up the shared fonts (FontSystem).
// Calling it again installs the same again (after a test swapped one out).
class Renderer {
public:
    static void install();
    static bool installed();
};

// Shorthand for Renderer::install().
inline void installRenderer() { Renderer::install(); }

}  // namespace kit
