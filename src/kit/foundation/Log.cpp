#include "kit/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>

#include "kit/foundation/LocalFiles.h"

namespace kit {

namespace {

// A line longer than this (a dumped answer of megabytes) is kept in part:
// the tail and the file stay bounded whatever the service sends.
constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::size_t kTailLines = 500;

struct State {
    std::mutex mu;
    std::deque<std::string> tail;
    std::uint64_t logged = 0;   // lines ever logged
    std::uint64_t written = 0;  // of them, the lines a file has had (or skipped)
    bool echo = std::getenv("VEXO_QUIET") == nullptr;
    bool echoTold = echo;
    int fd = -1;
    std::string path;
    std::size_t size = 0;
    std::size_t maxBytes = Log::kDefaultFileBytes;
};

State& state() {
    static State* s = new State();  // lives until the process ends: threads may log at exit
    return *s;
}

std::string bounded(std::string text) {
    if (text.size() <= kLongestLine) return text;
    const std::size_t all = text.size();
    std::size_t cut = kLongestLine;
    // Not inside a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += " ... (" + std::to_string(all) + " bytes in all)";
    return text;
}

void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The next file after a rotation, under the lock (so nothing is logged
// here), never through a link: a new file where the old one was renamed
// away, or the old one emptied when it could not be.
int openRotatedFile(const std::string& path, bool renamed) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    return ::open(path.c_str(), kFlags | (renamed ? O_CREAT | O_EXCL : O_TRUNC), 0600);
}

// Under the lock.
void writeToFile(State& s, const std::string& masked) {
    if (s.fd < 0) return;
    const std::size_t need = masked.size() + 1;
    if (s.size > 0 && s.size + need > s.maxBytes) {
        // Rotated once: the previous file is kept as ".1", the one before goes.
        ::close(s.fd);
        const bool renamed = ::rename(s.path.c_str(), (s.path + ".1").c_str()) == 0;
        s.fd = openRotatedFile(s.path, renamed);
        s.size = 0;
        if (s.fd < 0) return;
    }
    writeAll(s.fd, masked + "\n");
    s.size += need;
}

void record(const std::string& text, bool toTerminal) {
    std::string masked = bounded(maskSecrets(text));
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.echo || (toTerminal && s.echoTold)) std::fprintf(stderr, "%s\n", masked.c_str());
    ++s.logged;
    if (s.fd >= 0) {
        writeToFile(s, masked);
        s.written = s.logged;
    }
    s.tail.push_back(std::move(masked));
    if (s.tail.size() > kTailLines) s.tail.pop_front();
}

}  // namespace

void Log::line(const std::string& text) { record(text, false); }

void Log::tell(const std::string& text) { record(text, true); }

void Log::setEcho(bool lines, bool told) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    s.echo = lines;
    s.echoTold = told;
}

bool Log::toFile(const std::string& path, std::size_t maxBytes) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
        s.path.clear();
        s.size = 0;
    }
    if (path.empty()) return false;
    // Not under the lock: setting aside writes a line of its own. Anything
    // but a file in the log's place (a link too) is set aside; a file an
    // older run left open to others is closed up.
    const int fd = LocalFiles::openToAppend(path);
    struct stat st {};
    std::lock_guard<std::mutex> lock(s.mu);
    if (fd < 0) return false;
    s.fd = fd;
    s.path = path;
    s.maxBytes = maxBytes > 0 ? maxBytes : kDefaultFileBytes;
    s.size = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // The lines of this run that no file has had yet, oldest first.
    const std::uint64_t unwritten = s.logged - s.written;
    const std::size_t from = unwritten < s.tail.size() ? s.tail.size() - static_cast<std::size_t>(unwritten) : 0;
    for (std::size_t i = from; i < s.tail.size(); ++i) writeToFile(s, s.tail[i]);
    s.written = s.logged;
    return s.fd >= 0;
}

