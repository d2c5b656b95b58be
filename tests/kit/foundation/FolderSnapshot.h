#pragma once
// Everything at and under a folder, links not followed: each entry's kind,
// mode and (for files) bytes, by its path from the folder's parent. What a
// link leads to outside the home must look the same after the app ran.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace foundationtests {

inline std::map<std::string, std::string> snapshot(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    auto note = [&](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return;
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(p, std::ios::binary);
            what += " " + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        out[fs::relative(p, fs::path(root).parent_path()).string()] = what;
    };
    note(root);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) note(it->path());
    return out;
}

}  // namespace foundationtests
