#include "kit/foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/foundation/BoundedJson.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace kit {

namespace {
std::string filePath() { return Paths::preferences() + "/defaults.json"; }
}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults* d = [] {
        auto* u = new UserDefaults();
        u->reload();
        return u;
    }();
    return *d;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number()) return it->dump();
    if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
    return std::nullopt;
}

nlohmann::json UserDefaults::objectForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nlohmann::json() : *it;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const auto s = it->get<std::string>();
        return s == "1" || s == "YES" || s == "yes" || s == "true";
    }
    return false;
}

long long UserDefaults::integerForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (it->is_number()) return it->get<long long>();
    if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    return 0;
}

void UserDefaults::setObject(const std::string& key, const nlohmann::json& value) {
    if (value.is_null())
        values_.erase(key);
    else
        values_[key] = value;
}

void UserDefaults::removeObjectForKey(const std::string& key) { values_.erase(key); }

bool UserDefaults::synchronize() {
    // Write to a temporary file and rename, so a crash never leaves half a
    // file. The file holds the user's identifiers: readable by its owner only,
    // also when an older version left it (or its temporary) wider open.
    const std::string path = filePath();
    const std::string tmp = path + ".tmp";
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::line("user defaults: cannot write " + tmp);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    std::error_code ec;
    if (!ok) {
        Log::line("user defaults: cannot write " + tmp);
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

void UserDefaults::reload() {
    values_ = nlohmann::json::object();
    // A file an older version left readable to others is closed up at once.
    ::chmod(filePath().c_str(), 0600);
    std::ifstream in(filePath(), std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto j = BoundedJson::parse(text);
    if (j && j->is_object())
        values_ = std::move(*j);
    else
        Log::line("user defaults: unreadable file ignored");
}

void UserDefaults::clear() {
    values_ = nlohmann::json::object();
    std::error_code ec;
    std::filesystem::remove(filePath(), ec);
}

}  // namespace kit
