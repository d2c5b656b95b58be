#pragma once
#include "kit/ui/Geometry.h"

namespace kit {

enum class ScrollDirection { Vertical, Horizontal };

// Line-by-line layout of a collection view. The delegate may give
// per-item sizes and per-section insets and spacings instead.
//
// Vertical: items fill rows from the left; the free space of a row is
// spread evenly between its items (a row of one item is centred), and rows
// are minimumLineSpacing apart. Horizontal: the same with columns.
class CollectionViewFlowLayout {
public:
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size headerReferenceSize;
    Size footerReferenceSize;
};

}  // namespace kit
