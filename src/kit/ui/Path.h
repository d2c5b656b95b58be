#pragma once
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {

// A vector path as a shape layer holds it. Angles are in radians, measured
// from the positive x axis towards the positive y axis (downwards on the
// screen); `clockwise` means increasing angle, as UIKit draws in its flipped
// coordinates (Cairo: cairo_arc for clockwise, cairo_arc_negative otherwise).
class Path {
public:
    enum class Op { MoveTo, LineTo, CurveTo, QuadTo, Arc, Close };
    struct Element {
        Op op;
        Point p;             // end point (MoveTo/LineTo/CurveTo/QuadTo), centre (Arc)
        Point c1, c2;        // control points (CurveTo: c1,c2; QuadTo: c1)
        double radius = 0;   // Arc
        double startAngle = 0, endAngle = 0;
        bool clockwise = true;
        bool operator==(const Element&) const = default;
    };

    Path() = default;
    static Path rect(const Rect& r);
    static Path roundedRect(const Rect& r, double radius);
    static Path oval(const Rect& r);
    static Path line(Point from, Point to);

    Path& moveTo(Point p);
    Path& lineTo(Point p);
    Path& curveTo(Point end, Point control1, Point control2);
    Path& quadTo(Point end, Point control);
    // Joins the current point to the arc's start with a straight line when a
    // current point exists (as addArcWithCenter:radius:startAngle:endAngle:clockwise:).
    Path& arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    Path& close();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    // Approximate bounding box of the points, control points and arcs.
    Rect bounds() const;
    bool operator==(const Path&) const = default;

private:
    std::vector<Element> elements_;
};

}  // namespace kit
