#pragma once
#include <string>

// The host of the letter panel: told the chosen letter, or the empty text
// for "全部".
class WordViewDelegate {
public:
    virtual ~WordViewDelegate() = default;
    virtual void chooseWord(const std::string& word) = 0;
};