std::string Log::filePath() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.fd >= 0 ? s.path : std::string();
}

std::vector<std::string> Log::recent() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    return {s.tail.begin(), s.tail.end()};
}

void Log::clearRecent() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    s.tail.clear();
}

bool Log::contains(const std::string& needle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    for (const auto& l : s.tail)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

// ---- masking ------------------------------------------------------------------------

namespace {

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSecretKey(std::string_view raw, bool pairForm) {
    std::string key(raw);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const char* const secretKeys[] = {"auth",     "token",     "code",    "sign",
                                             "orderstr", "order_str", "pay_str", "wx_url"};
    for (const char* k : secretKeys)
        if (key == k) return true;
    // Any password field, whatever its prefix (repassword, renewpwd, ...).
    if (key.find("pwd") != std::string::npos || key.find("password") != std::string::npos) return true;
    // The enciphered request text: the key deciphers it.
    return pairForm && key == "data";
}

// End of the JSON string that starts with the quote at `open` (the index
// after its closing quote, or the text's end).
std::size_t stringEnd(const std::string& s, std::size_t open) {
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return s.size();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "key": value members whose key is secret, with `quote` around keys and
// text values: '"' in a JSON text, or '\"' in a JSON text that was itself
// dumped as a string (\"token\":\"v\"; there a key is letters, digits
// and "_" only, so that the scan finds its way back after a stray quote).
std::string maskMembers(const std::string& s, std::string_view quote) {
    if (s.find(quote) == std::string::npos) return s;
    const std::size_t q = quote.size();
    // End of the string that opens at `open` (after its closing quote, or
    // the text's end).
    auto closing = [&](std::size_t open) {
        if (q == 1) return stringEnd(s, open);
        const std::size_t c = s.find(quote, open + q);
        return c == std::string::npos ? s.size() : c + q;
    };
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, q, quote) != 0) {
            out += s[i++];
            continue;
        }
        const std::size_t end = closing(i);
        const std::string_view key(s.data() + i + q, end >= i + 2 * q ? end - i - 2 * q : 0);
        if (q > 1 && !std::all_of(key.begin(), key.end(), isKeyChar)) {
            // Not a key: a dumped text's quotes are found again from the next one.
            out.append(quote);
            i += q;
            continue;
        }
        out.append(s, i, end - i);
        i = end;
        std::size_t j = i;
        while (j < s.size() && isBlank(s[j])) ++j;
        if (j >= s.size() || s[j] != ':' || !isSecretKey(key, false)) continue;
        ++j;
        while (j < s.size() && isBlank(s[j])) ++j;
        if (j >= s.size() || s[j] == '{' || s[j] == '[' || s.compare(j, 4, "null") == 0) continue;
        std::size_t valueEnd = j;
        if (s.compare(j, q, quote) == 0) {
            valueEnd = closing(j);
        } else {
            while (valueEnd < s.size() && !isBlank(s[valueEnd]) && s[valueEnd] != ',' && s[valueEnd] != '}' &&
                   s[valueEnd] != ']' && s[valueEnd] != '\\')
                ++valueEnd;
        }
        out.append(s, i, j - i);  // the colon and the blanks around it
        out.append(quote).append("***").append(quote);
        i = valueEnd;
    }
    return out;
}

