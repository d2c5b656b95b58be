#pragma once
// Runs of the `vexo` executable for the tests that start the real program
// (its home at start, the web engine's warm-up).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace shelltests {

// The bytes of an open file to its end, as many as could be read: a file
// of /proc whose process ended while it was read ends there (read(2) says
// "no such process"). Closes `fd`.
inline std::string readAllFrom(int fd)
{
    std::string bytes;
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The same for a file by its path; one that is gone reads as nothing.
inline std::string readAll(const std::string& path) { return readAllFrom(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

// One run of the `vexo` executable, its stderr kept in a file.
class VexoRun {
public:
    // Starts `vexo args...`. `prepare` runs in the child before the program
    // does; the test process has threads, so it makes system calls only.
    VexoRun(std::vector<std::string> args, std::string errFile, const std::function<bool()>& prepare = {})
        : errFile_(std::move(errFile))
    {
        args.insert(args.begin(), VEXO_APP);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (prepare && !prepare())
                ::_exit(kNotPrepared);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(err);
        ::close(out);
    }
    ~VexoRun()
    {
        if (running())
            kill();
        wait();
    }
    VexoRun(const VexoRun&) = delete;
    VexoRun& operator=(const VexoRun&) = delete;

    pid_t pid() const { return pid_; }
    std::string err() const { return readAll(errFile_); }
    bool running()
    {
        if (pid_ <= 0 || done_)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            done_ = true;
            status_ = status;
        }
        return !done_;
    }
    void kill()
    {
        if (pid_ > 0 && !done_)
            ::kill(pid_, SIGKILL);
    }
    // The exit status, or minus the signal that ended it. Only a hang meets
    // the limit.
    int wait()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (running()) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "vexo did not end: " << err();
                kill();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ <= 0)
            return -1000;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
    }

    // Runs `look` every few milliseconds while the process runs, until it
    // says true (false when the process ended first, or after a limit only
    // a hang meets).
    bool until(const std::function<bool()>& look)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!look()) {
            if (!running() || std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return true;
    }

    static constexpr int kNotPrepared = 125;

private:
    std::string errFile_;
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = 0;
};

}  // namespace shelltests
