#include "kit/ui/ShapeView.h"

namespace kit {

ShapeView::ShapeView() { userInteractionEnabled = false; }

ShapeView::ShapeView(const Rect& frame) : View(frame) { userInteractionEnabled = false; }

ShapeStyle ShapeView::style() const {
    ShapeStyle s;
    s.fill = fillColor;
    s.stroke = strokeColor;
    s.lineWidth = lineWidth;
    s.dash = lineDashPattern;
    s.dashPhase = lineDashPhase;
    s.lineJoin = lineJoin;
    s.lineCap = lineCap;
    s.evenOdd = evenOddFill;
    return s;
}

void ShapeView::draw(Canvas& canvas, const Rect& dirty) {
    if (path.isEmpty()) return;
    canvas.drawPath(path, style());
}

}  // namespace kit
