#pragma once
#include <memory>
#include <string>

#include "catalogue/MyGameCell.h"

// The row of MyGameCell as the results of the search for games to add show
// it, across the whole screen: the toggle at the right edge, and every
// refused add or removal reported with the service's message.
class SearchMyGameCell : public MyGameCell {
public:
    // Use initWithReuseIdentifier.
    explicit SearchMyGameCell(const std::string& reuseIdentifier) : MyGameCell(reuseIdentifier) {}
    static std::shared_ptr<SearchMyGameCell> initWithReuseIdentifier(const std::string& reuseIdentifier);
    std::string className() const override { return "SearchMyGameCell"; }

protected:
    double toggleX(double W) const override { return W - 30; }
    double ruleWidth(double W) const override { return W; }
    Refusal refusal() const override;
};
