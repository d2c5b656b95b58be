#pragma once
#include <optional>
#include <vector>

#include "kit/ui/Canvas.h"
#include "kit/ui/Path.h"
#include "kit/ui/View.h"

namespace kit {

// A shape layer as a view: a path in the view's coordinates, filled then
// stroked. Like a layer it takes no touches. The fill is black unless set
// (nullopt for none); there is no stroke unless set.
class ShapeView : public View {
public:
    ShapeView();
    explicit ShapeView(const Rect& frame);
    std::string className() const override { return "ShapeView"; }

    Path path;
    std::optional<Color> fillColor = Color::black();
    std::optional<Color> strokeColor;
    double lineWidth = 1;
    std::vector<double> lineDashPattern;
    double lineDashPhase = 0;
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    bool evenOddFill = false;

    ShapeStyle style() const;
    void draw(Canvas& canvas, const Rect& dirty) override;
};

}  // namespace kit
