#pragma once
#include <memory>
#include <string>

#include "kit/ui/IndexPath.h"

namespace kit {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(TableView& tv) { return 1; }
    virtual long numberOfRowsInSection(TableView& tv, long section) = 0;
    // A null cell is replaced by an empty one.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) = 0;
    // Rows can be edited (swiped) unless this says no; commitEditingStyle
    // receives the delete.
    virtual bool canEditRowAtIndexPath(TableView& tv, const IndexPath& ip) { return true; }
    virtual void commitEditingStyle(TableView& tv, TableViewCellEditingStyle style, const IndexPath& ip) {}
};

}  // namespace kit
