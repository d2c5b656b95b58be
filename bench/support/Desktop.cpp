/*
 * Reads process costs from /proc, starts and stops background programs, and drives an X display
 * through XTest for the benchmarks. usageOf takes CPU seconds from a process's stat file and sums
 * voluntary switches over its task folder. descendantsOf snapshots every process's parent to walk
 * the tree, and treeUsageOf merges usageOf over that tree. ratesOver turns two such snapshots into
 * rates by matching pids and tids. Desktop holds one Xlib connection shared by all its methods;
 * each pointer action moves the pointer first, then sends any button event and flushes.
 */
#include "Desktop.h"

#include <cairo.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "kit/foundation/Paths.h"
#include "support/SandboxApp.h"

// Last: the X headers define macros (None, Bool, Status) other headers would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace fs = std::filesystem;

namespace bench {

namespace {

// The command name sits in parentheses and may hold spaces or ')', so the split starts after the
// last ')' and the space after it. Index 0 is therefore stat field 3, and field n is at index n -
// 3. An unreadable file gives no fields.
std::vector<std::string> fieldsOfStat(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::vector<std::string> fields;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields after the name: state(3) ppid(4) ... utime(14) stime(15) ... num_threads(20).
    while (rest >> field) fields.push_back(field);
    return fields;
}

// The number starts after the 24-character label, and stol skips the tab before it. A missing file
// or line gives 0.
long voluntarySwitches(const std::string& statusPath) {
    std::ifstream status(statusPath);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return 0;
}

// Keeps only names that are whole positive decimal numbers; '.' and '..' parse to 0 and are
// dropped. An unreadable folder gives an empty list.
std::vector<pid_t> numbersIn(const std::string& folder) {
    std::vector<pid_t> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            const long n = std::strtol(e->d_name, &end, 10);
            if (end && *end == 0 && n > 0) out.push_back(static_cast<pid_t>(n));
        }
        closedir(d);
    }
    return out;
}

}  // namespace

Usage usageOf(pid_t pid) {
    Usage u;
    const std::vector<std::string> fields = fieldsOfStat(pid);
    // A vanished process, or a stat line shorter than 18 fields, gives an all-zero Usage with
    // processes 0.
    if (fields.size() <= 17) return u;
    // The whole thread group's times.
    u.cpu = (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
    u.cpuOf[pid] = u.cpu;
    u.processes = 1;
    // /proc/<pid>/status counts the first thread's switches only: every
    // thread's are added up.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // A thread that ends between the listing and the read adds 0 switches but is still counted in
    // threads.
    for (pid_t tid : numbersIn(tasks)) {
        const long wakes = voluntarySwitches(tasks + "/" + std::to_string(tid) + "/status");
        u.wakesOf[tid] = wakes;
        u.wakes += wakes;
        ++u.threads;
    }
    return u;
}

std::vector<pid_t> descendantsOf(pid_t pid) {
    // Maps parent pid to child pid from one pass over /proc; stat index 1 is ppid. Processes that
    // vanish mid-pass give no fields and are skipped.
    std::multimap<pid_t, pid_t> children;
    for (pid_t p : numbersIn("/proc")) {
        const std::vector<std::string> fields = fieldsOfStat(p);
        if (fields.size() > 1) children.emplace(static_cast<pid_t>(std::stol(fields[1])), p);
    }
    std::vector<pid_t> out, todo{pid};
    // Walks depth-first from pid with a stack. pid itself never appears in the output, and the
    // order follows the stack, not pid order.
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return out;
}

Usage treeUsageOf(pid_t pid) {
    Usage total = usageOf(pid);
    for (pid_t p : descendantsOf(pid)) {
        const Usage u = usageOf(p);
        total.cpu += u.cpu;
        total.wakes += u.wakes;
        total.processes += u.processes;
        total.threads += u.threads;
        total.cpuOf.insert(u.cpuOf.begin(), u.cpuOf.end());
        total.wakesOf.insert(u.wakesOf.begin(), u.wakesOf.end());
    }
    return total;
}

std::string nameOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

Rates ratesOver(const Usage& before, const Usage& after, double seconds) {
    Rates r;
    // A zero or negative interval gives zero rates instead of a division by it.
    if (seconds <= 0) return r;
    double cpu = 0;
    // Only pids present at the end count, and one absent at the start counts in full. For example,
    // 1.0 s before and 1.5 s after over 2 s adds 0.5 s, which is 25 %.
    for (const auto& [pid, used] : after.cpuOf) {
        const auto then = before.cpuOf.find(pid);
        cpu += used - (then == before.cpuOf.end() ? 0 : then->second);
    }
    long wakes = 0;
    for (const auto& [tid, count] : after.wakesOf) {
        const auto then = before.wakesOf.find(tid);
        wakes += count - (then == before.wakesOf.end() ? 0 : then->second);
    }
    r.cpuPercent = cpu / seconds * 100;
    r.wakesPerSecond = static_cast<double>(wakes) / seconds;
    return r;
}

Background::Background(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] must be a path. On failure pid_ stays 0, which
    // makes running() false and stop() do nothing.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

Background::~Background() { stop(); }

// With WNOHANG, waitpid returns 0 while the child runs; once it has ended, this call reaps it.
bool Background::running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

void Background::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Polls 100 times at 50 ms, about 5 s, before SIGKILL and a blocking wait. pid_ returns to 0,
    // so the destructor's stop does nothing afterwards.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = 0;
            return;
        }
        sleepFor(0.05);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

