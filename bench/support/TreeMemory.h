#pragma once
// Memory and CPU of a process with its children (a web engine's processes),
// for the benchmarks and the bare programs alike: header only, the standard
// library and /proc.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The fields of /proc/<pid>/stat after the process's name (from its state
// on), or nothing when the process is gone.
inline std::optional<std::istringstream> statAfterName(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size()) return std::nullopt;
    return std::istringstream(line.substr(close + 2));
}

// `root` (this process by default) and every process below it now.
inline std::vector<int> processTree(int root = 0) {
    if (root <= 0) root = getpid();
    std::map<int, int> parent;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            const int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            auto rest = statAfterName(pid);
            if (!rest) continue;
            char state;
            int ppid = 0;
            *rest >> state >> ppid;
            parent[pid] = ppid;
        }
        closedir(proc);
    }
    std::vector<int> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, ppid] : parent)
            if (ppid == tree[i]) tree.push_back(pid);
    return tree;
}

// PSS in MiB of `root` (this process by default) and every process below it.
inline double treePssMiB(int root = 0) {
    double kib = 0;
    for (int pid : processTree(root)) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        while (rollup >> key) {
            if (key == "Pss:") {
                double value = 0;
                rollup >> value;
                kib += value;
                break;
            }
            rollup.ignore(1 << 12, '\n');
        }
    }
    return kib / 1024;
}

// CPU seconds (user and system) of `root` (this process by default) and
// every process below it now, with what their children that ended and
// were waited for used (a web process the engine ended is its UI
// process's child).
inline double treeCpuSeconds(int root = 0) {
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (int pid : processTree(root)) {
        auto rest = statAfterName(pid);
        if (!rest) continue;
        std::string field;
        // Fields after the name: state (3) ... utime (14) stime (15) cutime (16) cstime (17).
        for (int i = 3; i <= 17 && *rest >> field; ++i)
            if (i >= 14) seconds += std::atof(field.c_str()) / tick;
    }
    return seconds;
}

}  // namespace bench
