#pragma once
// Loopback servers and a run-loop pump for the net tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "kit/foundation/RunLoop.h"

namespace nettest {

inline double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Turn the main run loop (real time) until `done` holds or `limit` seconds
// have passed. Returns whether `done` held.
inline bool pumpUntil(const std::function<bool()>& done, double limit = 5.0) {
    const double end = seconds() + limit;
    while (!done()) {
        if (seconds() > end) return false;
        kit::RunLoop::main().runOnce(0.01);
    }
    return true;
}

// Turn the run loop for `duration` seconds of real time.
inline void pumpFor(double duration) {
    const double end = seconds() + duration;
    while (seconds() < end) kit::RunLoop::main().runOnce(0.01);
}

// cpp-httplib server on 127.0.0.1 with a free port. Handlers that must hang
// wait on hold(); the destructor lets them go before stopping.
class HttpServer {
public:
    httplib::Server server;

    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        const double end = seconds() + 5;
        while (!server.is_running() && seconds() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~HttpServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
        server.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Block a handler until the server goes away (at most `limit` seconds).
    void hold(double limit = 10) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::duration<double>(limit), [this] { return released_; });
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

// A bare TCP listener on 127.0.0.1: reads what a client sends (up to the end
// of the request head), writes `reply` (possibly nothing) and closes. Counts
// the connections it accepted.
class RawServer {
public:
    explicit RawServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~RawServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    int accepted() const { return accepted_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++accepted_;
            std::string got;
            const double end = seconds() + 1;
            while (got.find("\r\n\r\n") == std::string::npos && seconds() < end) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0) continue;
                char buf[4096];
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            if (!reply_.empty()) (void)!::write(c, reply_.data(), reply_.size());
            ::close(c);
        }
    }

    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
};

// A loopback port that nothing listens on.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace nettest
