#pragma once
#include <string>

#include "kit/ui/AttributedString.h"

namespace kit {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView& tv) { return true; }
    virtual void textViewDidBeginEditing(TextView& tv) {}
    virtual bool textViewShouldEndEditing(TextView& tv) { return true; }
    virtual void textViewDidEndEditing(TextView& tv) {}
    virtual bool shouldChangeTextInRange(TextView& tv, AttributedString::Range range, const std::string& replacement) {
        return true;
    }
    virtual void textViewDidChange(TextView& tv) {}
};

}  // namespace kit
