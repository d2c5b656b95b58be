#pragma once
#include <functional>
#include <optional>
#include <string>

namespace kit {

// The system pasteboard (text only). Text set here can also go to a
// mirror outside the app: the desktop's clipboard while a window shows it.
class Pasteboard {
public:
    using Mirror = std::function<void(const std::string& text)>;

    static Pasteboard& general();

    const std::optional<std::string>& string() const { return string_; }
    void setString(const std::string& text);
    bool hasStrings() const { return string_.has_value(); }
    // Grows with every change.
    long changeCount() const { return changeCount_; }
    void clear();
    // Called with every text set from now on (null: none).
    void setMirror(Mirror mirror) { mirror_ = std::move(mirror); }

private:
    Pasteboard() = default;
    std::optional<std::string> string_;
    long changeCount_ = 0;
    Mirror mirror_;
};

}  // namespace kit
