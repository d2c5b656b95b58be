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
#include <filesystem>
#include <mutex>
#include <string_view>

#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Text.h"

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
    int dir = -1;       // the folder the file was opened in, held for the rotation
    std::string path;   // for log lines
    std::string name;   // in `dir`
    bool inside = false;  // in the app's home: what is in the way is set aside
    std::size_t size = 0;
    std::size_t maxBytes = Log::kDefaultFileBytes;
    std::vector<std::string> notes;  // lines made under the lock, logged after it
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

void closeFile(State& s) {
    if (s.fd >= 0) ::close(s.fd);
    if (s.dir >= 0) ::close(s.dir);
    s.fd = s.dir = -1;
    s.path.clear();
    s.name.clear();
    s.size = 0;
}

// Under the lock (what would be logged goes to s.notes): the file becomes
// "<name>.1", replacing the one before, and a new one starts. All of it
// relative to the folder held open since the file was opened, never by a
// path: whatever the path leads to by now (the folder swapped for a link),
// nothing else is renamed, made or emptied. Something other than a file at
// "<name>.1" is set aside first (inside the home). When the file cannot be
// renamed, or no new one made, the file held starts over.
void rotate(State& s) {
    const std::string previous = s.name + ".1";
    struct stat st {};
    if (s.inside && ::fstatat(s.dir, previous.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode)) {
        std::string note;
        LocalFiles::setAsideAt(s.dir, previous, s.path + ".1", "is " + LocalFiles::kindOf(st.st_mode) + ", not a file",
                               &note);
        s.notes.push_back(std::move(note));
    }
    int err = 0;
    const bool renamed = ::renameat(s.dir, s.name.c_str(), s.dir, previous.c_str()) == 0;
    if (!renamed) err = errno;
    // Also when the file is gone from its place (removed by someone): a new
    // one is made there.
    if (renamed || err == ENOENT) {
        constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        const int fd = ::openat(s.dir, s.name.c_str(), kFlags, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);  // whatever the umask
            ::close(s.fd);
            s.fd = fd;
            s.size = 0;
            return;
        }
        err = errno;
    }
    const std::string path = s.path;
    if (::ftruncate(s.fd, 0) == 0) {
        s.size = 0;
        s.notes.push_back("log: " + path + " cannot be rotated (" + LocalFiles::problem(err) + "); it starts over");
        return;
    }
    err = errno;
    closeFile(s);  // never grows past its size
    s.notes.push_back("log: " + path + " can be neither rotated nor started over (" + LocalFiles::problem(err) +
                      "); the log is no longer written to a file");
}

// Under the lock.
void writeToFile(State& s, const std::string& masked) {
    if (s.fd < 0) return;
    const std::size_t need = masked.size() + 1;
    if (s.size > 0 && s.size + need > s.maxBytes) rotate(s);
    if (s.fd < 0) return;
    writeAll(s.fd, masked + "\n");
    s.size += need;
}

void record(const std::string& text, bool toTerminal) {
    // Lines carry bytes from outside (addresses, payloads, names): UTF-8
    // in the file and on the terminal whatever they were.
    std::string masked = bounded(maskSecrets(validUtf8(text)));
    State& s = state();
    std::vector<std::string> notes;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.echo || (toTerminal && s.echoTold)) std::fprintf(stderr, "%s\n", masked.c_str());
        ++s.logged;
        if (s.fd >= 0) {
            writeToFile(s, masked);
            s.written = s.logged;
        }
        s.tail.push_back(std::move(masked));
        if (s.tail.size() > kTailLines) s.tail.pop_front();
        notes.swap(s.notes);
    }
    for (const std::string& note : notes) record(note, false);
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
        closeFile(s);
    }
    if (path.empty()) return false;
    // Not under the lock: setting aside writes a line of its own. Anything
    // but a file in the log's place (a link too) is set aside; a file an
    // older run left open to others is closed up. The folder is held for
    // the rotation.
    int dir = -1;
    const int fd = LocalFiles::openToAppend(path, nullptr, &dir);
    const bool inside = LocalFiles::insideHome(path);
    struct stat st {};
    std::vector<std::string> notes;
    bool open = false;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        if (fd < 0) return false;
        s.fd = fd;
        s.dir = dir;
        s.path = path;
        s.name = std::filesystem::path(path).filename().string();
        s.inside = inside;
        s.maxBytes = maxBytes > 0 ? maxBytes : kDefaultFileBytes;
        s.size = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
        // The lines of this run that no file has had yet, oldest first.
        const std::uint64_t unwritten = s.logged - s.written;
        const std::size_t from = unwritten < s.tail.size() ? s.tail.size() - static_cast<std::size_t>(unwritten) : 0;
        for (std::size_t i = from; i < s.tail.size(); ++i) writeToFile(s, s.tail[i]);
        s.written = s.logged;
        open = s.fd >= 0;
        notes.swap(s.notes);
    }
    for (const std::string& note : notes) record(note, false);
    return open;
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
//
// One pass from left to right. Where a secret key stands (quoted or bare)
// with its separator, the value after it is read as one piece (a quoted
// text to its closing quote, an object or array to its closing bracket,
// anything else to where such a value ends) and "***" is written in its
// place; the scan goes on after the value. A masked value reads back as the
// same piece, and what the scan decides anywhere else depends only on the
// text from there on, so masking a masked line changes nothing.

