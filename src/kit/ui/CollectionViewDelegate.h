#pragma once
#include <optional>

#include "kit/ui/Geometry.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollViewDelegate.h"

namespace kit {

class CollectionView;
class CollectionViewCell;

// All optional; the flow-layout questions fall back to the layout's values
// when they answer nullopt.
class CollectionViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual void didSelectItemAtIndexPath(CollectionView& cv, const IndexPath& ip) {}
    virtual void didDeselectItemAtIndexPath(CollectionView& cv, const IndexPath& ip) {}
    virtual void willDisplayCell(CollectionView& cv, CollectionViewCell& cell, const IndexPath& ip) {}
    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) { return std::nullopt; }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& cv, long section) { return std::nullopt; }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& cv, long section) { return std::nullopt; }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& cv, long section) { return std::nullopt; }
};

}  // namespace kit
