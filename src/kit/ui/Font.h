#pragma once
#include <string>

namespace kit {

// A font: family ("" = the system font), size in points, bold.
struct Font {
    std::string family;
    double size = 17.0;
    bool isBold = false;

    static Font system(double size) { return Font{"", size, false}; }
    static Font bold(double size) { return Font{"", size, true}; }
    static Font named(const std::string& family, double size) { return Font{family, size, false}; }

    bool isSystem() const { return family.empty(); }
    Font withSize(double s) const { return Font{family, s, isBold}; }
    bool operator==(const Font&) const = default;
};

}  // namespace kit
