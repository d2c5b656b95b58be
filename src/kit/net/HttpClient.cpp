#include "kit/net/HttpClient.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "kit/foundation/Limits.h"
#include "kit/foundation/Log.h"

namespace kit {

namespace {

// While exchanges are in flight the poller returns at least this often (a
// task posted from another thread also wakes it).
constexpr double kMaxPollSlice = 0.05;
constexpr double kDefaultRequestTimeout = 40.0;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}


// Loopback never goes through a proxy; other hosts follow the environment.
std::string noProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name); v && *v) {
            list += ",";
            list += v;
            break;
        }
    }
    return list;
}

std::string headerSafe(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }),
            s.end());
    return s;
}

long timeoutMs(double seconds) {
    if (!(seconds > 0)) seconds = kDefaultRequestTimeout;
    double ms = std::ceil(seconds * 1000.0);
    return static_cast<long>(std::min(ms, 24.0 * 3600 * 1000));
}

// Everything one easy handle needs to outlive curl's use of it.
struct Exchange {
    HttpRequest request;
    std::string response;
    std::size_t maxBody = 0;
    bool overCap = false;    // the body passed maxBody
    bool outOfMemory = false;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {0};

    ~Exchange() { curl_slist_free_all(headers); }
};

// Returning anything but `len` makes curl end the exchange. Nothing may
// throw through curl's C frames.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* x = static_cast<Exchange*>(user);
    const std::size_t len = size * count;
    if (len > x->maxBody || x->response.size() > x->maxBody - len) {
        x->overCap = true;
        return 0;
    }
    try {
        x->response.append(data, len);
    } catch (...) {
        x->outOfMemory = true;
        return 0;
    }
    return len;
}

void configure(CURL* easy, Exchange& x) {
    const HttpRequest& r = x.request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs(r.timeout));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    const std::string noProxy = noProxyList();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());  // copied by curl
    x.maxBody = r.maxBodyBytes ? r.maxBodyBytes : Limits::maxAnswerBytes();
    // An announced length over the cap ends the exchange before any body.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(x.maxBody));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, x.error);

    // Suppress the headers curl would add of its own accord.
    x.headers = curl_slist_append(x.headers, "Accept:");
    x.headers = curl_slist_append(x.headers, "Expect:");
    if (r.method == HttpRequest::Method::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        const std::string type = headerSafe(r.contentType);
        if (!type.empty())
            x.headers = curl_slist_append(x.headers, ("Content-Type: " + type).c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, x.headers);
}

HttpResult makeResult(CURL* easy, CURLcode code, Exchange& x) {
    HttpResult result;
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && (x.overCap || x.outOfMemory))) {
        x.response.clear();
        x.response.shrink_to_fit();
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.outcome = HttpOutcome::TooLarge;
        result.status = status;
        result.error = "the answer is larger than " + std::to_string(x.maxBody) + " bytes";
        return result;
    }
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status > 0) {
            result.outcome = HttpOutcome::Answered;
            result.status = status;
            result.body = std::move(x.response);
            return result;
        }
        result.error = "no HTTP status in the answer";
        return result;
    }
    result.outcome =
        code == CURLE_OPERATION_TIMEDOUT ? HttpOutcome::TimedOut : HttpOutcome::NoAnswer;
    result.error = x.error[0] ? std::string(x.error) : std::string(curl_easy_strerror(code));
    return result;
}

HttpRequest withMethod(HttpRequest r, HttpRequest::Method m) {
    r.method = m;
    return r;
}

// A completion runs from the run loop, whose callers cannot be expected to
// survive an exception (a noexcept frame would end the process): whatever
// escapes it ends here, logged.
void complete(const HttpClient::Completion& done, const HttpResult& result) {
    if (!done) return;
    try {
        done(result);
    } catch (const std::exception& e) {
        Log::line(std::string("HTTP completion failed: ") + e.what());
    } catch (...) {
        Log::line("HTTP completion failed");
    }
}

}  // namespace

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    Exchange exchange;
    Completion completion;
    bool cancelled = false;
    bool delivered = false;

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

// ---- Handle ----------------------------------------------------------------

void HttpClient::Handle::cancel() {
    if (auto t = transfer_.lock()) HttpClient::shared().cancel(t);
}

bool HttpClient::Handle::pending() const {
    auto t = transfer_.lock();
    return t && !t->cancelled && !t->delivered;
}

// ---- HttpClient --------------------------------------------------------------

HttpClient& HttpClient::shared() {
    // Never destroyed: completions and the run loop may still refer to it
    // while static objects are torn down at exit.
    static HttpClient* client = new HttpClient();
    return *client;
}

HttpClient::HttpClient() {
    globalInit();
    multi_ = curl_multi_init();
}

HttpClient::Handle HttpClient::post(const HttpRequest& request, Completion done) {
    return send(withMethod(request, HttpRequest::Method::Post), std::move(done));
}

HttpClient::Handle HttpClient::get(const std::string& url, double timeout, Completion done) {
    return get(url, timeout, 0, std::move(done));
}

HttpClient::Handle HttpClient::get(const std::string& url, double timeout, std::size_t maxBodyBytes,
                                   Completion done) {
    HttpRequest r;
    r.method = HttpRequest::Method::Get;
    r.url = url;
    r.timeout = timeout;
    r.maxBodyBytes = maxBodyBytes;
    r.contentType.clear();
    return send(r, std::move(done));
}

