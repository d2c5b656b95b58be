#pragma once
// The test process's own temporary folder. useProcessScratchFolder(), the
// first thing a test main() does, makes <temp>/vexo-tests-<pid>-XXXXXX and
// points TMPDIR at it, so every temporary home, file and folder the tests
// make (std::filesystem::temp_directory_path(), mkdtemp under it, the child
// processes they start) lands there; the folder goes when the process ends,
// whether its tests passed or failed. Folders of test processes that died
// without ending (a crash, a time-out's kill) are removed by a later test
// process: one whose process is gone and which has not changed for ten
// minutes, longer than any suite may run (a process of another PID
// namespace sharing the temp folder may look gone while it runs).
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace scratch {

inline constexpr char kPrefix[] = "vexo-tests-";

// Folders of processes that no longer run.
inline void removeFoldersOfEndedProcesses(const std::filesystem::path& temp)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const std::string rest = name.substr(sizeof kPrefix - 1);
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid()))
            continue;
        // ESRCH: no such process. Another user's process (EPERM) is alive.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code removeError;
        if (it->is_symlink(removeError) || !it->is_directory(removeError))
            continue;
        const auto changed = fs::last_write_time(it->path(), removeError);
        if (removeError || fs::file_time_type::clock::now() - changed < std::chrono::minutes(10))
            continue;
        fs::remove_all(it->path(), removeError);
    }
}

struct ProcessFolder {
    std::string path;
    pid_t owner = 0;
};

inline ProcessFolder& processFolder()
{
    static ProcessFolder folder;
    return folder;
}

inline void removeProcessFolder()
{
    const ProcessFolder& folder = processFolder();
    // A forked child that exits leaves its parent's folder alone.
    if (folder.path.empty() || folder.owner != ::getpid())
        return;
    std::error_code ec;
    std::filesystem::remove_all(folder.path, ec);
}

// Call before anything starts a thread (setenv is not thread-safe).
inline void useProcessScratchFolder()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        return;
    removeFoldersOfEndedProcesses(temp);
    std::string tmpl = (temp / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        std::perror("test scratch folder");
        return;
    }
    processFolder() = {buf.data(), ::getpid()};
    ::setenv("TMPDIR", buf.data(), 1);
    std::atexit(removeProcessFolder);
}

}  // namespace scratch
