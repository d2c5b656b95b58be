#pragma once
#include <string>

#include "kit/ui/AttributedString.h"

namespace kit {

class TextField;

// Every method is optional; the defaults allow everything.
// Ranges count characters (code points).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& field) { return true; }
    virtual void textFieldDidBeginEditing(TextField& field) {}
    virtual bool textFieldShouldEndEditing(TextField& field) { return true; }
    virtual void textFieldDidEndEditing(TextField& field) {}
    virtual bool shouldChangeCharactersInRange(TextField& field, AttributedString::Range range,
                                               const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField& field) { return true; }
    virtual bool textFieldShouldReturn(TextField& field) { return true; }
};

}  // namespace kit