HttpResult HttpClient::postSync(const HttpRequest& request) const {
    return sendSync(withMethod(request, HttpRequest::Method::Post));
}

HttpResult HttpClient::getSync(const std::string& url, double timeout) const {
    HttpRequest r;
    r.method = HttpRequest::Method::Get;
    r.url = url;
    r.timeout = timeout;
    r.contentType.clear();
    return sendSync(r);
}

HttpClient::Handle HttpClient::send(const HttpRequest& request, Completion done) {
    auto t = std::make_shared<Transfer>();
    t->exchange.request = request;
    t->completion = std::move(done);
    t->easy = curl_easy_init();

    auto failNow = [&](const std::string& why) {
        HttpResult r;
        r.error = why;
        RunLoop::main().post([t, r] {
            if (t->cancelled || t->delivered) return;
            t->delivered = true;
            Completion cb = std::move(t->completion);
            complete(cb, r);
        });
        return Handle(t);
    };

    if (!t->easy) return failNow("could not create an HTTP exchange");
    configure(t->easy, t->exchange);
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy) != CURLM_OK)
        return failNow("could not start the HTTP exchange");
    active_[t->easy] = t;
    attachPoller();
    return Handle(t);
}

HttpResult HttpClient::sendSync(const HttpRequest& request) const {
    globalInit();
    Exchange x;
    x.request = request;
    CURL* easy = curl_easy_init();
    if (!easy) {
        HttpResult r;
        r.error = "could not create an HTTP exchange";
        return r;
    }
    configure(easy, x);
    const CURLcode code = curl_easy_perform(easy);
    HttpResult result = makeResult(easy, code, x);
    curl_easy_cleanup(easy);
    return result;
}

void HttpClient::cancel(const std::shared_ptr<Transfer>& t) {
    if (t->cancelled || t->delivered) return;
    t->cancelled = true;
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        active_.erase(t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    // Release what the completion captured right away.
    Completion drop = std::move(t->completion);
    t->completion = nullptr;
}

void HttpClient::cancelAll() {
    auto copy = active_;
    for (auto& [easy, t] : copy) cancel(t);
}

// The run loop may forget its pollers (RunLoop::reset), so the poller is
// registered afresh whenever an exchange starts; removing an id the loop no
// longer knows does nothing.
void HttpClient::attachPoller() {
    RunLoop& loop = RunLoop::main();
    if (poller_) loop.removePoller(poller_);
    poller_ = loop.addPoller([this](double maxWait, std::vector<pollfd>& alsoWatch) { poll(maxWait, alsoWatch); },
                             [multi = multi_] { curl_multi_wakeup(static_cast<CURLM*>(multi)); });
}

// The run loop walks a copy of its pollers, so the poller may take itself
// off while it is being called.
void HttpClient::detachPoller() {
    if (!poller_) return;
    RunLoop::main().removePoller(poller_);
    poller_ = 0;
}

void HttpClient::poll(double maxWait, std::vector<pollfd>& alsoWatch) {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!active_.empty()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        collect();
        if (!active_.empty() && maxWait > 0) {
            // The loop's own descriptors (its wake-up, a window's events)
            // end the wait as the transfers' do.
            std::vector<curl_waitfd> extra(alsoWatch.size());
            for (std::size_t i = 0; i < alsoWatch.size(); ++i)
                extra[i] = {alsoWatch[i].fd, alsoWatch[i].events, 0};
            const double wait = std::min(maxWait, kMaxPollSlice);
            curl_multi_poll(multi, extra.data(), static_cast<unsigned>(extra.size()),
                            static_cast<int>(std::ceil(wait * 1000.0)), nullptr);
            for (std::size_t i = 0; i < alsoWatch.size(); ++i) alsoWatch[i].revents = extra[i].revents;
            curl_multi_perform(multi, &running);
            collect();
            if (active_.empty()) detachPoller();
            return;
        }
    }
    // Nothing to wait for here: the loop's descriptors are looked at as
    // the loop itself would.
    if (!alsoWatch.empty()) {
        const int timeout = maxWait > 0 ? static_cast<int>(std::ceil(std::min(maxWait, kMaxPollSlice) * 1000.0)) : 0;
        if (::poll(alsoWatch.data(), alsoWatch.size(), timeout) < 0)
            for (auto& f : alsoWatch) f.revents = 0;
    }
    if (active_.empty()) detachPoller();
}

void HttpClient::collect() {
    auto* multi = static_cast<CURLM*>(multi_);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = active_.find(easy);
        if (it == active_.end()) continue;
        std::shared_ptr<Transfer> t = it->second;
        active_.erase(it);
        curl_multi_remove_handle(multi, easy);
        HttpResult result = makeResult(easy, code, t->exchange);
        curl_easy_cleanup(easy);
        t->easy = nullptr;
        RunLoop::main().post([t, result = std::move(result)] {
            if (t->cancelled || t->delivered) return;
            t->delivered = true;
            Completion cb = std::move(t->completion);
            t->completion = nullptr;
            complete(cb, result);
        });
    }
}

}  // namespace kit
