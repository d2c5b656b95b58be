#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kit {

// RFC 3986: everything except ALPHA / DIGIT / "-" / "." / "_" / "~" escaped,
// plus any characters listed in `keep`.
std::string percentEncode(const std::string& s, const std::string& keep = "");
// The same appended to `out`.
void appendPercentEncoded(std::string& out, const std::string& s, const std::string& keep = "");
std::string percentDecode(const std::string& s, bool plusIsSpace = false);
std::vector<std::string> split(const std::string& s, const std::string& sep);
std::string replaceAll(std::string s, const std::string& from, const std::string& to);
bool startsWith(const std::string& s, const std::string& prefix);
bool endsWith(const std::string& s, const std::string& suffix);
// Leading number of a text (as NSString's doubleValue/intValue): "12abc"->12, ""->0.
double leadingDouble(const std::string& s);
long long leadingInt(const std::string& s);
// Number of UTF-8 code points.
std::size_t utf8Length(const std::string& s);

// Whether `s` is well-formed UTF-8 (no stray or missing continuation byte,
// no overlong form, no surrogate, nothing past U+10FFFF).
bool isValidUtf8(std::string_view s);
// `s` as well-formed UTF-8: each maximal part that is not (a stray byte, a
// cut sequence, an overlong form, a surrogate) becomes one U+FFFD, the way
// the Unicode standard recommends. Text from outside (decoded addresses,
// bytes another app or the disk hands over) goes through this before it
// enters JSON or the log. Well-formed text comes back as it is.
std::string validUtf8(std::string_view s);

// `value` as JSON text (`indent` as json::dump takes it: -1 for one line).
// Never throws: a text in it that is not UTF-8 is written with U+FFFD in
// place of what is not (json::dump with no handler would throw).
std::string jsonText(const nlohmann::json& value, int indent = -1);

struct URL {
    std::string scheme, host, path, query, fragment;
    int port = 0;
    std::string absolute;
    static URL parse(const std::string& text);
};

}  // namespace kit
