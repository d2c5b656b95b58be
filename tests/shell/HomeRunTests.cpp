// The app's home as the `vexo` executable meets it at start: one app per
// home (a second start says so in one line, ends, and changes nothing of
// the first's; a run that crashed leaves no lock that keeps the next one
// out), a home that cannot be used is named for what it is, and links in
// the place of the app's own folders and files change nothing where they
// lead. Each case starts real `vexo --shot` processes against a local test
// service.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "kit/foundation/FlushRecorder.h"
#include "kit/foundation/FolderSnapshot.h"
#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/PhotoAlbum.h"
#include "service/DBHelper.h"
#include "service/UserModel.h"
#include "support/RealTimePump.h"
#include "support/TestService.h"
#include "VexoRun.h"

namespace fs = std::filesystem;
using Reply = TestService::Reply;

namespace {

using shelltests::readAll;
using shelltests::VexoRun;

using foundationtests::snapshot;

unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What lies beside `path` under the name it was set aside to.
std::vector<fs::path> asideOf(const std::string& path)
{
    std::vector<fs::path> found;
    const std::string prefix = fs::path(path).filename().string() + ".broken-";
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(path).parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0 &&
            it->path().filename().string().find("-journal") == std::string::npos)
            found.push_back(it->path());
    return found;
}

// A database of the app's shape with a user who asked to stay signed in: a
// start that used it would sign that user in again.
void writeSignedInDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "create table user(username varchar(20) primary key,auth varchar(40),gold varchar(10),"
                 "intergral varchar(10),tgid integer,token varchar(50),uid integer,autologin integer);"
                 "insert into user values('13800000009','auth-9','1','2',0,'theirs',9,1);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Saves a small PNG to the album: the error it ended with (none), or
// nothing when it never ended.
std::optional<std::optional<std::string>> savePictureToAlbum()
{
    std::optional<std::optional<std::string>> result;
    kit::PhotoAlbum::savePNG(std::string("\x89PNG\r\n\x1a\n", 8) + "pixels",
                             [&](const std::optional<std::string>& error) { result = error; });
    pumpRealTimeUntil([&] { return result.has_value(); });
    return result;
}

class HomeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Log::setEcho(false);
        home = kit::Paths::makeTempHome("vexo-home-run");
        scratch = home + "-scratch";
        fs::create_directories(scratch);
    }
    void TearDown() override
    {
        kit::Paths::releaseHome();
        kit::Paths::setHome(home);
        kit::UserDefaults::standard().clear();
        std::error_code ec;
        for (const std::string& other : otherHomes)
            fs::remove_all(other, ec);
        fs::remove_all(home, ec);
        fs::remove_all(scratch, ec);
    }

    // A user who asked to stay signed in, as an earlier run left them
    // (which saw the first-run guides, unless `guidesSeen` is false).
    void storeSignedInUser(bool guidesSeen = true)
    {
        DBHelper db;
        db.inittables();
        UserModel u;
        u.auth = "auth-9";
        u.token = "tok-0";
        u.autologin = 1;
        ASSERT_TRUE(db.loginWithUsername("13800000009", u));
        if (!guidesSeen)
            return;
        kit::UserDefaults::standard().setString("isFirstOpen", "NO");
        ASSERT_TRUE(kit::UserDefaults::standard().synchronize());
    }
    std::string storedToken()
    {
        DBHelper db;
        const auto rows = db.getUser();
        return rows.empty() ? "(no user)" : rows[0].stringForColumn("token").value_or("(none)");
    }
    static Reply signedIn(const std::string& token)
    {
        return Reply::ok(R"({"username":"13800000009","auth":"auth-9","token":")" + token + R"(","uid":9})");
    }

    std::unique_ptr<VexoRun> start(const std::string& name, const std::string& onHome = "",
                                   const std::function<bool()>& prepare = {}, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args{"--home", onHome.empty() ? home : onHome, "--service", service.url(), "--shot",
                                      scratch + "/" + name + ".png"};
        args.insert(args.end(), more.begin(), more.end());
        return std::make_unique<VexoRun>(args, scratch + "/" + name + ".err", prepare);
    }
    // Waits for `done` while `run` is still running (a limit only a hang meets).
    static bool until(const std::function<bool()>& done, VexoRun& run)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done()) {
            if (!run.running() || std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    TestService service;
    std::string home, scratch;
    std::vector<std::string> otherHomes;  // removed at the end too
};

// While the first app signs in at its start, a second start on the same
// home says so in one line, ends with status 3, sends nothing and writes
// nothing: the first keeps the token of its own sign-in.
TEST_F(HomeRun, ASecondStartOnAHomeInUseSaysSoAndChangesNothing)
{
    storeSignedInUser();
    service.on("login_by_auth", std::vector<Reply>{signedIn("tok-first").held(), signedIn("tok-second")});
    auto first = start("first");
    ASSERT_TRUE(until([&] { return service.heldCount("login_by_auth") == 1; }, *first)) << first->err();
    const std::size_t sent = service.count();
    const auto before = snapshot(home);

    auto second = start("second");
    EXPECT_EQ(second->wait(), 3);
    EXPECT_EQ(second->err(), "vexo: " + home + " is in use by another vexo (process " + std::to_string(first->pid()) +
                                 "); close that one first, or start this one with --home DIR\n");
    EXPECT_EQ(service.count(), sent) << "the second start sent requests";
    EXPECT_EQ(snapshot(home), before) << "the second start changed the home";
    EXPECT_FALSE(fs::exists(scratch + "/second.png"));

    service.release("login_by_auth");
    EXPECT_EQ(first->wait(), 0) << first->err();
    EXPECT_TRUE(fs::exists(scratch + "/first.png"));
    EXPECT_EQ(service.count("login_by_auth"), 1u);
    EXPECT_EQ(storedToken(), "tok-first");
}

// A run that ends without a chance to clean up (killed while it signs in)
// leaves its lock file, but not its lock: the next start goes ahead, and a
// third start while that one runs names it, not the run that was killed.
TEST_F(HomeRun, ALockThatACrashedRunLeftDoesNotKeepTheNextOut)
{
    storeSignedInUser();
    service.on("login_by_auth", std::vector<Reply>{signedIn("tok-first").held(), signedIn("tok-next").held()});
    auto first = start("first");
    ASSERT_TRUE(until([&] { return service.heldCount("login_by_auth") == 1; }, *first)) << first->err();
    first->kill();
    EXPECT_EQ(first->wait(), -SIGKILL);
    EXPECT_TRUE(fs::exists(home + "/vexo.lock"));

    auto next = start("next");
    ASSERT_TRUE(until([&] { return service.heldCount("login_by_auth") == 2; }, *next)) << next->err();
    auto third = start("third");
    EXPECT_EQ(third->wait(), 3);
    EXPECT_EQ(third->err(), "vexo: " + home + " is in use by another vexo (process " + std::to_string(next->pid()) +
                                "); close that one first, or start this one with --home DIR\n");

    service.release("login_by_auth");
    EXPECT_EQ(next->wait(), 0) << next->err();
    EXPECT_TRUE(fs::exists(scratch + "/next.png"));
    EXPECT_FALSE(fs::exists(scratch + "/third.png"));
    EXPECT_EQ(service.count("login_by_auth"), 2u);
    EXPECT_EQ(storedToken(), "tok-next");
}

// A lock file of another user is neither changed nor written (the app may
// run as root): the start names it and ends with status 1, or, when a
// process holds its lock, says the home is in use by that process.
TEST_F(HomeRun, AnotherUsersLockFileIsNamedAndLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's lock file needs root";
    const std::string lock = home + "/vexo.lock";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by a process" : "held by nobody");
        const std::string note = (held ? std::to_string(::getpid()) : std::string("99999")) + "\n";
        std::ofstream(lock, std::ios::trunc) << note;
        ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
        ASSERT_EQ(::chown(lock.c_str(), 4242, 4242), 0);
        const int holder = held ? ::open(lock.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (held) {
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }

        auto run = start(held ? "held" : "free");
        if (held) {
            EXPECT_EQ(run->wait(), 3);
            EXPECT_EQ(run->err(), "vexo: " + home + " is in use by another vexo (process " + std::to_string(::getpid()) +
                                      "); close that one first, or start this one with --home DIR\n");
            ::close(holder);
        } else {
            EXPECT_EQ(run->wait(), 1);
            EXPECT_EQ(run->err(), "vexo: cannot use " + home + " as the home folder: its lock file " + lock +
                                      " belongs to another user (uid 4242)\n");
        }
        struct stat st {};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(readAll(lock), note);
        EXPECT_EQ(service.count(), 0u);
        EXPECT_TRUE(asideOf(lock).empty());
    }
}

// The push service of a sandbox run sends its messages on a home's first
// start. A first start killed while it signs in, after it has marked the
// first start as done and before any message arrived, leaves them held:
// the next start stores them, once.
TEST_F(HomeRun, MessagesOfAFirstStartThatWasKilledComeAtTheNextStart)
{
    storeSignedInUser(false);
    const std::string outside = scratch + "/outside.json";
    std::ofstream(outside) << R"({"outside": {"messages": [
        {"title": "第一条", "msg": "<p>1</p>", "add_time": 1500000000, "page_type": 0},
        {"title": "第二条", "msg": "<p>2</p>", "add_time": 1500000001, "page_type": 0}]}})";
    service.on("login_by_auth", std::vector<Reply>{signedIn("tok-1").held(), signedIn("tok-2")});
    auto first = start("first", "", {}, {"--outside", outside});
    ASSERT_TRUE(until([&] { return service.heldCount("login_by_auth") == 1; }, *first)) << first->err();
    first->kill();
    EXPECT_EQ(first->wait(), -SIGKILL);
    kit::UserDefaults::standard().reload();
    EXPECT_EQ(kit::UserDefaults::standard().stringForKey("isFirstOpen"), "NO") << "the first start was not marked done";
    auto titles = [] {
        DBHelper db;
        std::vector<std::string> out;
        for (const auto& row : db.getallmsg())
            out.push_back(row.stringForColumn("title").value_or(""));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_TRUE(titles().empty());

    for (const char* name : {"next", "then"}) {
        SCOPED_TRACE(name);
        auto run = start(name, "", {}, {"--outside", outside});
        EXPECT_EQ(run->wait(), 0) << run->err();
        EXPECT_EQ(titles(), (std::vector<std::string>{"第一条", "第二条"}));
    }
    EXPECT_EQ(readAll(home + "/Push/held.json"), "[]");
}

