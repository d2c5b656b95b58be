// The app's own files and folders: what a broken one becomes (moved aside,
// kept, one log line), the modes of what the app makes, and reading a file
// that may be anything.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Settings.h"
#include "kit/foundation/UserDefaults.h"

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
        {"a folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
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
        ASSERT_TRUE(LocalFiles::writeFile(path, "picture"));
        EXPECT_EQ(LocalFiles::readFile(path, 100).bytes, "picture");
        // A link is replaced like a file (the link itself, not what it names).
        const bool link = std::string(b.what).find("link") != std::string::npos;
        EXPECT_EQ(asideOf(path).size(), link ? 0u : 1u);
        EXPECT_EQ(logLinesAbout(path), link ? 0 : 1);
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

}  // namespace
