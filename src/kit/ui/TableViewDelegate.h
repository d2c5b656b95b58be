#pragma once
#include <memory>
#include <string>

#include "kit/ui/IndexPath.h"
#include "kit/ui/ScrollViewDelegate.h"
#include "kit/ui/TableViewDataSource.h"

namespace kit {

class View;

// All optional. Heights below 0 mean "the table's own default".
class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) { return -1; }
    virtual double heightForHeaderInSection(TableView& tv, long section) { return -1; }
    virtual double heightForFooterInSection(TableView& tv, long section) { return -1; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tv, long section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView& tv, long section) { return nullptr; }
    virtual void willDisplayCell(TableView& tv, TableViewCell& cell, const IndexPath& ip) {}
    virtual void didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {}
    virtual void didDeselectRowAtIndexPath(TableView& tv, const IndexPath& ip) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
        return "删除";
    }
};

}  // namespace kit
