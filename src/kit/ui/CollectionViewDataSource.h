#pragma once
#include <memory>

#include "kit/ui/IndexPath.h"

namespace kit {

class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSectionsInCollectionView(CollectionView& cv) { return 1; }
    virtual long numberOfItemsInSection(CollectionView& cv, long section) = 0;
    // Usually dequeueReusableCell(identifier, ip). A null cell is replaced
    // by an empty one.
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) = 0;
};

}  // namespace kit
