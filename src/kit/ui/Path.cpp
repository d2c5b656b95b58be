#include "kit/ui/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

Path Path::rect(const Rect& r) {
    Path p;
    p.moveTo({r.minX(), r.minY()}).lineTo({r.maxX(), r.minY()}).lineTo({r.maxX(), r.maxY()})
        .lineTo({r.minX(), r.maxY()}).close();
    return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
    radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    if (radius <= 0) return rect(r);
    const double pi = std::numbers::pi;
    Path p;
    p.moveTo({r.minX() + radius, r.minY()});
    p.lineTo({r.maxX() - radius, r.minY()});
    p.arc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
    p.lineTo({r.maxX(), r.maxY() - radius});
    p.arc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    p.lineTo({r.minX() + radius, r.maxY()});
    p.arc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
    p.lineTo({r.minX(), r.minY() + radius});
    p.arc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
    p.close();
    return p;
}

Path Path::oval(const Rect& r) {
    // Four cubic quarter arcs (kappa approximation).
    const double k = 0.5522847498;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    Path p;
    p.moveTo({cx + rx, cy});
    p.curveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.curveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.curveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.curveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.close();
    return p;
}

Path Path::line(Point from, Point to) {
    Path p;
    p.moveTo(from).lineTo(to);
    return p;
}

Path& Path::moveTo(Point p) {
    elements_.push_back({Op::MoveTo, p, {}, {}});
    return *this;
}

Path& Path::lineTo(Point p) {
    elements_.push_back({Op::LineTo, p, {}, {}});
    return *this;
}

Path& Path::curveTo(Point end, Point control1, Point control2) {
    elements_.push_back({Op::CurveTo, end, control1, control2});
    return *this;
}

Path& Path::quadTo(Point end, Point control) {
    elements_.push_back({Op::QuadTo, end, control, {}});
    return *this;
}

Path& Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Element e{Op::Arc, center, {}, {}};
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    elements_.push_back(e);
    return *this;
}

Path& Path::close() {
    elements_.push_back({Op::Close, {}, {}, {}});
    return *this;
}

Rect Path::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        } else {
            x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
        }
    };
    for (const auto& e : elements_) {
        switch (e.op) {
        case Op::MoveTo:
        case Op::LineTo: add(e.p); break;
        case Op::CurveTo: add(e.p); add(e.c1); add(e.c2); break;
        case Op::QuadTo: add(e.p); add(e.c1); break;
        case Op::Arc: {
            // Sample the arc; exact enough for a bounding box.
            double a0 = e.startAngle, a1 = e.endAngle;
            const double twoPi = 2 * std::numbers::pi;
            double sweep = e.clockwise ? a1 - a0 : a0 - a1;
            while (sweep < 0) sweep += twoPi;
            if (sweep > twoPi) sweep = twoPi;
            const int steps = 32;
            for (int i = 0; i <= steps; ++i) {
                double a = a0 + (e.clockwise ? 1 : -1) * sweep * i / steps;
                add({e.p.x + e.radius * std::cos(a), e.p.y + e.radius * std::sin(a)});
            }
            break;
        }
        case Op::Close: break;
        }
    }
    if (!any) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace kit
