#pragma once
#include <optional>
#include <string>

namespace kit {

// The system pasteboard (text only).
class Pasteboard {
public:
    static Pasteboard& general();

    const std::optional<std::string>& string() const { return string_; }
    void setString(const std::string& text);
    bool hasStrings() const { return string_.has_value(); }
    // Grows with every change.
    long changeCount() const { return changeCount_; }
    void clear();

private:
    Pasteboard() = default;
    std::optional<std::string> string_;
    long changeCount_ = 0;
};

}  // namespace kit
