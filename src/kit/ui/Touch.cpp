#include "kit/ui/Touch.h"

#include "kit/ui/View.h"

namespace kit {

Point Touch::locationIn(const View* v) const { return v ? v->convertPointFrom(location, nullptr) : location; }

Point Touch::previousLocationIn(const View* v) const {
    return v ? v->convertPointFrom(previousLocation, nullptr) : previousLocation;
}

}  // namespace kit
