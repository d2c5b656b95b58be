#include "support/TestService.h"
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <cctype>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <nlohmann/json.hpp>

namespace {

const char* const kPath = "/index.php/Vexo";
const char* const kDefaultBody = R"({"state":"ok","data":null,"msg":""})";

// ---- text helpers -----------------------------------------------------------

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; with `form`, "+" is a space (application/x-www-form-urlencoded).
// Returns none for a "%" not followed by two hex digits.
std::optional<std::string> percentDecode(const std::string& s, bool form) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && form) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

bool containsNoCase(const std::string& hay, const std::string& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
    return it != hay.end();
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return parts;
}

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// ---- Base64 (RFC 4648, standard alphabet, "=" padding, strict) --------------

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::string& in) {
    std::string out;
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    for (; i + 3 <= in.size(); i += 3) {
        unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (in.size() - i == 1) {
        unsigned v = byte(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (in.size() - i == 2) {
        unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(const std::string& in) {
    if (in.empty() || in.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (in[in.size() - 1] == '=') pad = (in[in.size() - 2] == '=') ? 2 : 1;
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < in.size() - pad; ++i) {
        const char* p = std::strchr(kAlphabet, in[i]);
        if (in[i] == '\0' || p == nullptr) return std::nullopt;
        acc = (acc << 6) | static_cast<unsigned>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Leftover bits of the last group must be zero (canonical encoding).
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

// ---- DES-CBC, key = IV, PKCS#7 -------------------------------------------

std::array<uint8_t, DES_BLOCK_SIZE> keyBytes(const std::string& key) {
    std::array<uint8_t, DES_BLOCK_SIZE> k{};  // cut or zero-filled to 8 bytes
    for (std::size_t i = 0; i < k.size() && i < key.size(); ++i) k[i] = static_cast<uint8_t>(key[i]);
    return k;
}

std::string desEncrypt(const std::string& key, const std::string& text) {
    auto k = keyBytes(key);
    des_ctx ctx;
    des_set_key(&ctx, k.data());  // weak keys are allowed, as on the client
    std::size_t padLen = DES_BLOCK_SIZE - text.size() % DES_BLOCK_SIZE;
    std::string in = text + std::string(padLen, static_cast<char>(padLen));
    std::string out(in.size(), '\0');
    uint8_t iv[DES_BLOCK_SIZE];
    std::copy(k.begin(), k.end(), iv);
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv, in.size(),
                reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(in.data()));
    return out;
}

std::optional<std::string> desDecrypt(const std::string& key, const std::string& cipher) {
    if (cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0) return std::nullopt;
    auto k = keyBytes(key);
    des_ctx ctx;
    des_set_key(&ctx, k.data());
    std::string out(cipher.size(), '\0');
    uint8_t iv[DES_BLOCK_SIZE];
    std::copy(k.begin(), k.end(), iv);
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, iv, cipher.size(),
                reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(cipher.data()));
    unsigned padLen = static_cast<unsigned char>(out.back());
    if (padLen < 1 || padLen > DES_BLOCK_SIZE) return std::nullopt;
    for (std::size_t i = out.size() - padLen; i < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) != padLen) return std::nullopt;
    out.resize(out.size() - padLen);
    return out;
}

// ---- dropping a connection ------------------------------------------------

// httplib does not hand the socket to a handler; find the accepted socket by
// its two ports and shut it down, so that the client gets no byte of answer.
// httplib closes the descriptor itself when its write fails.
void shutdownConnection(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0') continue;
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
        if (local.sin_family != AF_INET || ntohs(local.sin_port) != localPort) continue;
        len = sizeof peer;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (peer.sin_family != AF_INET || ntohs(peer.sin_port) != remotePort) continue;
        shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    closedir(dir);
}

}  // namespace

// ---- Request -------------------------------------------------------------------

bool TestService::Request::has(const std::string& key) const { return params.count(key) != 0; }

std::string TestService::Request::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

// ---- Reply ---------------------------------------------------------------------

TestService::Reply TestService::Reply::json(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
}

TestService::Reply TestService::Reply::ok(const std::string& dataJson) {
    return json(R"({"state":"ok","data":)" + dataJson + R"(,"msg":""})");
}

TestService::Reply TestService::Reply::answer(const std::string& state, const std::string& msg,
                                              const std::string& dataJson) {
    return json("{\"state\":" + nlohmann::json(state).dump() + ",\"data\":" + dataJson +
                ",\"msg\":" + nlohmann::json(msg).dump() + "}");
}

TestService::Reply TestService::Reply::raw(std::string body, std::string contentType) {
    Reply r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

TestService::Reply TestService::Reply::statusCode(int status, std::string body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "text/html";
    return r;
}

TestService::Reply TestService::Reply::dropped() {
    Reply r;
    r.drop = true;
    return r;
}

TestService::Reply TestService::Reply::withStatus(int s) const {
    Reply r = *this;
    r.status = s;
    return r;
}

TestService::Reply TestService::Reply::withDelay(double seconds) const {
    Reply r = *this;
    r.delay = seconds;
    return r;
}

TestService::Reply TestService::Reply::held() const {
    Reply r = *this;
    r.hold = true;
    return r;
}

TestService::Reply TestService::Reply::withContentType(std::string ct) const {
    Reply r = *this;
    r.contentType = std::move(ct);
    return r;
}

// ---- Impl ----------------------------------------------------------------------

struct TestService::Impl {
    struct Script {
        std::deque<Reply> replies;  // the last one sticks
        Handler handler;
    };

    std::string key, salt;
    LoopbackServer server;
    std::thread thread;
    std::atomic<bool> listenReturned{false};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;  // cuts delays short on stop, ends holds
    bool stopping = false;
    std::set<std::string> released;          // apis whose held replies may answer
    std::map<std::string, std::size_t> holding;  // held requests by api
    std::map<std::string, Script> scripts;
    std::vector<Request> records;
    std::vector<std::string> errors;

    std::string sign(const std::string& paramText) const { return md5Hex(paramText + salt); }

    std::optional<std::string> decipher(const std::string& text) const {
        auto bytes = base64Decode(replaceAll(text, "%2B", "+"));
        if (!bytes) return std::nullopt;
        return desDecrypt(key, *bytes);
    }

    // Everything about one POST to the endpoint, up to the reply to give.
    Request read(const httplib::Request& req, bool& deciphered) const {
        deciphered = false;
        Request r;
        r.body = req.body;
        r.contentType = req.get_header_value("Content-Type");
        auto fault = [&](std::string text) { r.errors.push_back(std::move(text)); };

        if (r.contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
            fault("content type is \"" + r.contentType + "\", not application/x-www-form-urlencoded");
        if (req.target.find('?') != std::string::npos) fault("unexpected query in \"" + req.target + "\"");

        // The form body, decoded here rather than by httplib so that "+" and
        // "%2B" are told apart exactly as a form decoder would.
        std::optional<std::string> rawData;
        for (const std::string& field : split(req.body, '&')) {
            std::size_t eq = field.find('=');
            std::string name = field.substr(0, eq);
            if (name == "data" && eq != std::string::npos) {
                if (rawData) fault("field data repeated");
                else rawData = field.substr(eq + 1);
            } else {
                fault("unexpected form field \"" + field.substr(0, 40) + "\"");
            }
        }
        if (!rawData) {
            fault("no data field");
            return r;
        }
        // Telling the forms apart: the escaped form writes each "%" of "%2B"
        // as %25 and each "=" as %3D; the plain form has "%2B" and raw "=".
        bool escapedSigns = containsNoCase(*rawData, "%25") || containsNoCase(*rawData, "%3D");
        bool plainSigns = containsNoCase(*rawData, "%2B") || rawData->find('=') != std::string::npos;
        if (escapedSigns && plainSigns) {
            r.form = BodyForm::Invalid;
            fault("data mixes the escaped and the plain form");
        } else if (escapedSigns) {
            r.form = BodyForm::Escaped;
        } else if (plainSigns) {
            r.form = BodyForm::Plain;
        } else {
            r.form = BodyForm::Either;
        }
        if (rawData->find('+') != std::string::npos) fault("data holds a raw \"+\" (a form decoder reads a space)");
        auto decoded = percentDecode(*rawData, true);
        if (!decoded) {
            r.form = BodyForm::Invalid;
            fault("data is not valid form encoding");
            return r;
        }
        r.data = *decoded;
        if (r.form == BodyForm::Plain && r.data.find('%') != std::string::npos) fault("plain data still holds \"%\"");

        auto plain = decipher(r.data);
        if (!plain) {
            fault("data cannot be deciphered");
            return r;
        }
        r.plainText = *plain;
        deciphered = true;

        std::size_t signAt = r.plainText.rfind("&sign=");
        if (signAt == std::string::npos) {
            fault("no &sign= in the text");
            r.paramText = r.plainText;
        } else {
            r.paramText = r.plainText.substr(0, signAt);
            r.signature = r.plainText.substr(signAt + 6);
            if (r.signature != sign(r.paramText)) fault("bad signature \"" + r.signature + "\"");
        }

        std::string previous;
        for (const std::string& pair : split(r.paramText, '&')) {
            std::size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) {
                fault("malformed pair \"" + pair + "\"");
                continue;
            }
            std::string k = pair.substr(0, eq), v = pair.substr(eq + 1);
            if (!std::all_of(k.begin(), k.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                }))
                fault("odd key \"" + k + "\"");
            if (r.rawParams.count(k)) fault("key " + k + " repeated");
            else if (!r.keys.empty() && k < previous) fault("key " + k + " after " + previous);
            previous = k;

            bool encoded = v == "(null)" || std::all_of(v.begin(), v.end(), [](char c) {
                               return isUnreserved(static_cast<unsigned char>(c)) || c == '%';
                           });
            auto value = percentDecode(v, false);
            if (!encoded || !value) fault("value of " + k + " is not percent-encoded: \"" + v + "\"");
            if (r.rawParams.count(k)) continue;  // the first one counts
            r.keys.push_back(k);
            r.rawParams[k] = v;
            r.params[k] = value ? *value : v;
        }
        if (!r.has("api")) fault("no api key");
        if (!r.has("tgid")) fault("no tgid key");
        r.api = r.param("api");
        return r;
    }

    void record(const Request& r) {
        records.push_back(r);
        for (const std::string& e : r.errors) errors.push_back((r.api.empty() ? "?" : r.api) + ": " + e);
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        bool deciphered = false;
        Request r = read(req, deciphered);
        Reply reply;
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            record(r);
            if (!deciphered) {
                reply = Reply::statusCode(400, "bad request");
            } else if (auto it = scripts.find(r.api); it != scripts.end()) {
                Script& s = it->second;
                if (s.handler) {
                    handler = s.handler;
                } else if (!s.replies.empty()) {
                    reply = s.replies.front();
                    if (s.replies.size() > 1) s.replies.pop_front();
                }
            }
        }
        if (handler) {
            try {
                reply = handler(r);
            } catch (const std::exception& e) {
                reply = Reply::statusCode(500, std::string("handler threw: ") + e.what());
            }
        }
        respond(req, res, reply, r.api);
    }

    void respond(const httplib::Request& req, httplib::Response& res, const Reply& reply, const std::string& api) {
        bool cut = false;
        if (reply.hold) {
            std::unique_lock<std::mutex> lock(mutex);
            ++holding[api];
            wake.wait(lock, [&] { return stopping || released.count(api) > 0; });
            --holding[api];
            cut = stopping;
        }
        if (reply.delay > 0 && !cut) {
            std::unique_lock<std::mutex> lock(mutex);
            cut = wake.wait_for(lock, std::chrono::duration<double>(reply.delay), [this] { return stopping; });
        }
        if (reply.drop || cut) {
            shutdownConnection(req.local_port, req.remote_port);
            res.status = 500;
            return;
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    }

    void unexpected(const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.body = req.body;
        r.contentType = req.get_header_value("Content-Type");
        r.errors.push_back("unexpected " + req.method + " " + req.target);
        {
            std::lock_guard<std::mutex> lock(mutex);
            record(r);
        }
        res.status = 404;
        res.set_content("not found", "text/plain");
    }
};

// ---- TestService ---------------------------------------------------------------

TestService::TestService(std::string desKey, std::string signSalt) : impl_(std::make_unique<Impl>()) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that gave up must not kill the test
    Impl& d = *impl_;
    d.key = std::move(desKey);
    d.salt = std::move(signSalt);
    d.server.set_keep_alive_max_count(1);  // one request per connection: stops promptly
    d.server.set_read_timeout(5, 0);
    d.server.Post(kPath, [&d](const httplib::Request& req, httplib::Response& res) { d.handle(req, res); });
    auto other = [&d](const httplib::Request& req, httplib::Response& res) { d.unexpected(req, res); };
    d.server.Post(".*", other);
    d.server.Get(".*", other);
    d.server.Put(".*", other);
    d.server.Delete(".*", other);
    d.port = d.server.bindToFreePort();
    if (d.port <= 0) throw std::runtime_error("TestService: cannot bind 127.0.0.1");
    d.thread = std::thread([&d] {
        d.server.listen_after_bind();
        d.listenReturned = true;
    });
    // stop() does nothing before the accept loop runs, so wait for it.
    while (!d.server.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TestService::~TestService() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->server.stop();
    // The server's stop can race with its accept loop and leave the thread
    // waiting in accept(). Poke the port a few times; if the thread still does
    // not come back, leave it (and its state) behind rather than hang the run.
    const auto start = std::chrono::steady_clock::now();
    while (!impl_->listenReturned && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto deadline = start + std::chrono::seconds(5);
    while (!impl_->listenReturned && std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd >= 0) {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(impl_->port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (impl_->listenReturned) {
        if (impl_->thread.joinable()) impl_->thread.join();
    } else {
        std::fprintf(stderr, "TestService: server thread did not stop; leaving it behind\n");
        impl_->thread.detach();
        (void)impl_.release();
    }
}

std::string TestService::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + kPath; }
int TestService::port() const { return impl_->port; }
const std::string& TestService::desKey() const { return impl_->key; }
const std::string& TestService::signSalt() const { return impl_->salt; }

void TestService::on(const std::string& api, Reply reply) { on(api, std::vector<Reply>{std::move(reply)}); }

void TestService::on(const std::string& api, std::vector<Reply> replies) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->released.erase(api);
    Impl::Script s;
    s.replies.assign(replies.begin(), replies.end());
    if (s.replies.empty()) s.replies.push_back(Reply::json(kDefaultBody));
    impl_->scripts[api] = std::move(s);
}

void TestService::on(const std::string& api, Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->released.erase(api);
    Impl::Script s;
    s.handler = std::move(handler);
    impl_->scripts[api] = std::move(s);
}

std::vector<TestService::Request> TestService::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->records;
}

std::vector<TestService::Request> TestService::requests(const std::string& api) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<Request> out;
    for (const Request& r : impl_->records)
        if (r.api == api) out.push_back(r);
    return out;
}

std::optional<TestService::Request> TestService::lastRequest(const std::string& api) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    for (auto it = impl_->records.rbegin(); it != impl_->records.rend(); ++it)
        if (it->api == api) return *it;
    return std::nullopt;
}

std::size_t TestService::count(const std::string& api) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<std::size_t>(std::count_if(impl_->records.begin(), impl_->records.end(),
                                                  [&](const Request& r) { return r.api == api; }));
}

std::size_t TestService::count() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->records.size();
}

std::vector<std::string> TestService::protocolErrors() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->errors;
}

void TestService::release(const std::string& api) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->released.insert(api);
    }
    impl_->wake.notify_all();
}

std::size_t TestService::heldCount(const std::string& api) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->holding.find(api);
    return it == impl_->holding.end() ? 0 : it->second;
}

void TestService::clear() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->records.clear();
    impl_->errors.clear();
}

std::string TestService::sign(const std::string& paramText) const { return impl_->sign(paramText); }

std::string TestService::encipher(const std::string& paramText) const {
    return encrypt(paramText + "&sign=" + sign(paramText));
}

std::string TestService::encrypt(const std::string& text) const {
    return replaceAll(base64Encode(desEncrypt(impl_->key, text)), "+", "%2B");
}

std::optional<std::string> TestService::decipher(const std::string& cipherText) const {
    return impl_->decipher(cipherText);
}

std::string TestService::asyncBody(const std::string& cipherText) {
    std::string out = "data=";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : cipherText) {
        if (isUnreserved(c) || c == '/' || c == '?') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string TestService::syncBody(const std::string& cipherText) { return "data=" + cipherText; }

std::string TestService::md5Hex(const std::string& text) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
