// The app's own files and folders: what a broken one becomes (moved aside,
// kept, one log line), the modes of what the app makes, and reading a file
// that may be anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/foundation/FlushRecorder.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/FolderSnapshot.h"

using namespace kit;
namespace fs = std::filesystem;

namespace {

unsigned mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What lies beside `path` under the name it was moved aside to.
std::vector<fs::path> asideOf(const std::string& path) {
    std::vector<fs::path> found;
    const fs::path p(path);
    const std::string prefix = p.filename().string() + ".broken-";
    std::error_code ec;
    for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0) found.push_back(it->path());
    return found;
}

int logLinesAbout(const std::string& path) {
    int n = 0;
    for (const std::string& l : Log::recent())
        if (l.rfind(path + ":", 0) == 0) ++n;
    return n;
}

// Ways a file can be broken, each made at `path`.
struct Breakage {
    const char* what;
    std::function<void(const std::string&)> make;
};

const std::vector<Breakage>& fileBreakages() {
    static const std::vector<Breakage> all = {
        {"a folder",
         [](const std::string& p) {
             fs::create_directories(p + "/inside");
             ::chmod(p.c_str(), 0755);
         }},
        {"a pipe",
         [](const std::string& p) {
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
             ::chmod(p.c_str(), 0644);
         }},
        {"a link that loops", [](const std::string& p) { fs::create_symlink(fs::path(p).filename(), p); }},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink(p + ".nowhere", p); }},
    };
    return all;
}

class LocalFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = Paths::makeTempHome("vexo-files");
        oldMask_ = ::umask(022);
        Log::setEcho(false);
        Log::clearRecent();
    }
    void TearDown() override {
        ::umask(oldMask_);
        Log::toFile("");
        Paths::releaseHome();
        UserDefaults::standard().clear();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    std::string home_;
    mode_t oldMask_ = 0;
};

TEST_F(LocalFilesTest, ReadingGivesTheFileOrSaysWhyNot) {
    const std::string path = home_ + "/f";
    for (const Breakage& b : fileBreakages()) {
        SCOPED_TRACE(b.what);
        b.make(path);
        const auto got = LocalFiles::readFile(path, 100);
        EXPECT_EQ(got.outcome, LocalFiles::Outcome::Broken);
        EXPECT_FALSE(got.why.empty());
        EXPECT_TRUE(got.bytes.empty());
        fs::remove_all(path);
    }
    EXPECT_EQ(LocalFiles::readFile(path, 100).outcome, LocalFiles::Outcome::Missing);
    std::ofstream(path) << "0123456789";
    auto got = LocalFiles::readFile(path, 10);
    EXPECT_EQ(got.outcome, LocalFiles::Outcome::Read);
    EXPECT_EQ(got.bytes, "0123456789");
    got = LocalFiles::readFile(path, 9);
    EXPECT_EQ(got.outcome, LocalFiles::Outcome::Broken);
    EXPECT_EQ(got.why, "is larger than 9 bytes");
}

TEST_F(LocalFilesTest, WhatTheAppMakesIsItsOwnersOnly) {
    // The app's folders, a file in the way of one of them, and written files.
    const std::string inWay = Paths::home() + "/Caches";
    std::ofstream(inWay) << "not a folder";
    for (const std::string& dir : {Paths::documents(), Paths::caches(), Paths::preferences(), Paths::logs()}) {
        SCOPED_TRACE(dir);
        EXPECT_TRUE(fs::is_directory(dir));
        EXPECT_EQ(mode(dir), 0700u);
    }
    ASSERT_EQ(asideOf(inWay).size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(asideOf(inWay)[0]));
    EXPECT_EQ(mode(asideOf(inWay)[0].string()), 0600u) << "a file set aside keeps no mode open to others";
    EXPECT_EQ(logLinesAbout(inWay), 1);

    // A folder an older version made open to others is closed up.
    ::chmod(Paths::documents().c_str(), 0755);
    EXPECT_EQ(mode(Paths::documents()), 0700u);

    const std::string file = Paths::caches() + "/images/a/b";
    EXPECT_FALSE(LocalFiles::writeFile(file, "bytes")) << "no folder for it";
    ASSERT_TRUE(LocalFiles::makeFolder(Paths::caches() + "/images/a"));
    ASSERT_TRUE(LocalFiles::writeFile(file, "bytes"));
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(Paths::caches() + "/images/a"), 0700u);
    ASSERT_TRUE(LocalFiles::writeFile(file, "more bytes"));
    EXPECT_EQ(LocalFiles::readFile(file, 100).bytes, "more bytes");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Paths::caches() + "/images/a"), fs::directory_iterator()), 1);
}