bool endsPairValue(char c) {
    return c == '&' || isBlank(c) || c == '"' || c == '\'' || c == ',' || c == ';' || c == '#' || c == '}' ||
           c == ']' || c == '\\';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A percent-encoded character at `i`, encoded once ("%3D", level 0) or
// more ("%253D", level 1): its length in the text, the character and the
// level; length 0 when there is none.
struct Encoded {
    std::size_t length = 0;
    char decoded = 0;
    int level = 0;
};
Encoded encodedAt(const std::string& s, std::size_t i) {
    Encoded e;
    if (i >= s.size() || s[i] != '%') return e;
    std::size_t j = i + 1;
    int value = -1, pairs = 0;
    while (j + 1 < s.size() && hexValue(s[j]) >= 0 && hexValue(s[j + 1]) >= 0) {
        value = hexValue(s[j]) * 16 + hexValue(s[j + 1]);
        j += 2;
        ++pairs;
        if (value != 0x25) break;  // "%25" is a "%" that encodes the next pair
    }
    if (value < 0) return e;
    e.length = j - i;
    e.decoded = static_cast<char>(value);
    e.level = pairs - 1;
    return e;
}

// The value of a secret pair begins at `from`, after its "=" (`level`: -1
// for a plain one, else the level of the encoded one). Returns where it
// ends and the quote around it (empty when unquoted): the quote or
// backslash-escaped quote it begins with, or for an encoded "=" the quote
// encoded alike, up to the same again. An unquoted value runs to a plain
// terminator or, after an encoded "=", to one encoded at no deeper level
// (deeper ones belong to the value itself).
struct Value {
    std::size_t begin = 0, end = 0;
    std::string quote;
};
Value pairValue(const std::string& s, std::size_t from, int level) {
    Value v;
    v.begin = v.end = from;
    if (from >= s.size()) return v;
    if (s[from] == '"' || s[from] == '\'') v.quote = s.substr(from, 1);
    else if (s.compare(from, 2, "\\\"") == 0) v.quote = "\\\"";
    else if (const Encoded e = encodedAt(s, from);
             level >= 0 && e.length && e.level == level && (e.decoded == '"' || e.decoded == '\''))
        v.quote = s.substr(from, e.length);
    if (!v.quote.empty()) {
        v.begin = from + v.quote.size();
        const std::size_t close = s.find(v.quote, v.begin);
        v.end = close == std::string::npos ? s.size() : close;
        return v;
    }
    std::size_t end = from;
    while (end < s.size() && !endsPairValue(s[end])) {
        if (level >= 0) {
            // An encoded terminator ends an encoded value ("%26" is its "&").
            const Encoded e = encodedAt(s, end);
            if (e.length && e.level <= level && endsPairValue(e.decoded)) break;
            if (e.length) {
                end += e.length;
                continue;
            }
        }
        ++end;
    }
    v.end = end;
    return v;
}

// key=value pairs whose key is secret, plain or percent-encoded. The value
// of any other key is read on, so that a secret inside it (a URL's query,
// a return address inside it) is found too.
std::string maskPairs(const std::string& s) {
    if (s.find('=') == std::string::npos && s.find('%') == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t keyStart = 0;  // start of the run of key characters before i
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        std::size_t sep = 0;  // length of an "=" here, plain or encoded
        int level = -1;       // of an encoded one
        if (c == '=') {
            sep = 1;
        } else if (c == '%') {
            const Encoded e = encodedAt(s, i);
            if (e.length && e.decoded == '=') {
                sep = e.length;
                level = e.level;
            } else if (e.length) {
                // Any other encoded character separates keys ("%26token").
                out.append(s, i, e.length);
                i += e.length;
                keyStart = i;
                continue;
            }
        }
        if (sep == 0) {
            out += c;
            ++i;
            if (!isKeyChar(c)) keyStart = i;
            continue;
        }
        const std::string_view key(s.data() + keyStart, i - keyStart);
        out.append(s, i, sep);
        i += sep;
        keyStart = i;
        if (key.empty() || !isSecretKey(key, true)) continue;
        const Value v = pairValue(s, i, level);
        out += v.quote;
        out += "***";
        if (!v.quote.empty() && v.end < s.size()) {
            out += v.quote;
            i = v.end + v.quote.size();
        } else {
            i = v.end;
        }
        keyStart = i;
    }
    return out;
}

}  // namespace

std::string maskSecrets(const std::string& text) {
    return maskPairs(maskMembers(maskMembers(text, "\""), "\\\""));
}

}  // namespace kit