namespace {

Display* display(void* d) { return static_cast<Display*>(d); }

// The first window shown (mapped, bigger than a point) named `name` (a
// toolkit's hidden leader window may bear the program's name too).
Window findWindow(Display* d, Window w, const std::string& name) {
    // Searches preorder, depth-first from w. Children are searched only when w itself does not
    // match, and the first hit ends the loop; 0 means none.
    char* title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        const bool match = name == title;
        XFree(title);
        XWindowAttributes a;
        if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width > 1 && a.height > 1)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = findWindow(d, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

// XOpenDisplay(nullptr) uses the DISPLAY variable; failure leaves display_ null and open() false.
Desktop::Desktop() : display_(XOpenDisplay(nullptr)) {
    // A window that goes while the tree is walked is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

Desktop::~Desktop() {
    if (display_) XCloseDisplay(display(display_));
}

unsigned long Desktop::waitForWindow(const std::string& title, double seconds) {
    if (!display_) return 0;
    // Polls every 0.1 s. waited counts only the sleeps, so the time spent searching is not
    // included.
    for (double waited = 0; waited < seconds; waited += 0.1) {
        if (Window w = findWindow(display(display_), DefaultRootWindow(display(display_)), title)) return w;
        sleepFor(0.1);
    }
    return 0;
}

void Desktop::pointTo(unsigned long w, double x, double y) {
    Display* d = display(display_);
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    // For example, a 750-pixel-wide window gives 2 pixels per point, so point (95, 345) becomes
    // window pixel (190, 690). It is then translated to root coordinates, which
    // XTestFakeMotionEvent takes with screen -1, the current screen.
    const double scale = a.width / 375.0;  // window pixels per point
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), static_cast<int>(x * scale), static_cast<int>(y * scale), &rx,
                          &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
}

void Desktop::click(unsigned long w, double x, double y) {
    press(w, x, y);
    release(w, x, y);
}

void Desktop::press(unsigned long w, double x, double y) {
    pointTo(w, x, y);
    // Button 1 goes down, and the flush sends the queued motion and button events at once.
    XTestFakeButtonEvent(display(display_), 1, True, CurrentTime);
    XFlush(display(display_));
}

void Desktop::move(unsigned long w, double x, double y) {
    pointTo(w, x, y);
    XFlush(display(display_));
}

void Desktop::release(unsigned long w, double x, double y) {
    pointTo(w, x, y);
    XTestFakeButtonEvent(display(display_), 1, False, CurrentTime);
    XFlush(display(display_));
}

bool Desktop::shot(unsigned long w, const std::string& path) {
    Display* d = display(display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return false;
    // Reads the whole window in ZPixmap format; returns false when the attributes or the image
    // can't be read.
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                              ZPixmap);
    if (!image) return false;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    auto* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    // Each XGetPixel value is stored unchanged as that pixel's RGB24 word. Rows are addressed
    // through cairo's stride, which may exceed width * 4.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y));
    // Needed after writing the surface's memory directly, before cairo reads it for the PNG.
    cairo_surface_mark_dirty(out);
    const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(out);
    XDestroyImage(image);
    return ok;
}

bool openH5Player(Desktop& desktop, unsigned long w, pid_t app) {
    const char* shots = std::getenv("VEXO_BENCH_SHOTS");  // a folder: each screen on the way as a PNG
    struct Step {
        double x, y;
        const char* screen;
    } steps[] = {
        {95, 345, "hall"},      // 游戏大厅 on the home page
        {276, 87, "h5-games"},  // 手机页游 in the hall
        {340, 195, "detail"},   // the first game's 折 button
        {330, 110, "player"},   // 开始玩 on the game's page
    };
    // Each step clicks at its point, in points, and waits 2.5 s. When VEXO_BENCH_SHOTS names a
    // folder, it also saves <folder>/<screen>.png.
    for (const Step& s : steps) {
        desktop.click(w, s.x, s.y);
        sleepFor(2.5);  // the screen's exchanges, pictures and transition
        if (shots) desktop.shot(w, std::string(shots) + "/" + s.screen + ".png");
    }
    // Waits up to 100 × 0.1 s = 10 s for a descendant whose comm starts with "WebKitWebProces".
    // Linux cuts comm to 15 characters, so WebKitWebProcess shows that way.
    for (int i = 0; i < 100; ++i) {
        for (pid_t p : descendantsOf(app))
            if (nameOf(p).rfind("WebKitWebProces", 0) == 0) return true;
        sleepFor(0.1);
    }
    return false;
}

SampleHome::SampleHome() {
    path_ = (fs::temp_directory_path() / "vexo-bench-XXXXXX").string();
    // mkdtemp replaces XXXXXX in path_'s own buffer. On failure path_ is cleared, nothing else is
    // set up, and the destructor removes nothing.
    if (!mkdtemp(path_.data())) {
        path_.clear();
        return;
    }
    fs::create_directories(path_ + "/Preferences");
    // Writes preferences with both first-open flags set to "NO".
    std::ofstream(path_ + "/Preferences/defaults.json") << R"({"isFirstOpen": "NO", "isFirstOperation": "NO"})"
                                                         << "\n";
    kit::Paths::setHome(path_);
    storeSampleUser();
}

SampleHome::~SampleHome() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace bench