TEST_F(LocalFilesTest, AnythingButAFileInTheWayOfAWriteIsSetAsideOnce) {
    const std::string path = Paths::caches() + "/imageData";
    for (const Breakage& b : fileBreakages()) {
        SCOPED_TRACE(b.what);
        fs::remove_all(Paths::caches());
        fs::create_directories(Paths::caches());
        Log::clearRecent();
        b.make(path);
        const fs::path linkedTo = fs::is_symlink(path) ? fs::read_symlink(path) : fs::path();
        ASSERT_TRUE(LocalFiles::writeFile(path, "picture"));
        EXPECT_EQ(LocalFiles::readFile(path, 100).bytes, "picture");
        // A link too: it is kept, never followed nor replaced. What is set
        // aside is closed up to its owner; a link is moved, not what it
        // leads to.
        ASSERT_EQ(asideOf(path).size(), 1u);
        EXPECT_EQ(logLinesAbout(path), 1);
        const std::string aside = asideOf(path)[0].string();
        if (!linkedTo.empty()) {
            ASSERT_TRUE(fs::is_symlink(aside));
            EXPECT_EQ(fs::read_symlink(aside), linkedTo);
        } else {
            EXPECT_EQ(mode(aside), fs::is_directory(aside) ? 0700u : 0600u);
        }
    }
    // The name of each set-aside item is unique, also within one second.
    fs::remove_all(Paths::caches());
    const std::string twice = Paths::caches() + "/x";
    fs::create_directories(twice);
    EXPECT_FALSE(LocalFiles::setAside(twice, "first").empty());
    fs::create_directories(twice);
    EXPECT_FALSE(LocalFiles::setAside(twice, "second").empty());
    EXPECT_EQ(asideOf(twice).size(), 2u);
}

TEST_F(LocalFilesTest, NothingOutsideTheHomeFolderIsMoved) {
    const std::string outside = home_ + "-outside";
    std::ofstream(outside) << "someone else's";
    EXPECT_EQ(LocalFiles::setAside(outside, "in the way"), "");
    EXPECT_TRUE(fs::is_regular_file(outside));
    EXPECT_FALSE(LocalFiles::makeFolder(outside + "/album"));
    EXPECT_TRUE(fs::is_regular_file(outside));
    EXPECT_EQ(LocalFiles::setAside(home_, "the home itself"), "");
    EXPECT_EQ(LocalFiles::setAside(home_ + "/../" + fs::path(outside).filename().string(), "climbing out"), "");
    EXPECT_TRUE(fs::is_regular_file(outside));
    fs::remove(outside);
}

// A bare file name (a picture the person named, "shot.png") is written in
// the current folder, outside the home, as it always was.
TEST_F(LocalFilesTest, ABareNameIsWrittenInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    const std::string here = home_ + "-cwd";
    fs::create_directories(here);
    fs::current_path(here);
    const bool written = LocalFiles::writeFile("shot.png", "png");
    fs::current_path(before);
    EXPECT_TRUE(written);
    EXPECT_EQ(LocalFiles::readFile(here + "/shot.png", 100).bytes, "png");
    fs::remove_all(here);
}

// ---- links in the home ---------------------------------------------------------------

using foundationtests::snapshot;

// One of the app's own folders or files, with what the app does with it.
struct OwnItem {
    const char* item;  // inside the home
    bool folder;
    std::function<void(const std::string& home)> use;
};

void useDefaults(const std::string&) {
    auto& defaults = UserDefaults::standard();
    defaults.reload();
    EXPECT_FALSE(defaults.stringForKey("theirs")) << "the defaults were read through the link";
    defaults.setString("isFirstOpen", "NO");
    ASSERT_TRUE(defaults.synchronize());
    defaults.reload();
    EXPECT_EQ(defaults.stringForKey("isFirstOpen"), "NO");
}

void useLog(const std::string&) {
    ASSERT_TRUE(Log::toFile(Paths::logs() + "/vexo.log"));
    Log::line("a line of this run");
    EXPECT_NE(LocalFiles::readFile(Paths::logs() + "/vexo.log", 1 << 20).bytes.find("a line of this run"),
              std::string::npos);
    Log::toFile("");
}

