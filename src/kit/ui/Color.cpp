#include "kit/ui/Color.h"

#include <cctype>
#include <algorithm>
#include <cmath>

namespace kit {

Color Color::fromHexString(const std::string& text, Color fallback) {
    std::string s;
    for (char ch : text)
        if (!std::isspace(static_cast<unsigned char>(ch))) s += ch;
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
    if (s.size() != 6) return fallback;
    std::uint32_t v = 0;
    for (char ch : s) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return fallback;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return fromHex(v);
}

Color Color::fromHexString(const std::string& text) { return fromHexString(text, clear()); }

std::uint32_t Color::hex() const {
    auto c = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return static_cast<std::uint32_t>(std::lround(v * 255.0));
    };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

bool Color::operator==(const Color& o) const {
    auto eq = [](double x, double y) { return std::fabs(x - y) < 1e-3; };
    return eq(r, o.r) && eq(g, o.g) && eq(b, o.b) && eq(a, o.a);
}

}  // namespace kit
