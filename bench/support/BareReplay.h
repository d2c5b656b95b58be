#pragma once
// A draw list drawn with Cairo and Pango and nothing between: what a program
// written for this one picture would do. Fonts are set up as the app sets
// them up (same families, no hinting, 72 dpi), so both draw the same pixels
// and time the same work.
//
// A warm frame uses what a frame-after-frame program keeps: text layouts,
// shadow masks and pictures resampled to the size they show at, each kept
// by its content (a text moved by a scroll keeps its layout). A cold frame
// lays out its text and blurs its shadows again. Pictures are decoded
// once (prepare), from pixels or from PNG files.

#include <cairo.h>

#include <map>
#include <set>
#include <string>
#include <memory>
#include <tuple>
#include <vector>

#include "DrawList.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace bench {

class BareReplay {
public:
    BareReplay();
    ~BareReplay();
    BareReplay(const BareReplay&) = delete;
    BareReplay& operator=(const BareReplay&) = delete;

    // Decodes the list's pictures; false when a file cannot be read.
    // `downloaded` holds the PNG bytes of pictures fetched from their
    // address, by index; those are decoded from the bytes.
    bool prepare(const DrawList& list, const std::map<std::size_t, std::string>& downloaded = {});
    // The same in parts, for a program that fetches pictures while it reads
    // the others: the pictures but those of `later` (by index), then each of
    // those decoded elsewhere (taken over; null draws nothing).
    bool prepareAllBut(const DrawList& list, const std::set<std::size_t>& later);
    void adopt(std::size_t index, cairo_surface_t* picture);
    // PNG bytes decoded; null when they are none.
    static cairo_surface_t* decodePNG(const std::string& bytes);
    // Draws the list into `cr` (device pixels: the list's scale is applied
    // here). `warm` uses and keeps layouts and shadow masks.
    void draw(const DrawList& list, cairo_t* cr, bool warm);
    // A new surface of the list's size in pixels, drawn once.
    cairo_surface_t* render(const DrawList& list, bool warm);

private:
    struct Mask {
        cairo_surface_t* surface = nullptr;
        int x = 0, y = 0;
    };
    static std::string contentKey(const Text& text);
    PangoLayout* layout(const Text& text);
    void showText(cairo_t* cr, const Text& text, PangoLayout* layout);
    const PangoFontDescription* font(const std::string& family, double size, bool bold);
    Mask shapeMask(const cairo_matrix_t& m, const std::vector<PathStep>& path, double sigma);
    void shadow(cairo_t* cr, const Op& op, const std::vector<PathStep>& path, bool warm);
    void endContentShadow(cairo_t* cr, const Op& op);
    void image(cairo_t* cr, const Op& op);

    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::map<std::tuple<std::string, double, bool>, PangoFontDescription*> fonts_;
    std::vector<cairo_surface_t*> pictures_;
    std::map<std::tuple<int, int, int>, cairo_surface_t*> scaled_;  // picture, width, height
    std::map<std::string, PangoLayout*> layouts_;                   // by content (contentKey)
    std::map<std::string, Mask> masks_, frameMasks_;                // by shape, scale, sub-pixel place
};

// Pixels of two ARGB32 surfaces that differ by more than 2 in a channel
// (all of them when the sizes differ): how far two frames are from being
// the same picture.
int pixelsOff(cairo_surface_t* a, cairo_surface_t* b);

}  // namespace bench