void useCacheFile(const std::string&) {
    const std::string path = Paths::caches() + "/imageData";
    EXPECT_NE(LocalFiles::readFile(path, 1 << 20).outcome, LocalFiles::Outcome::Read);
    ASSERT_TRUE(LocalFiles::writeFile(path, "avatar"));
}

const std::vector<OwnItem>& ownItems() {
    static const std::vector<OwnItem> all = {
        {"Logs", true, useLog},
        {"Documents", true,
         [](const std::string&) { ASSERT_TRUE(LocalFiles::writeFile(Paths::documents() + "/ozq.db", "db")); }},
        {"Caches", true, useCacheFile},
        {"Caches/images", true,
         [](const std::string&) {
             ASSERT_TRUE(LocalFiles::makeFolder(Paths::caches() + "/images"));
             ASSERT_TRUE(LocalFiles::writeFile(Paths::caches() + "/images/0123abcd", "picture"));
         }},
        {"Preferences", true, useDefaults},
        {"PhotoAlbum", true,
         [](const std::string& home) {
             ASSERT_TRUE(LocalFiles::makeFolder(home + "/PhotoAlbum"));
             ASSERT_TRUE(LocalFiles::writeFile(home + "/PhotoAlbum/IMG_0001.png", "png"));
         }},
        {"Preferences/defaults.json", false, useDefaults},
        {"Logs/vexo.log", false, useLog},
        {"Caches/imageData", false, useCacheFile},
        {"vexo.lock", false,
         [](const std::string&) {
             EXPECT_EQ(Paths::claimHome().claim, Paths::Claim::Ours);
             Paths::releaseHome();
         }},
    };
    return all;
}

// A link in the place of each of the app's own folders and files, leading
// to a folder or file outside the home that is open to others: the app
// neither reads, writes nor closes up what it leads to; the link is kept
// aside as it is, and the app goes on with a fresh item of its own.
TEST_F(LocalFilesTest, ALinkInThePlaceOfAnOwnItemLeadsNowhere) {
    for (const OwnItem& own : ownItems()) {
        SCOPED_TRACE(own.item);
        const std::string home = Paths::makeTempHome("vexo-links");
        const std::string outside = home + "-outside";
        if (own.folder) {
            fs::create_directories(outside);
            std::ofstream(outside + "/theirs.txt") << R"({"theirs": "kept"})";
            ::chmod(outside.c_str(), 0755);
        } else {
            std::ofstream(outside) << R"({"theirs": "kept"})";
        }
        ::chmod((own.folder ? outside + "/theirs.txt" : outside).c_str(), 0644);
        const std::string path = home + "/" + own.item;
        fs::create_directories(fs::path(path).parent_path());
        fs::create_symlink(outside, path);
        const auto before = snapshot(outside);
        Log::clearRecent();

        own.use(home);

        EXPECT_EQ(snapshot(outside), before) << "what the link leads to was changed";
        const auto aside = asideOf(path);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(fs::is_symlink(aside[0]));
        EXPECT_EQ(fs::read_symlink(aside[0]), outside);
        EXPECT_EQ(logLinesAbout(path), 1) << ::testing::PrintToString(Log::recent());
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(own.folder ? fs::is_directory(path) : fs::is_regular_file(path), true);
        EXPECT_EQ(mode(path), own.folder ? 0700u : 0600u);

        std::error_code ec;
        fs::remove_all(outside, ec);
        fs::remove_all(home, ec);
    }
    Paths::setHome(home_);
}

// A link anywhere on the way to a file is not taken either: reading,
// writing and setting aside by a path through it refuse.
TEST_F(LocalFilesTest, ALinkOnTheWayToAFileIsNotTaken) {
    const std::string outside = home_ + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/defaults.json") << "{}";
    const auto before = snapshot(outside);
    fs::create_symlink(outside, home_ + "/Preferences");
    const std::string path = home_ + "/Preferences/defaults.json";
    EXPECT_EQ(LocalFiles::readFile(path, 100).outcome, LocalFiles::Outcome::Broken);
    EXPECT_FALSE(LocalFiles::writeFile(path, "x"));
    EXPECT_EQ(LocalFiles::setAside(path, "in the way"), "");
    EXPECT_LT(LocalFiles::openToAppend(path), 0);
    EXPECT_EQ(snapshot(outside), before);
    fs::remove_all(outside);
}

