#pragma once
#include <string>
#include <vector>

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

struct URL {
    std::string scheme, host, path, query, fragment;
    int port = 0;
    std::string absolute;
    static URL parse(const std::string& text);
};

}  // namespace kit
