#pragma once
// Comparing what a window shows with a whole repaint: pixel differences,
// and a frame scaled into a window's pixels all at once.
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kit/foundation/Clock.h"
#include "kit/foundation/RunLoop.h"
#include "kit/render/Renderer.h"
#include "kit/render/Surface.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"

namespace kittest {

// A fresh world for a window's frames: the render layer installed, SDL's
// video without a display, the main run loop emptied and on a manual
// clock, the screen and the application as at start.
inline void freshWindowWorld() {
    kit::installRenderer();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    kit::RunLoop::main().reset();
    kit::RunLoop::main().setClock(std::make_shared<kit::ManualClock>());
    kit::Screen::main().reset();
    kit::Application::shared().reset();
}

// How many pixels of `a` and `b` differ, and where the first one is.
struct Difference {
    long count = 0;
    int x = -1, y = -1;
    std::uint32_t was = 0, is = 0;
};

// `frame` scaled to a window of `w` x `h` pixels, all at once, a window
// pixel moving on `step` frame pixels. Written out here rather than taken
// from the window's code, so that a fault there (the edge not carried
// outwards, a step worked out loosely) shows against it.
inline kit::Surface scaledWhole(const kit::Surface& frame, int w, int h, double step) {
    kit::Surface out(w, h, 1.0);
    cairo_t* cr = cairo_create(out.get());
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, frame.get(), 0, 0);
    cairo_matrix_t toFrame;
    cairo_matrix_init_scale(&toFrame, step, step);
    cairo_pattern_set_matrix(cairo_get_source(cr), &toFrame);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    out.flush();
    return out;
}

inline Difference compare(const kit::Surface& a, const kit::Surface& b) {
    Difference d;
    a.flush();
    b.flush();
    if (a.width() != b.width() || a.height() != b.height()) return {-1};
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(a.row(y));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(b.row(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] == rb[x]) continue;
            if (d.count++ == 0) {
                d.x = x;
                d.y = y;
                d.was = ra[x];
                d.is = rb[x];
            }
        }
    }
    return d;
}

}  // namespace kittest