// A write that fails half way (here the file-size limit of a child process
// stops it) leaves the old file whole and nothing of the new bytes.
TEST_F(LocalFilesTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    const std::string path = Paths::preferences() + "/defaults.json";
    const std::string old(8192, 'o');
    ASSERT_TRUE(LocalFiles::writeFile(path, old));
    const std::string longer(65536, 'n');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        const struct rlimit limit {16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(LocalFiles::writeFile(path, longer) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as done";
    const std::string now = LocalFiles::readFile(path, 1 << 20).bytes;
    EXPECT_EQ(now.size(), old.size());
    EXPECT_TRUE(now == old) << "the old file is not whole";
    EXPECT_EQ(std::distance(fs::directory_iterator(Paths::preferences()), fs::directory_iterator()), 1)
        << "part of the new bytes was left beside it";
}

// The defaults file in every broken shape: read as empty defaults, moved
// aside (kept), one log line, and written afresh at the next synchronize.
TEST_F(LocalFilesTest, BrokenDefaultsAreSetAsideAndWrittenAfresh) {
    const std::string path = Paths::preferences() + "/defaults.json";
    std::vector<Breakage> cases = fileBreakages();
    cases.push_back({"garbage", [](const std::string& p) { std::ofstream(p) << "\x89PNG\r\n\x1a\n\xff\xfe"; }});
    cases.push_back({"truncated", [](const std::string& p) { std::ofstream(p) << R"({"isFirstOpen": "N)"; }});
    cases.push_back({"not an object", [](const std::string& p) { std::ofstream(p) << R"(["isFirstOpen", "NO"])"; }});
    cases.push_back({"empty", [](const std::string& p) { std::ofstream{p}; }});
    cases.push_back({"too large", [](const std::string& p) {
                         std::ofstream(p) << "{\"x\":\"" << std::string((4u << 20) + 1, 'x') << "\"}";
                     }});
    auto& defaults = UserDefaults::standard();
    for (const Breakage& b : cases) {
        SCOPED_TRACE(b.what);
        fs::remove_all(Paths::preferences());
        fs::create_directories(Paths::preferences());
        Log::clearRecent();
        b.make(path);
        defaults.reload();
        EXPECT_FALSE(defaults.stringForKey("isFirstOpen"));
        ASSERT_EQ(asideOf(path).size(), 1u);
        EXPECT_EQ(logLinesAbout(path), 1) << ::testing::PrintToString(Log::recent());
        defaults.setString("isFirstOpen", "NO");
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(mode(path), 0600u);
        defaults.reload();
        EXPECT_EQ(defaults.stringForKey("isFirstOpen"), "NO");
        EXPECT_EQ(asideOf(path).size(), 1u);
    }
}

// ---- folders made, writes cut short, what is flushed ---------------------------------

// Each folder that making a deep one makes is 0700, in the home and
// outside it, whatever the umask would leave (0277: not even writable by
// its owner, so that nothing could be made in it).
TEST_F(LocalFilesTest, EveryFolderMadeOnTheWayIsTheOwnersOnly) {
    const std::string outside = home_ + "-outside";
    for (const mode_t umask : {0000, 0022, 0277}) {
        SCOPED_TRACE(umask);
        ::umask(umask);
        for (const std::string& top : {home_ + "/Caches", outside}) {
            SCOPED_TRACE(top);
            fs::remove_all(top);
            ASSERT_TRUE(LocalFiles::makeFolder(top + "/a/b/c", false));
            for (const std::string& dir : {top, top + "/a", top + "/a/b", top + "/a/b/c"}) {
                SCOPED_TRACE(dir);
                EXPECT_EQ(mode(dir), 0700u);
            }
        }
    }
    ::umask(022);
    fs::remove_all(outside);
}

// A writer killed half way (here by the file-size limit's signal, whose
// default ends the process) leaves its unfinished temporary file; the next
// claim of the home removes it, in the home's folders and theirs (the image
// cache), and only what a gone writer left: a live process's, and a file of
// another name, stay.
// The lock file names the process that holds it, and nothing more: a longer
// note a crashed run left is cut. A lock another process holds keeps the
// home in use even once its file has a second name (a backup that links
// files): it is set aside only once nobody holds it.
TEST_F(LocalFilesTest, TheLockNamesItsHolderAloneAndAHeldOneIsNeverSetAside) {
    const std::string lock = home_ + "/vexo.lock";
    std::ofstream(lock) << "12345678901234\n";
    ASSERT_EQ(Paths::claimHome().claim, Paths::Claim::Ours);
    std::ifstream in(lock);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::to_string(::getpid()) + "\n");
    Paths::releaseHome();

    const int holder = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string backup = home_ + "-backup.lock";
    fs::create_hard_link(lock, backup);
    const auto held = Paths::claimHome();
    EXPECT_EQ(held.claim, Paths::Claim::InUse);
    EXPECT_EQ(held.holder, ::getpid());
    EXPECT_TRUE(asideOf(lock).empty());
    ::close(holder);

    ASSERT_EQ(Paths::claimHome().claim, Paths::Claim::Ours);
    ASSERT_EQ(asideOf(lock).size(), 1u);
    EXPECT_TRUE(fs::equivalent(asideOf(lock)[0], backup));
    EXPECT_EQ(fs::hard_link_count(lock), 1u);
    fs::remove(backup);
}

TEST_F(LocalFilesTest, WhatAWriterKilledHalfWayLeftIsRemovedAtTheNextStart) {
    const std::string path = Paths::preferences() + "/defaults.json";
    ASSERT_TRUE(LocalFiles::writeFile(path, "{}"));
    auto killedWriting = [](const std::string& target) {
        const pid_t child = ::fork();
        if (child == 0) {
            const struct rlimit noCore {0, 0}, limit {4096, 4096};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            LocalFiles::writeFile(target, std::string(65536, 'x'));
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        return child;
    };
    auto partsIn = [](const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".part-") != std::string::npos)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const pid_t killed = killedWriting(path);
    const std::string left = ".defaults.json.part-" + std::to_string(killed) + "-";
    ASSERT_EQ(partsIn(Paths::preferences()).size(), 1u);
    EXPECT_EQ(partsIn(Paths::preferences())[0].rfind(left, 0), 0u) << partsIn(Paths::preferences())[0];
    // A live writer's (the parent of this process is running), and names
    // that only look like one, some with the gone writer's id: the user's
    // own files.
    const std::string live = ".defaults.json.part-" + std::to_string(::getppid()) + "-1-00ab";
    const std::string dead = std::to_string(killed);
    std::ofstream(Paths::preferences() + "/" + live) << "being written";
    std::vector<std::string> kept {live};
    for (const std::string& other : {std::string(".notes.part-mine"), "defaults.json.part-" + dead + "-1-00ab",
                                     ".defaults.json.part-" + dead, ".defaults.json.part-" + dead + "-1",
                                     ".defaults.json.part-" + dead + "-1-00ab.jpg", ".part-" + dead + "-1-00ab",
                                     // no process has this id; cut to a pid_t it would be the gone one's
                                     ".defaults.json.part-" + std::to_string(4294967296LL + killed) + "-1-00ab"}) {
        std::ofstream(Paths::preferences() + "/" + other) << "not a temporary file";
        kept.push_back(other);
    }
    std::sort(kept.begin(), kept.end());
    const std::string deeper = Paths::caches() + "/images";
    ASSERT_TRUE(LocalFiles::makeFolder(deeper));
    killedWriting(deeper + "/4567");
    ASSERT_EQ(partsIn(deeper).size(), 1u);

    Log::clearRecent();
    ASSERT_EQ(Paths::claimHome().claim, Paths::Claim::Ours);
    EXPECT_EQ(partsIn(Paths::preferences()), kept);
    EXPECT_EQ(LocalFiles::readFile(path, 100).bytes, "{}") << "the old file is not whole";
    EXPECT_TRUE(Log::contains(Paths::preferences() + ": removed 1 unfinished file of a write that was cut short"))
        << ::testing::PrintToString(Log::recent());
    EXPECT_TRUE(partsIn(deeper).empty());

    // A leftover named with this process's own id is an older process's
    // (ids come round again) when none of this one's writes is under way.
    const std::string ours = ".defaults.json.part-" + std::to_string(::getpid()) + "-7-beef";
    std::ofstream(Paths::preferences() + "/" + ours) << "an older run";
    EXPECT_EQ(LocalFiles::removeLeftovers(Paths::preferences()), 1);
    EXPECT_EQ(partsIn(Paths::preferences()), kept);
}

// The settings and the pictures the user keeps are on the disk once
// written: the new file is flushed before it takes the old one's place and
// the folder after; a cache's file is only written whole.
TEST_F(LocalFilesTest, DurableWritesAreFlushedBeforeAndAfterTheRename) {
    const std::string path = Paths::preferences() + "/defaults.json";
    ASSERT_TRUE(LocalFiles::writeFile(path, "{}"));
    const ino_t old = FlushRecorder::inodeOf(path);
    {
        FlushRecorder recorder(path);
        UserDefaults::standard().setString("isFirstOpen", "NO");
        ASSERT_TRUE(UserDefaults::standard().synchronize());
        const ino_t now = FlushRecorder::inodeOf(path);
        ASSERT_NE(now, old);
        EXPECT_TRUE(recorder.fileFlushedWhileAt(now, old)) << "not flushed before the rename";
        EXPECT_TRUE(recorder.folderFlushedOnceAt(FlushRecorder::inodeOf(Paths::preferences()), now))
            << "the folder not flushed after the rename";
    }
    {
        FlushRecorder recorder(Paths::caches() + "/0123");
        ASSERT_TRUE(LocalFiles::writeFile(Paths::caches() + "/0123", "picture"));
        EXPECT_TRUE(recorder.flushes().empty());
    }
}

// Only what the user owns is ever closed up or written: another user's
// folder keeps its mode, another user's file in the place of one of the
// app's is kept aside as it is (or refused, as the lock file's is).
// Making another user's items needs root; elsewhere this is skipped.
TEST_F(LocalFilesTest, AnotherUsersItemsKeepTheirModeAndAreNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
    constexpr uid_t kOther = 4242;
    fs::create_directories(home_ + "/Documents");
    ::chmod((home_ + "/Documents").c_str(), 0755);
    ASSERT_EQ(::chown((home_ + "/Documents").c_str(), kOther, kOther), 0);
    EXPECT_EQ(Paths::documents(), home_ + "/Documents");
    EXPECT_EQ(mode(home_ + "/Documents"), 0755u);

    const std::string defaults = Paths::preferences() + "/defaults.json";
    const std::string logFile = Paths::logs() + "/vexo.log";
    for (const std::string& file : {defaults, logFile}) {
        std::ofstream(file) << R"({"theirs": "kept"})";
        ::chmod(file.c_str(), 0644);
        ASSERT_EQ(::chown(file.c_str(), kOther, kOther), 0);
    }
    UserDefaults::standard().reload();
    EXPECT_EQ(UserDefaults::standard().stringForKey("theirs"), "kept");
    EXPECT_EQ(mode(defaults), 0644u);

    const int fd = LocalFiles::openToAppend(logFile);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(asideOf(logFile).size(), 1u);
    const std::string aside = asideOf(logFile)[0].string();
    EXPECT_EQ(mode(aside), 0644u);
    EXPECT_EQ(LocalFiles::readFile(aside, 100).bytes, R"({"theirs": "kept"})");
    EXPECT_EQ(mode(logFile), 0600u);
    EXPECT_TRUE(Log::contains(logFile + ": belongs to another user (uid 4242); kept as " + aside));

    std::string why;
    std::ofstream(home_ + "/vexo.lock") << "4242\n";
    ::chmod((home_ + "/vexo.lock").c_str(), 0644);
    ASSERT_EQ(::chown((home_ + "/vexo.lock").c_str(), kOther, kOther), 0);
    EXPECT_LT(LocalFiles::openToAppend(home_ + "/vexo.lock", &why, nullptr, LocalFiles::Theirs::Refuse), 0);
    EXPECT_EQ(why, "belongs to another user (uid 4242)");
    EXPECT_EQ(mode(home_ + "/vexo.lock"), 0644u);
    EXPECT_TRUE(asideOf(home_ + "/vexo.lock").empty());
}

// A user's own file closed even to them (mode 0000) is opened up again when
// the app appends to it (the lock file, the log); another user's that they
// cannot open is refused, named for whose it is. Run as a user who is not
// root, in a child process.
TEST_F(LocalFilesTest, AnOwnFileClosedEvenToItsOwnerIsOpenedUpAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    constexpr uid_t kUser = 4242;
    char name[] = "/tmp/vexo-own-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = name;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.c_str(), kUser, kUser), 0);
    const std::string own = dir + "/vexo.lock", root = dir + "/roots.lock";
    std::ofstream(own) << "1\n";
    std::ofstream(root) << "2\n";
    ASSERT_EQ(::chown(own.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(own.c_str(), 0), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(10);
        const int fd = LocalFiles::openToAppend(own, nullptr, nullptr, LocalFiles::Theirs::Refuse);
        if (fd < 0) ::_exit(11);
        std::string why;
        if (LocalFiles::openToAppend(root, &why, nullptr, LocalFiles::Theirs::Refuse) >= 0) ::_exit(12);
        ::_exit(why == "belongs to another user (uid 0)" ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(mode(own), 0600u);
    EXPECT_EQ(mode(root), 0600u);
    fs::remove_all(dir);
}

}  // namespace