namespace {

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// Whether `s` is `word` (in lower case) in any case.
bool sameWord(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t k = 0; k < s.size(); ++k)
        if (((s[k] >= 'A' && s[k] <= 'Z') ? static_cast<char>(s[k] - 'A' + 'a') : s[k]) != word[k]) return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A key as one spelling of all: lower case, without "_" and "-"
// (accessToken, access_token, access-token and Access-Token are one key),
// written to `out`, which holds at least as many characters as `raw`.
std::string_view keyWord(std::string_view raw, char* out) {
    std::size_t n = 0;
    for (char c : raw)
        if (c != '_' && c != '-') out[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return {out, n};
}

// Keys whose value is a secret, as keyWord spells them.
bool secretWord(std::string_view word) {
    static constexpr std::string_view secretKeys[] = {
        "auth",       "token",        "code",         "sign",       "orderstr",     "paystr",      "wxurl",
        "accesstoken", "refreshtoken", "authtoken",   "idtoken",    "jwt",          "secret",      "clientsecret",
        "appsecret",  "apikey",       "privatekey",   "session",    "sessionid",    "cookie",      "authorization",
        "pass",       "passwd",       "pin",          "smscode",    "verifycode",   "captcha",
    };
    for (std::string_view k : secretKeys)
        if (word == k) return true;
    // Any password field, whatever its prefix (repassword, renewpwd, ...).
    return word.find("pwd") != std::string_view::npos || word.find("password") != std::string_view::npos;
}

bool isSecretKey(std::string_view raw, bool pairForm) {
    // Every key of a line is asked about: spelled on the stack.
    char small[64];
    std::string large;
    char* buffer = small;
    if (raw.size() > sizeof small) {
        large.resize(raw.size());
        buffer = large.data();
    }
    std::string_view key = raw;
    // A header of HTTP's own style: X-Api-Key is the api key.
    if (key.size() > 2 && (key[0] == 'x' || key[0] == 'X') && key[1] == '-') key.remove_prefix(2);
    if (secretWord(keyWord(key, buffer))) return true;
    // A header or an address's key whose last part is a secret key by itself
    // (Set-Cookie, X-CSRF-Token).
    if (const std::size_t dash = key.rfind('-'); dash != std::string_view::npos &&
                                                 secretWord(keyWord(key.substr(dash + 1), buffer)))
        return true;
    // The enciphered request text: the key deciphers it.
    return pairForm && keyWord(key, buffer) == "data" && key.size() == 4;
}

// Keys that are also words of a sentence ("could not refresh the session:
// the service did not answer"): after a bare key and a colon, words of a
// sentence are no value of theirs.
bool proseWord(std::string_view raw) {
    char word[16];
    if (raw.size() > sizeof word) return false;
    const std::string_view spelled = keyWord(raw, word);
    for (std::string_view k : {"auth", "token", "code", "sign", "session", "cookie", "pass", "pin", "captcha"})
        if (spelled == k) return true;
    return false;
}

// ---- numbers that say who someone is ----

// The check digit of a payment card's number (Luhn).
bool luhnValid(std::string_view digits) {
    int sum = 0;
    bool twice = false;
    for (std::size_t k = digits.size(); k-- > 0; twice = !twice) {
        int d = digits[k] - '0';
        if (twice && (d *= 2) > 9) d -= 9;
        sum += d;
    }
    return sum % 10 == 0;
}

// A payment card's number: 13 to 19 digits that begin as the card networks'
// numbers begin (2 only as 22 to 27, 3 to 6, 8 only as 81; never 1, which
// timestamps and many order numbers begin with, nor a year such as 2024),
// with a valid check digit.
bool cardNumber(std::string_view digits) {
    if (digits.size() < 13 || digits.size() > 19) return false;
    const char a = digits[0], b = digits[1];
    const bool network = (a >= '3' && a <= '6') || (a == '2' && b >= '2' && b <= '7') || (a == '8' && b == '1');
    return network && luhnValid(digits);
}

// A mainland resident's id: 17 digits and a check character (a digit or X),
// of a region (first digit 1 to 8) and a birth date (YYYYMMDD from 1900 on).
bool residentId(std::string_view id) {
    if (id.size() != 18 || id[0] < '1' || id[0] > '8') return false;
    for (std::size_t k = 0; k < 17; ++k)
        if (!isDigit(id[k])) return false;
    auto number = [id](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t k = at; k < at + n; ++k) v = v * 10 + (id[k] - '0');
        return v;
    };
    const int year = number(6, 4), month = number(10, 2), day = number(12, 2);
    if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (std::size_t k = 0; k < 17; ++k) sum += (id[k] - '0') * weights[k];
    const char check = "10X98765432"[sum % 11];
    return id[17] == check || (check == 'X' && id[17] == 'x');
}

// A mainland mobile number's first two digits: 1, then 3 to 9.
bool mobileStart(std::string_view digits) {
    return digits.size() >= 2 && digits[0] == '1' && digits[1] >= '3' && digits[1] <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One character as the masker reads it: a plain byte (level -1), or a
// percent-encoded one, encoded once ("%3D", level 0) or more ("%253D",
// level 1: "%25" is a "%" that encodes the next pair). Length 0 past the end.
struct Unit {
    std::size_t length = 0;
    char c = 0;
    int level = -1;
};

Unit unitAt(const std::string& s, std::size_t i) {
    Unit u;
    if (i >= s.size()) return u;
    u.length = 1;
    u.c = s[i];
    if (s[i] != '%') return u;
    std::size_t j = i + 1;
    int value = -1, pairs = 0;
    while (j + 1 < s.size() && hexValue(s[j]) >= 0 && hexValue(s[j + 1]) >= 0) {
        value = hexValue(s[j]) * 16 + hexValue(s[j + 1]);
        j += 2;
        ++pairs;
        if (value != 0x25) break;
    }
    if (value < 0) return u;
    u.length = j - i;
    u.c = static_cast<char>(value);
    u.level = pairs - 1;
    return u;
}

// A quote: '"' or '\'' after 2^depth - 1 backslashes, the quote of a text
// nested `depth` times in JSON strings ("\"" in a JSON text dumped as a
// string, "\\\"" in one dumped twice), all its characters at one encoding
// level. Backslashes before those are escaped ones of the text itself.
struct Quote {
    std::size_t begin = 0, end = 0;
    char c = 0;
    int depth = 0;
    int level = -1;
    bool found() const { return end > begin; }
    bool sameAs(const Quote& o) const { return c == o.c && depth == o.depth && level == o.level; }
};

// The quote that the run of backslashes at `i` ends in, or the quote at `i`;
// none when the run ends in something else. `runEnd`: where the run ends.
Quote quoteAt(const std::string& s, std::size_t i, std::size_t& runEnd) {
    Quote q;
    Unit u = unitAt(s, i);
    const int level = u.level;
    const std::size_t backslash = u.length;  // every backslash of one level is this long
    std::size_t j = i, run = 0;
    while (u.length && u.c == '\\' && u.level == level) {
        j += u.length;
        ++run;
        u = unitAt(s, j);
    }
    runEnd = j;
    if (!u.length || (u.c != '"' && u.c != '\'') || u.level != level) return q;
    while (q.depth < 62 && ((run >> q.depth) & 1u)) ++q.depth;
    q.begin = j - ((std::size_t{1} << q.depth) - 1) * backslash;
    q.end = j + u.length;
    q.c = u.c;
    q.level = level;
    return q;
}

// The next quote like `open` from `from` on; none when there is none.
Quote closingQuote(const std::string& s, std::size_t from, const Quote& open) {
    for (std::size_t i = from; i < s.size();) {
        const Unit u = unitAt(s, i);
        if (u.level == open.level && (u.c == '\\' || u.c == '"' || u.c == '\'')) {
            std::size_t runEnd = i;
            const Quote q = quoteAt(s, i, runEnd);
            if (q.found() && q.sameAs(open)) return q;
            i = q.found() ? q.end : runEnd;
        } else {
            i += u.length;
        }
    }
    return {};
}

// How a secret's value is told apart from what follows it.
enum class Kind {
    Member,   // "key": value (JSON and its kin): a text, object, array or a word
    Pair,     // key=value: a text, or what runs to the next pair
    Colon,    // key: value (a bare key): a text, object, array or the rest of the line
    Address,  // the companion payment app's address: everything after "info="
    Word,     // the word after "Bearer" (a token as an Authorization header carries it)
};

// The companion payment app is opened with VUZERAZ://info=<order>&<payment
// link>&<return scheme>: the payment link is a secret like the wx_url it
// comes from.
constexpr std::string_view kCompanionAddress = "vuzeraz://";

class Masker {
public:
    explicit Masker(const std::string& s) : s_(s) { out_.reserve(s.size()); }

    std::string run() {
        while (i_ < s_.size()) {
            const Unit u = unitAt(s_, i_);
            if (u.c == '\\' || u.c == '"' || u.c == '\'') {
                std::size_t runEnd = i_;
                const Quote q = quoteAt(s_, i_, runEnd);
                if (!q.found()) {
                    copyTo(runEnd);
                    continue;
                }
                copyTo(q.begin);  // escaped backslashes
                if (!quotedKey(q)) copyTo(q.end);
                continue;
            }
            // The letter of an escape of a dumped text ("\n", "\t") is no
            // part of the word after it ("got\neyJ...", "\ntoken="); after
            // an escaped backslash ("\\token=") the letter is the word's.
            if (u.level < 0 && escapedLetter() && std::string_view("nrtbf").find(u.c) != std::string_view::npos) {
                copyTo(i_ + 1);
                continue;
            }
            if (u.level < 0 && isKeyChar(u.c)) {
                const std::size_t end = wordEnd(i_);
                if (webToken() || numberWord(end) || groupedNumber(end) || bareKey(keyEnd(i_))) continue;
                copyTo(end);
                continue;
            }
            copyTo(i_ + u.length);
        }
        return std::move(out_);
    }

private:
    // The character at i_ follows an odd run of backslashes.
    bool escapedLetter() const {
        std::size_t k = i_;
        while (k > 0 && s_[k - 1] == '\\') --k;
        return (i_ - k) % 2 == 1;
    }

    void copyTo(std::size_t end) {
        out_.append(s_, i_, end - i_);
        i_ = end;
    }

    // Past the blanks at `i` that are encoded no deeper than `level`.
    std::size_t skipBlanks(std::size_t i, int level = -1) const {
        for (Unit u = unitAt(s_, i); u.length && isBlank(u.c) && u.level <= level; u = unitAt(s_, i))
            i += u.length;
        return i;
    }

    // Past the blanks and line breaks at `i`, encoded no deeper than `level`.
    std::size_t skipSpace(std::size_t i, int level = -1) const {
        for (Unit u = unitAt(s_, i); u.length && (isBlank(u.c) || isLineBreak(u.c)) && u.level <= level;
             u = unitAt(s_, i))
            i += u.length;
        return i;
    }

    std::size_t wordEnd(std::size_t i) const {
        while (i < s_.size() && isKeyChar(s_[i])) ++i;
        return i;
    }

    // Where a bare key that begins at `i` ends: a word, or words joined by
    // "-" (api-key, X-Api-Key, Set-Cookie), 64 characters at most.
    std::size_t keyEnd(std::size_t i) const {
        std::size_t end = wordEnd(i);
        for (std::size_t next = end; next + 1 < s_.size() && s_[next] == '-' && isKeyChar(s_[next + 1]);) {
            next = wordEnd(next + 1);
            if (next - i > 64) break;
            end = next;
        }
        return end;
    }

    // A web token (JWT: "eyJ" and the rest of its header, a payload and a
    // signature, or the five parts of an enciphered one, joined by dots),
    // wherever it stands: hidden whole.
    bool webToken() {
        if (i_ < webTokenFreeTo_ || s_.compare(i_, 3, "eyJ") != 0) return false;
        auto part = [this](std::size_t j) {
            while (j < s_.size() && (isKeyChar(s_[j]) || s_[j] == '-')) ++j;
            return j;
        };
        const std::size_t header = part(i_);
        // No token begins later in this part either: its header would end
        // at the same place, with the same parts after it.
        webTokenFreeTo_ = header;
        if (header - i_ < 8 || header >= s_.size() || s_[header] != '.') return false;
        const std::size_t payload = part(header + 1);
        if (payload - header < 3 || payload >= s_.size() || s_[payload] != '.') return false;
        std::size_t end = part(payload + 1);
        for (int more = 0; more < 2 && end + 1 < s_.size() && s_[end] == '.' && part(end + 1) > end + 1; ++more)
            end = part(end + 1);
        out_ += "***";
        i_ = end;
        return true;
    }

    bool afterDecimalPoint() const { return i_ >= 2 && s_[i_ - 1] == '.' && isDigit(s_[i_ - 2]); }

    // A word of digits from i_ to `end` (letters or "_" around digits make a
    // name, not a number):
    //   - a mainland mobile number (11 digits, 1 then 3 to 9), also after
    //     the country's 86 (+86 too): the middle four hidden, as screens and
    //     the sandbox show it (138****8000, 86138****8000);
    //   - a payment card's number (cardNumber: the networks' first digits
    //     and the check digit) or a resident's id (residentId, also ending
    //     in X): every character but the last four hidden
    //     (***************0123). Not the digits after a decimal point
    //     (1.2345678901234567 is a number of JSON).
    // Other numbers stay whole: order numbers, timestamps in milliseconds,
    // amounts, ids of games.
    bool numberWord(std::size_t end) {
        const std::size_t n = end - i_;
        if (n < 11 || n > 19) return false;
        const std::string_view word(s_.data() + i_, n);
        for (std::size_t k = 0; k + 1 < n; ++k)
            if (!isDigit(word[k])) return false;
        if (!isDigit(word.back()) && !(n == 18 && (word.back() == 'X' || word.back() == 'x'))) return false;
        if (n == 11 && mobileStart(word)) {
            out_.append(word.substr(0, 3)).append("****").append(word.substr(7));
        } else if (n == 13 && word.compare(0, 2, "86") == 0 && mobileStart(word.substr(2))) {
            out_.append(word.substr(0, 5)).append("****").append(word.substr(9));
        } else if (!afterDecimalPoint() && (cardNumber(word) || residentId(word))) {
            out_.append(n - 4, '*').append(word.substr(n - 4));
        } else {
            return false;
        }
        i_ = end;
        return true;
    }

    // Digits in groups, split by one blank or one "-" throughout, the first
    // group from i_ to `end`, judged as one number, whole:
    //   - a mobile number as people write it (139 1234 5678, 139-1234-5678,
    //     also after +86): the middle group hidden;
    //   - a card number as a card shows it (groups of four, the last of one
    //     to four, or 4-6-5 and 4-6-4), a card's by its first digits and
    //     its check digit: every digit but the last four hidden, the
    //     separators kept (**** **** **** 1111).
    // Any other run of groups is passed whole: a number in it that would be
    // one of these alone (two cards one blank apart) is not looked for, as a
    // masked text could not tell it from what masking left. A run with a
    // hidden digit in it (a "*" in a group, or just before the first) is
    // masked already and passed whole too, so masking it again changes
    // nothing.
    bool groupedNumber(std::size_t end) {
        if (end >= s_.size() || (s_[end] != ' ' && s_[end] != '-' && s_[end] != '*')) return false;
        // Where a group of one to six digits and "*" that begins at `j` ends
        // (npos: none); `hidden` is set when it holds a "*".
        auto groupEnd = [this](std::size_t j, bool& hidden) {
            std::size_t k = j;
            while (k < s_.size() && (isDigit(s_[k]) || s_[k] == '*')) {
                hidden = hidden || s_[k] == '*';
                ++k;
            }
            const bool whole = k == s_.size() || !isKeyChar(s_[k]);
            return whole && k > j && k - j <= 6 ? k : std::string::npos;
        };
        bool hidden = i_ > 0 && s_[i_ - 1] == '*';
        std::size_t stop = groupEnd(i_, hidden);
        if (stop == std::string::npos || stop - i_ < 3 || stop + 1 >= s_.size() ||
            (s_[stop] != ' ' && s_[stop] != '-'))
            return false;
        const char separator = s_[stop];
        std::size_t groups[8];
        std::size_t count = 0, at = i_;
        std::string digits;
        for (;;) {
            groups[count++] = stop - at;
            digits.append(s_, at, stop - at);
            at = stop;
            if (count == 8 || at + 1 >= s_.size() || s_[at] != separator) break;
            bool groupHidden = false;
            stop = groupEnd(at + 1, groupHidden);
            if (stop == std::string::npos) break;
            hidden = hidden || groupHidden;
            ++at;
        }
        if (count < 2) return false;
        // Not a decimal number's digits, before or after.
        const bool decimal = afterDecimalPoint() || (at + 1 < s_.size() && s_[at] == '.' && isDigit(s_[at + 1]));
        if (hidden || decimal) {
            copyTo(at);
            return true;
        }
        if (count == 3 && groups[0] == 3 && groups[1] == 4 && groups[2] == 4 && mobileStart(digits)) {
            const std::size_t third = i_ + 3 + 1 + 4 + 1;
            out_.append(s_, i_, 4).append("****").append(s_, third - 1, 1 + 4);
            i_ = third + 4;
            return true;
        }
        bool card = count >= 4 && groups[count - 1] <= 4;
        for (std::size_t g = 0; card && g + 1 < count; ++g) card = groups[g] == 4;
        card = card || (count == 3 && groups[0] == 4 && groups[1] == 6 && (groups[2] == 5 || groups[2] == 4));
        if (!card || !cardNumber(digits)) {
            copyTo(at);
            return true;
        }
        std::size_t hide = digits.size() - 4;
        for (std::size_t k = i_; k < at; ++k) {
            const bool digit = isDigit(s_[k]);
            out_ += digit && hide > 0 ? '*' : s_[k];
            if (digit && hide > 0) --hide;
        }
        i_ = at;
        return true;
    }

    // At the opening quote of "key": when the key is secret, its value is
    // masked and passed.
    bool quotedKey(const Quote& q) {
        std::size_t end = q.end;
        while (end < s_.size() && (isKeyChar(s_[end]) || s_[end] == '-' || s_[end] == '.')) ++end;
        if (end == q.end) return false;
        std::size_t runEnd = end;
        const Quote close = quoteAt(s_, end, runEnd);
        if (!close.found() || close.begin != end || !close.sameAs(q)) return false;
        // Pretty JSON may break the line, or tab, before and after the colon.
        const std::size_t at = skipSpace(close.end);
        const Unit sep = unitAt(s_, at);
        if (!sep.length || (sep.c != ':' && sep.c != '=')) return false;
        const std::string_view key(s_.data() + q.end, end - q.end);
        const bool pair = sep.c == '=';
        if (!isSecretKey(key, pair)) return false;
        const std::size_t from = pair ? skipBlanks(at + sep.length, sep.level) : skipSpace(at + sep.length, sep.level);
        return maskValue(from, pair ? Kind::Pair : Kind::Member, std::max(sep.level, q.level), key, &q);
    }

    // At a bare key that runs to `end`: when it is secret and a separator
    // follows, its value is masked and passed.
    bool bareKey(std::size_t end) {
        const std::string_view key(s_.data() + i_, end - i_);
        const std::size_t at = skipBlanks(end);
        const Unit sep = unitAt(s_, at);
        Kind kind;
        if (sep.length && sep.c == '=')
            kind = Kind::Pair;
        else if (sep.length && sep.c == ':')  // raw or encoded (token%3A%20X)
            kind = Kind::Colon;
        else if (sameWord(key, "bearer") && at > end && unitAt(s_, at).length && !isLineBreak(s_[at]))
            return maskValue(at, Kind::Word, -1, key, nullptr);
        else
            return false;
        if (kind == Kind::Pair && sep.level < 0 && sameWord(key, "info") && i_ >= kCompanionAddress.size() &&
            sameWord(std::string_view(s_).substr(i_ - kCompanionAddress.size(), kCompanionAddress.size()),
                     kCompanionAddress))
            kind = Kind::Address;
        else if (!isSecretKey(key, kind == Kind::Pair))
            return false;
        return maskValue(skipBlanks(at + sep.length, sep.level), kind, sep.level, key, nullptr);
    }

    // Whether `v` ends an unquoted value of `kind` whose separator is at
    // encoding level `level`.
    static bool ends(Kind kind, int level, const Unit& v) {
        const char c = v.c;
        switch (kind) {
            case Kind::Member:
                return v.level <= level && (isBlank(c) || isLineBreak(c) || c == ',' || c == '}' || c == ']' ||
                                            c == '"' || c == '\'' || c == '\\');
            case Kind::Address:
                return v.level < 0 && (isBlank(c) || isLineBreak(c) || c == '"' || c == '\'' || c == '\\' ||
                                       c == '<' || c == '>');
            case Kind::Word:
                return v.level < 0 && (isBlank(c) || isLineBreak(c) || c == '"' || c == '\'' || c == '\\' ||
                                       c == ',' || c == ';' || c == '&');
            case Kind::Pair:
            case Kind::Colon:
                // The next pair, a quote or escape of the text around, the line's end.
                if (v.level <= level && (c == '&' || c == '"' || c == '\\' || isLineBreak(c))) return true;
                // An encoded value ends where the text around it has a
                // character that no encoded text holds.
                return v.level < level && !isKeyChar(c) &&
                       std::string_view("-.~!*'()+%").find(c) == std::string_view::npos;
        }
        return true;
    }

    // Whether a bare secret key and its separator ("=", ":") begin at `i`.
    bool secretKeyAt(std::size_t i) const {
        const std::size_t end = keyEnd(i);
        if (end == i) return false;
        const Unit sep = unitAt(s_, skipBlanks(end));
        if (!sep.length || (sep.c != '=' && sep.c != ':')) return false;
        return isSecretKey(std::string_view(s_.data() + i, end - i), sep.c == '=');
    }

    // Whether words of a sentence begin at `i`: text of another script
    // than ASCII (a secret is never written in Chinese), or two words of
    // letters ("the service did not answer", "expired, please sign in").
    bool prose(std::size_t i) const {
        if (i >= s_.size()) return false;
        if (static_cast<unsigned char>(s_[i]) >= 0x80) return true;
        constexpr std::string_view kPunctuation = ",.;!?";
        auto word = [this, kPunctuation](std::size_t& j) {
            const std::size_t begin = j;
            while (j < s_.size() && isLetter(s_[j])) ++j;
            if (j > begin && j < s_.size() && kPunctuation.find(s_[j]) != std::string_view::npos) ++j;
            return j > begin;
        };
        std::size_t j = i;
        if (!word(j) || j >= s_.size() || !isBlank(s_[j])) return false;
        j = skipBlanks(j);
        if (j < s_.size() && static_cast<unsigned char>(s_[j]) >= 0x80) return true;
        return word(j) && (j >= s_.size() || isBlank(s_[j]) || isLineBreak(s_[j]));
    }

    // Whether what is at `i` may follow a value: the end, a blank, a
    // separator, a closing bracket, a quote or escape of the text around.
    bool endsValue(std::size_t i) const {
        const Unit u = unitAt(s_, i);
        return !u.length || isBlank(u.c) || isLineBreak(u.c) ||
               std::string_view(",;&)}]\"'\\").find(u.c) != std::string_view::npos;
    }

    // A number as JSON writes it, filling `text` (`whole`) or leading it,
    // followed by no letter or digit: a status code, not an SMS code. Not
    // one that begins with 11 digits or more: no status is that long, and
    // as a phone or card number it would be masked in part (and masked
    // whole on a second pass).
    static bool number(std::string_view text, bool whole) {
        std::size_t k = 0;
        if (k < text.size() && text[k] == '-') ++k;
        const std::size_t digits = k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
        if (k == digits || k - digits >= 11) return false;
        while (k < text.size() && ((text[k] >= '0' && text[k] <= '9') || text[k] == '.' || text[k] == 'e' ||
                                   text[k] == 'E' || text[k] == '+' || text[k] == '-'))
            ++k;
        return whole ? k == text.size() : k == text.size() || !isKeyChar(text[k]);
    }

    // The value of a secret key begins at `from`; the key begins at i_.
    // Writes the key, what stands between it and the value, and the
    // masked value; false (nothing written) when the value is no secret:
    // JSON's null, or a number under "code" (a status; an SMS code travels
    // as text, or in a request's pairs).
    bool maskValue(std::size_t from, Kind kind, int level, std::string_view key, const Quote* keyQuote) {
        // "token=" at a line's end: its value is on the next line.
        if (kind == Kind::Pair) {
            std::size_t next = from;
            if (next < s_.size() && s_[next] == '\r') ++next;
            if (next < s_.size() && s_[next] == '\n') {
                next = skipBlanks(next + 1);
                if (next < s_.size() && !isLineBreak(s_[next])) from = next;
            }
        }
        std::string masked;
        std::size_t end = from;
        const Unit u = unitAt(s_, from);
        std::size_t runEnd = from;
        const Quote open = kind != Kind::Address && u.length && u.level <= level &&
                                   (u.c == '"' || u.c == '\'' || u.c == '\\')
                               ? quoteAt(s_, from, runEnd)
                               : Quote{};
        const bool opens = open.found() && open.begin == from;
        const Quote close = opens ? closingQuote(s_, open.end, open) : Quote{};
        if (opens && (!close.found() || endsValue(close.end))) {
            // A quoted text, to its closing quote (or the end). A quote
            // that is followed by more of a word after its close was the
            // close of the text around ("token=" at the end of a string):
            // then the value is empty.
            masked.assign(s_, from, open.end - from).append("***");
            if (close.found()) masked.append(s_, close.begin, close.end - close.begin);
            end = close.found() ? close.end : s_.size();
        } else if ((kind == Kind::Member || kind == Kind::Colon) && u.length && u.level <= level &&
                   (u.c == '{' || u.c == '[')) {
            // An object or array, to its closing bracket, or to where the
            // text around it ends (a quote less deep than its key's).
            const int outer = keyQuote ? keyQuote->depth : 0;
            int nest = 0;
            bool closed = false;
            std::string closing;
            std::size_t i = from;
            while (i < s_.size() && !closed) {
                const Unit v = unitAt(s_, i);
                if (v.level == u.level && (v.c == '{' || v.c == '[')) {
                    ++nest;
                } else if (v.level == u.level && (v.c == '}' || v.c == ']')) {
                    closed = --nest == 0;
                    if (closed) closing.assign(s_, i, v.length);
                } else if (v.c == '\\' || v.c == '"' || v.c == '\'') {
                    std::size_t qEnd = i;
                    const Quote q = quoteAt(s_, i, qEnd);
                    if (!q.found()) {
                        i = qEnd;
                        continue;
                    }
                    if (q.depth < outer) break;
                    const Quote close = closingQuote(s_, q.end, q);
                    i = close.found() ? close.end : s_.size();
                    continue;
                }
                i += v.length;
            }
            masked.assign(s_, from, u.length).append("***").append(closing);
            end = i;
        } else {
            while (end < s_.size()) {
                const Unit v = unitAt(s_, end);
                if (ends(kind, level, v)) break;
                // A value that runs over blanks ends before another secret
                // key with its separator, whose value is masked on its own
                // ("token: a token:"b"" hides both).
                if ((kind == Kind::Pair || kind == Kind::Colon) && v.level < 0 && isBlank(v.c) &&
                    secretKeyAt(skipBlanks(end)))
                    break;
                end += v.length;
            }
            const std::string_view value(s_.data() + from, end - from);
            const bool code = sameWord(key, "code");
            if (kind == Kind::Member && value == "null") return false;
            if (kind == Kind::Colon && u.level < 0 && proseWord(key) && prose(from)) return false;
            if (code && (kind == Kind::Member || kind == Kind::Colon) && number(value, kind == Kind::Member))
                return false;
            if (kind == Kind::Member && keyQuote)
                masked.assign(s_, keyQuote->begin, keyQuote->end - keyQuote->begin)
                    .append("***")
                    .append(s_, keyQuote->begin, keyQuote->end - keyQuote->begin);
            else
                masked = "***";
        }
        copyTo(from);
        out_ += masked;
        i_ = end;
        return true;
    }

    const std::string& s_;
    std::string out_;
    std::size_t i_ = 0;
    std::size_t webTokenFreeTo_ = 0;  // no web token begins before
};

}  // namespace

std::string maskSecrets(const std::string& text) { return Masker(text).run(); }

}  // namespace kit
