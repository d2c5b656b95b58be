#pragma once
// What a frame asks of Cairo and Pango, written down as plain data: the
// painter's calls on its canvas, with text and shapes resolved to what a
// program using Cairo and Pango directly would pass them. A bare program
// replays it (BareReplay) to time the floor the painter is measured
// against; a file of it (toJson) takes a frame to a separate process.
//
// Knows nothing of the kit: only the standard library and JSON.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bench {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// One element of a path, as cairo builds it.
struct PathStep {
    enum Kind { Move, Line, Curve, Quad, ArcCw, ArcCcw, Close };
    int kind = Move;
    double v[6] = {0, 0, 0, 0, 0, 0};  // Move/Line: x y; Curve: c1 c2 end; Quad: c end; Arc: cx cy r a0 a1
};

struct PathStyle {
    bool fill = false, stroke = false, evenOdd = false;
    Rgba fillColor, strokeColor;
    double lineWidth = 1, dashPhase = 0;
    std::vector<double> dash;
    int join = 0, cap = 0;  // cairo's enums
};

// A text as Pango lays it out: font runs by byte range, the paragraph
// settings, the width it wraps in, and where its top left goes.
struct TextRun {
    std::size_t start = 0, end = 0;  // bytes
    std::string family;
    double size = 17;
    bool bold = false;
    Rgba color;
    bool underline = false, strikethrough = false;
};
struct Text {
    std::string text;
    std::string family;  // the layout's base font
    double size = 17;
    bool bold = false;
    std::vector<TextRun> runs;
    int alignment = 0;      // 0 left, 1 centre, 2 right, 3 justified
    bool charWrap = false;  // else word-then-character
    int lines = 0;          // 0: as many as needed
    int ellipsize = 0;      // PangoEllipsizeMode, when the lines are limited
    double width = 0;       // 0: no wrapping
    double lineSpacing = 0, kerning = 0;
    double x = 0, y = 0;
};

// A picture: its pixels (premultiplied ARGB32, in process) or a PNG file
// (for a separate process). A picture the app downloaded has its address:
// a program in a process of its own downloads and decodes it as the app did.
struct Picture {
    std::string file;
    std::string url;
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

struct Op {
    enum Kind {
        Save, Restore, Transform, BeginGroup, EndGroup, Clip, Fill, Stroke, Path, Shadow, Image, Draw,
        BeginContentShadow, EndContentShadow
    };
    int kind = Save;
    // Transform: a b c d tx ty. BeginGroup: alpha. Clip/Fill: x y w h radius
    // (+ r g b a). Stroke: x y w h radius width r g b a. Shadow: r g b a
    // (alpha with the opacity) dx dy radius. Image: x y w h (where it
    // lands). BeginContentShadow: x y w h. EndContentShadow: as Shadow.
    std::vector<double> v;
    int index = -1;  // Path/Shadow: paths; Path: also styles; Image: pictures; Draw: texts
};

struct DrawList {
    double width = 0, height = 0, scale = 2;  // points, pixels per point
    std::vector<Op> ops;
    std::vector<std::vector<PathStep>> paths;
    std::vector<PathStyle> styles;  // one per Path op, by its index
    std::vector<Text> texts;
    std::vector<Picture> pictures;
};

// Pictures go as file names; writing them is the recorder's business.
nlohmann::json toJson(const DrawList& list);
DrawList fromJson(const nlohmann::json& j);

}  // namespace bench
