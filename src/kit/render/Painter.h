#pragma once
#include <string>
#include <vector>

#include "kit/render/PixelRegion.h"
#include "kit/render/Surface.h"
#include "kit/ui/Canvas.h"
#include "kit/ui/View.h"

namespace kit {

// Draws view trees. For each visible view (not hidden, alpha >= 0.01), in
// its superview's bounds coordinates: the view's transform to the
// superview (frame origin, bounds origin, transform about the centre),
// then its shadow, its clip when masksToBounds (rounded by cornerRadius),
// its background (rounded by cornerRadius), draw(), its subviews in order,
// and its border on top. Alpha applies to a view and its subviews as one.
// Views entirely outside what can be seen are skipped.
class Painter {
public:
    // Draws `view` and its subviews with the canvas in the coordinates of
    // the view's superview.
    static void paint(View& view, Canvas& canvas);
    // Draws `root` with the canvas in root's own bounds coordinates (its
    // frame position and transform are not applied).
    static void paintRoot(View& root, Canvas& canvas);

    // Lays out and draws `root` into a new surface of root's bounds size
    // at `scale` pixels per point, transparent where nothing is drawn.
    static Surface render(View& root, double scale = 2.0);
    // Same, into an existing surface (cleared first unless `clear` is false).
    static void renderInto(View& root, Surface& surface, bool clear = true);
    // Draws only the pixels of `region` (cleared first unless an opaque
    // root covers them), keeping the rest of the surface: the same pixels
    // there as a whole frame would give.
    static void renderInto(View& root, Surface& surface, const PixelRegion& region);

    // The views a frame of `root` draws (laid out first), in the order it
    // draws them: those not culled as above. Draws nothing. Main thread.
    static std::vector<View*> drawnViews(View& root);
};

// The view tree under `root` as ARGB32 pixels at scale 2 (the default
// screen); read pixels with Surface::colorAt(Point in points).
Surface renderToSurface(View& root, double scale = 2.0);
// The same written as a PNG file; false when the file cannot be written.
bool renderToPNG(View& root, const std::string& path, double scale = 2.0);

}  // namespace kit
