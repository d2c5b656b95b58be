#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/foundation/RunLoop.h"

namespace kit {

// One HTTP exchange as the caller describes it. The client sends only what
// is given here: for a POST the body with its Content-Type, nothing else of
// its own (no cookies, no Accept, no User-Agent, no Expect).
struct HttpRequest {
    enum class Method { Post, Get };

    Method method = Method::Post;
    std::string url;
    std::string body;  // bytes, sent as they are (POST only)
    std::string contentType = "application/x-www-form-urlencoded";
    double timeout = 40.0;  // seconds for the whole exchange; <= 0 means 40
    // Largest answer body kept; a longer one ends the exchange as TooLarge
    // as soon as it is announced or passes the cap. 0: Limits::maxAnswerBytes(),
    // read when the exchange starts (callers off the main thread pass a cap).
    std::size_t maxBodyBytes = 0;
};

// How an exchange ended. Only Answered carries a body, and TooLarge a
// status without one; any status counts as an answer (a 500 is an answer, a
// dropped connection is not).
enum class HttpOutcome {
    Answered,  // the server sent a complete HTTP answer
    NoAnswer,  // refused, dropped, unresolvable, cut off mid-answer, TLS failure...
    TimedOut,  // the time-out ran out first
    TooLarge,  // the server answered (status set) with a body over the cap; nothing of it is kept
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    long status = 0;    // HTTP status code when answered (or too large), else 0
    std::string body;   // answer body bytes when answered, else empty
    std::string error;  // what went wrong when not answered

    bool answered() const { return outcome == HttpOutcome::Answered; }
};

// HTTP over libcurl. Asynchronous exchanges run on libcurl's multi interface,
// which the main RunLoop drives through a poller; their completions run on
// the main thread as run-loop tasks. Synchronous exchanges use the easy
// interface and block the calling thread until the answer or the time-out.
//
// Every exchange gets a fresh connection that is closed afterwards: nothing
// (connection, cookie) carries over from one request to the next, and a
// request is never re-sent on its own. https URLs have their certificate and
// host name verified; only http and https are accepted (also on redirects).
// GET follows up to five redirects; POST follows none.
//
// Answers are outside input: a body is held only up to the request's cap,
// and no exception from a completion (or from running out of memory on the
// way) leaves the client: it is logged and the run loop goes on.
class HttpClient {
public:
    using Completion = std::function<void(const HttpResult&)>;

    struct Transfer;

    // Refers to one asynchronous exchange. Copies refer to the same
    // exchange; dropping a handle does not cancel anything.
    class Handle {
    public:
        Handle() = default;
        // Stop the exchange; its completion will not run. Main thread only.
        // Does nothing once the completion has run.
        void cancel();
        // True until the completion has run or the exchange was cancelled.
        bool pending() const;

    private:
        friend class HttpClient;
        explicit Handle(std::weak_ptr<Transfer> t) : transfer_(std::move(t)) {}
        std::weak_ptr<Transfer> transfer_;
    };

    static HttpClient& shared();

    // Asynchronous exchange (main thread only). Returns at once; `done` (may
    // be empty) runs later on the main thread with the result, exactly once
    // unless cancelled.
    Handle send(const HttpRequest& request, Completion done);
    Handle post(const HttpRequest& request, Completion done);  // forces POST
    Handle get(const std::string& url, double timeout, Completion done);
    Handle get(const std::string& url, double timeout, std::size_t maxBodyBytes, Completion done);

    // Synchronous exchange on the calling thread (any thread).
    HttpResult sendSync(const HttpRequest& request) const;
    HttpResult postSync(const HttpRequest& request) const;  // forces POST
    HttpResult getSync(const std::string& url, double timeout) const;

    // Asynchronous exchanges not yet finished on the wire.
    std::size_t inFlight() const { return active_.size(); }
    // Cancel every asynchronous exchange (tests, shutdown).
    void cancelAll();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    ~HttpClient() = default;  // the shared client lives until the process ends

    void cancel(const std::shared_ptr<Transfer>& t);
    void poll(double maxWait, std::vector<pollfd>& alsoWatch);
    void collect();
    void attachPoller();
    void detachPoller();

    void* multi_ = nullptr;  // CURLM*
    std::map<void*, std::shared_ptr<Transfer>> active_;  // by CURL*
    RunLoop::PollerId poller_ = 0;
};

}  // namespace kit