// In the child, before the program runs: a mount namespace of its own in
// which `dir` is a read-only file system, with `home` made in it first
// when `withHome`. System calls only (see VexoRun).
struct ReadOnlyPlace {
    std::string dir, home, uidMap, gidMap;
    bool withHome = false;

    bool enter() const
    {
        const bool root = ::geteuid() == 0;
        if (::unshare(CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0)
            return false;
        if (!root && !(write("/proc/self/setgroups", "deny") && write("/proc/self/uid_map", uidMap.c_str()) &&
                       write("/proc/self/gid_map", gidMap.c_str())))
            return false;
        // Nothing mounted here is seen outside.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        if (::mount("vexo-test", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            return false;
        if (withHome && ::mkdir(home.c_str(), 0700) != 0)
            return false;
        return ::mount("vexo-test", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    }
    static bool write(const char* file, const char* text)
    {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
        ::close(fd);
        return ok;
    }
};

// A home the app cannot use is named for what it is, in one line, and the
// app ends with status 1.
TEST_F(HomeRun, AHomeThatCannotBeUsedIsNamedForWhatItIs)
{
    const std::string file = scratch + "/a-file", link = scratch + "/a-link";
    std::ofstream(file) << "not a folder";
    fs::create_symlink(scratch + "/unplugged/vexo", link);
    ReadOnlyPlace ro;
    ro.dir = scratch + "/read-only";
    fs::create_directories(ro.dir);
    ro.home = ro.dir + "/home";
    ro.uidMap = "0 " + std::to_string(::geteuid()) + " 1";
    ro.gidMap = "0 " + std::to_string(::getegid()) + " 1";
    const struct {
        const char* what;
        std::string home;
        bool readOnly, withHome;
        std::string says;
    } cases[] = {
        {"a file", file, false, false, "it is a file, not a folder"},
        {"a link to a place that is missing", link, false, false,
         "it is a link to " + scratch + "/unplugged/vexo, which is missing"},
        {"a new home on a read-only file system", ro.home, true, false, "its file system is read-only"},
        {"a home on a file system that became read-only", ro.home, true, true,
         "its lock file " + ro.home + "/vexo.lock cannot be opened (its file system is read-only)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ro.withHome = c.withHome;
        auto run = c.readOnly ? start("ro", c.home, [&ro] { return ro.enter(); }) : start("bad", c.home);
        const int status = run->wait();
        if (status == VexoRun::kNotPrepared) {
            std::printf("%s: skipped, no mount namespace here\n", c.what);
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(run->err(), "vexo: cannot use " + c.home + " as the home folder: " + c.says + "\n");
        EXPECT_EQ(service.count(), 0u);
        // Asked only whether it could start, the app says the same.
        VexoRun check({"--home", c.home, "--check-home"}, scratch + "/check.err",
                      c.readOnly ? std::function<bool()>([&ro] { return ro.enter(); }) : std::function<bool()>());
        EXPECT_EQ(check.wait(), 1);
        EXPECT_EQ(check.err(), run->err());
    }
    EXPECT_EQ(readAll(file), "not a folder");
    EXPECT_FALSE(fs::exists(scratch + "/unplugged"));
}

// Asked whether a home could be used, the app only looks: it makes no home
// or folder, sets no odd lock aside, writes no note, removes no leftover of
// a write cut short, closes nothing up. It answers as a start on that home
// would: 0 exactly when the start goes on, else the start's line and status.
TEST_F(HomeRun, CheckingAHomeChangesNothingAndAnswersAsAStartWould)
{
    const std::string homes = scratch + "/homes";
    fs::create_directories(homes);
    ::chmod(homes.c_str(), 0755);
    int holder = -1;
    const struct {
        const char* what;
        std::string home;  // in `homes`
        std::function<void(const std::string& home)> make;
        int status;
        std::string says;  // after "vexo: <home> "
    } cases[] = {
        {"a home not made yet, in a folder not made yet", "missing/home", [](const std::string&) {}, 0, ""},
        {"a lock that is a link", "link",
         [&](const std::string& h) {
             std::ofstream(homes + "/theirs") << "theirs\n";
             ::chmod((homes + "/theirs").c_str(), 0644);
             fs::create_symlink(homes + "/theirs", h + "/vexo.lock");
         },
         0, ""},
        {"a lock that is a folder", "folder", [](const std::string& h) { fs::create_directories(h + "/vexo.lock/in"); },
         0, ""},
        {"a lock that is a pipe", "pipe", [](const std::string& h) { ::mkfifo((h + "/vexo.lock").c_str(), 0644); }, 0,
         ""},
        {"a lock with a second name", "second-name",
         [&](const std::string& h) {
             std::ofstream(h + "/vexo.lock") << "77\n";
             fs::create_hard_link(h + "/vexo.lock", homes + "/backup.lock");
         },
         0, ""},
        {"a lock and a write cut short that a crashed run left, open to others", "crashed",
         [](const std::string& h) {
             std::ofstream(h + "/vexo.lock") << "2147483000\n";
             ::chmod((h + "/vexo.lock").c_str(), 0644);
             fs::create_directories(h + "/Preferences");
             std::ofstream(h + "/Preferences/.defaults.json.part-2147483000-1-00ab") << "{\"isFirst";
             ::chmod((h + "/Preferences").c_str(), 0755);
         },
         0, ""},
        {"a lock held by a running app", "held",
         [&](const std::string& h) {
             std::ofstream(h + "/vexo.lock") << "4242\n";
             holder = ::open((h + "/vexo.lock").c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
         },
         3, "is in use by another vexo (process 4242); close that one first, or start this one with --home DIR"},
        {"a home that is a file", "file",
         [](const std::string& h) {
             fs::remove(h);
             std::ofstream(h) << "a file";
         },
         1, "as the home folder: it is a file, not a folder"},
        {"a home closed to writing", "closed",
         [](const std::string& h) { ::chmod(h.c_str(), 0500); },
         ::geteuid() == 0 ? 0 : 1,
         ::geteuid() == 0 ? "" : "as the home folder: its lock file " + homes + "/closed/vexo.lock cannot be opened "
                                 "(permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string caseHome = homes + "/" + c.home;
        if (c.home.find('/') == std::string::npos) {
            fs::create_directories(caseHome);
            ::chmod(caseHome.c_str(), 0755);
        }
        c.make(caseHome);
        const auto before = snapshot(homes);
        const std::string says =
            c.status == 0 ? "" : "vexo: " + (c.status == 3 ? caseHome + " " : "cannot use " + caseHome + " ") + c.says + "\n";

        VexoRun check({"--home", caseHome, "--check-home"}, scratch + "/check.err");
        EXPECT_EQ(check.wait(), c.status);
        EXPECT_EQ(check.err(), says);
        EXPECT_TRUE(snapshot(homes) == before) << "the check changed " << ::testing::PrintToString(snapshot(homes));

        auto run = start("start", caseHome);
        EXPECT_EQ(run->wait(), c.status) << run->err();
        if (c.status != 0) {
            EXPECT_EQ(run->err(), says);
        }
        if (holder >= 0)
            ::close(holder);
        holder = -1;
        ::chmod(caseHome.c_str(), 0700);
        fs::remove_all(homes + "/backup.lock");
    }
}

// Links in the place of the app's own folders, and then of its own files,
// each leading outside the home to something open to others: the app
// starts and signs in nobody (the stored user lies behind a link), and
// what the links lead to stays as it was; each link is kept aside.
TEST_F(HomeRun, LinksInThePlaceOfTheAppsOwnItemsChangeNothingWhereTheyLead)
{
    struct Item {
        const char* path;  // inside the home
        bool folder;
    };
    const std::vector<std::vector<Item>> rounds = {
        {{"Logs", true}, {"Documents", true}, {"Caches", true}, {"Preferences", true}},
        {{"Logs/vexo.log", false},
         {"Documents/ozq.db", false},
         {"Documents/ozq.db-journal", false},
         {"Preferences/defaults.json", false},
         {"vexo.lock", false}},
    };
    int n = 0;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.front().path);
        const std::string roundHome = kit::Paths::makeTempHome("vexo-linked-home");
        otherHomes.push_back(roundHome);
        std::map<std::string, std::map<std::string, std::string>> before;
        for (const Item& item : round) {
            const std::string target = scratch + "/outside-" + std::to_string(++n);
            // A signed-in user behind each: were one followed, the app
            // would sign it in.
            const std::string dbPath = item.folder ? target + "/ozq.db" : target;
            fs::create_directories(fs::path(dbPath).parent_path());
            ASSERT_NO_FATAL_FAILURE(writeSignedInDatabase(dbPath));
            ::chmod(dbPath.c_str(), 0644);
            if (item.folder)
                ::chmod(target.c_str(), 0755);
            const std::string path = roundHome + "/" + item.path;
            fs::create_directories(fs::path(path).parent_path());
            fs::create_symlink(target, path);
            before[target] = snapshot(target);
        }

        auto run = start("linked", roundHome);
        EXPECT_EQ(run->wait(), 0) << run->err();
        EXPECT_TRUE(fs::exists(scratch + "/linked.png"));
        fs::remove(scratch + "/linked.png");
        EXPECT_EQ(service.count("login_by_auth"), 0u);
        for (const auto& [target, was] : before)
            EXPECT_EQ(snapshot(target), was) << target << " was changed";
        for (const Item& item : round) {
            SCOPED_TRACE(item.path);
            const std::string path = roundHome + "/" + item.path;
            if (std::string(item.path).find("-journal") != std::string::npos) {
                // It went with the database it belongs to.
                int links = 0;
                for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
                    const std::string name = e.path().filename().string();
                    links += name.rfind("ozq.db.broken-", 0) == 0 && name.find("-journal") != std::string::npos &&
                             fs::is_symlink(e.symlink_status());
                }
                EXPECT_EQ(links, 1);
                EXPECT_FALSE(fs::is_symlink(path));
                continue;
            }
            const auto aside = asideOf(path);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(fs::is_symlink(aside[0]));
            EXPECT_FALSE(fs::is_symlink(path));
            EXPECT_EQ(modeOf(path), item.folder ? 0700u : 0600u);
        }
    }
}

// The app's own files as hard links to files outside the home (of the same
// user, open to others): nothing outside is written or closed up, and each
// link is kept aside, its other name untouched, with a fresh file of the
// app's in its place. The database outside holds a signed-in user, whom
// the app would sign in again had it used the file.
TEST_F(HomeRun, HardLinksInThePlaceOfTheAppsOwnFilesChangeNothingOutside)
{
    const std::vector<std::string> items = {"Logs/vexo.log", "Documents/ozq.db", "Documents/ozq.db-journal",
                                            "Preferences/defaults.json", "vexo.lock"};
    std::map<std::string, std::string> outside;  // item -> the file outside
    for (const std::string& item : items) {
        const std::string target = scratch + "/outside-" + fs::path(item).filename().string();
        if (item == "Documents/ozq.db") {
            ASSERT_NO_FATAL_FAILURE(writeSignedInDatabase(target));
        } else if (item == "Preferences/defaults.json") {
            std::ofstream(target) << R"({"isFirstOpen":"NO","clientId":"theirs"})";
        } else {
            std::ofstream(target) << "their own " << item << "\n";
        }
        ::chmod(target.c_str(), 0644);
        const std::string path = home + "/" + item;
        fs::create_directories(fs::path(path).parent_path());
        fs::create_hard_link(target, path);
        outside[item] = target;
    }
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const auto& [item, target] : outside)
        before[item] = snapshot(target);

    auto run = start("linked");
    EXPECT_EQ(run->wait(), 0) << run->err();
    EXPECT_TRUE(fs::exists(scratch + "/linked.png"));
    for (const auto& [item, target] : outside)
        EXPECT_TRUE(snapshot(target) == before[item]) << "written or closed up through " << item;
    EXPECT_EQ(service.count("login_by_auth"), 0u) << "the database outside was used";
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        const std::string path = home + "/" + item;
        std::vector<fs::path> aside = asideOf(path);
        if (item == "Documents/ozq.db-journal") {
            // It went with the database it belongs to.
            aside.clear();
            for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
                if (e.path().filename().string().rfind("ozq.db.broken-", 0) == 0 &&
                    e.path().filename().string().find("-journal") != std::string::npos)
                    aside.push_back(e.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(fs::equivalent(aside[0], outside[item])) << "not the link kept aside";
        EXPECT_EQ(fs::hard_link_count(outside[item]), 2u);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        } else {
            EXPECT_EQ(item, "Documents/ozq.db-journal") << "no fresh file of the app's";
        }
    }
    EXPECT_EQ(readAll(home + "/vexo.lock"), std::to_string(run->pid()) + "\n");
    EXPECT_EQ(readAll(home + "/Preferences/defaults.json").find("theirs"), std::string::npos)
        << "the defaults outside were used";
}

// The photo album's folder is the app's own too: a link in its place is
// kept aside and the picture is saved in a fresh folder of the app's.
TEST_F(HomeRun, ALinkInThePlaceOfThePhotoAlbumLeadsNowhere)
{
    const std::string outside = scratch + "/their-pictures";
    fs::create_directories(outside);
    std::ofstream(outside + "/IMG_0001.png") << "theirs";
    ::chmod(outside.c_str(), 0755);
    ::chmod((outside + "/IMG_0001.png").c_str(), 0644);
    const auto before = snapshot(outside);
    const std::string album = home + "/PhotoAlbum";
    fs::create_symlink(outside, album);
    ASSERT_EQ(kit::PhotoAlbum::folder(), album);

    const auto ended = savePictureToAlbum();
    ASSERT_TRUE(ended.has_value()) << "saving never ended";
    EXPECT_FALSE(ended->has_value()) << **ended;
    EXPECT_EQ(snapshot(outside), before);
    ASSERT_EQ(asideOf(album).size(), 1u);
    EXPECT_TRUE(fs::is_symlink(asideOf(album)[0]));
    EXPECT_EQ(modeOf(album), 0700u);
    ASSERT_EQ(kit::PhotoAlbum::savedFiles().size(), 1u);
    EXPECT_EQ(fs::path(kit::PhotoAlbum::savedFiles()[0]).filename(), "IMG_0001.png");
    EXPECT_EQ(modeOf(kit::PhotoAlbum::savedFiles()[0]), 0600u);
}

// A picture the user keeps is on the disk once saving is reported: the file
// is flushed before it takes its name, and the album's folder after.
TEST_F(HomeRun, APictureSavedToTheAlbumIsOnTheDiskWhenSavingIsDone)
{
    ASSERT_TRUE(kit::LocalFiles::makeFolder(kit::PhotoAlbum::folder()));
    const std::string picture = kit::PhotoAlbum::folder() + "/IMG_0001.png";
    FlushRecorder recorder(picture);
    const auto ended = savePictureToAlbum();
    ASSERT_TRUE(ended.has_value()) << "saving never ended";
    EXPECT_FALSE(ended->has_value()) << **ended;
    const ino_t saved = FlushRecorder::inodeOf(picture);
    ASSERT_NE(saved, 0u);
    EXPECT_TRUE(recorder.fileFlushedWhileAt(saved, 0)) << "not flushed before it took its name";
    EXPECT_TRUE(recorder.folderFlushedOnceAt(FlushRecorder::inodeOf(kit::PhotoAlbum::folder()), saved))
        << "the album's folder not flushed after";
}

// Another user's database keeps its mode (the app may run as root): only
// the user's own files are closed up.
TEST_F(HomeRun, AnotherUsersDatabaseKeepsItsMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's database needs root";
    const std::string path = DBHelper::databasePath();
    {
        DBHelper db;
        db.inittables();
    }
    std::ofstream(path + "-journal") << "";
    for (const std::string& file : {path, path + "-journal"}) {
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
    }
    {
        DBHelper db;
        EXPECT_TRUE(db.isOpen());
    }
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(modeOf(path + "-journal"), 0644u);
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    {
        DBHelper db;
    }
    EXPECT_EQ(modeOf(path), 0600u) << "the user's own database is closed up";
}

}  // namespace
