#pragma once
#include <cstdint>
#include <string>

namespace kit {

// An RGBA colour, components 0..1.
struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}

    // 0xRRGGBB.
    static constexpr Color fromHex(std::uint32_t rgb, double alpha = 1.0) {
        return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
    }
    // "#RRGGBB", "RRGGBB" or "0xRRGGBB" (case-insensitive); `fallback` for
    // any other text.
    static Color fromHexString(const std::string& text, Color fallback);
    static Color fromHexString(const std::string& text);  // clear when unreadable
    static constexpr Color fromWhite(double white, double alpha = 1.0) { return {white, white, white, alpha}; }

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    // Placeholder text of text fields.
    static constexpr Color placeholderGray() { return {0.7, 0.7, 0.7, 1}; }
    // The default tint of controls (the system blue).
    static constexpr Color systemBlue() { return fromHex(0x007aff); }

    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    constexpr bool isClear() const { return a <= 0.0; }
    // 0xRRGGBB of the rounded components.
    std::uint32_t hex() const;

    // Equal when every component agrees to 1/1000.
    bool operator==(const Color& o) const;
};

}  // namespace kit
