// The local database: the user row and the pushed messages.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ServiceTestsCommon.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "service/DBHelper.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

using servicetests::FreshHome;

// Lets gtest print the enum by name in failure messages. It is at global scope, outside the
// anonymous namespace, so argument-dependent lookup finds it for the enum nested in DBHelper. Any
// value other than New or Again prints as Failed.
void PrintTo(DBHelper::Stored stored, std::ostream* out)
{
    *out << (stored == DBHelper::Stored::New ? "New" : stored == DBHelper::Stored::Again ? "Again" : "Failed");
}

namespace {

// One user row as read back by column name.
struct Stored {
    // Optional, so a column that reads NULL compares as nullopt. Absent texts written through the
    // upsert operations come back as the literal text "(null)" instead.
    std::optional<std::string> username, auth, token, gold, intergral;
    int tgid, uid, autologin;
    // Defaulted equality, so whole tables can be compared with EXPECT_EQ.
    bool operator==(const Stored&) const = default;
};

// Fixture that, after FreshHome's setup, creates both tables. Every test therefore starts from a
// file that already has the app's schema.
class Database : public FreshHome {
protected:
    void SetUp() override
    {
        FreshHome::SetUp();
        DBHelper db;
        db.inittables();
    }
    // Runs raw SQL on the file, as another program would.
    static void raw(const std::string& sql)
    {
        // A connection of its own through plain sqlite3_open, so triggers, drops and inserts reach
        // the file without DBHelper. An ASSERT failure here returns from raw only, not from the
        // test. sqlite3_free on a null err does nothing.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DBHelper::databasePath().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    static UserModel user(const std::string& tag, int autologin = 1)
    {
        // Every text column carries the tag, e.g. user("new") gives auth "auth-new", gold "1new"
        // and intergral "2new", with tgid 30 and uid 40. These are the values the upsert table
        // expects.
        UserModel u;
        u.username = "u-" + tag;
        u.auth = "auth-" + tag;
        u.token = "token-" + tag;
        u.gold = "1" + tag;
        u.intergral = "2" + tag;
        u.tgid = 30;
        u.uid = 40;
        u.autologin = autologin;
        return u;
    }
    static std::vector<Stored> users()
    {
        // Reads every row through DBHelper::getUser, by column name, and closes before returning.
        DBHelper db;
        std::vector<Stored> out;
        for (const auto& r : db.getUser())
            out.push_back({r.stringForColumn("username"), r.stringForColumn("auth"), r.stringForColumn("token"),
                           r.stringForColumn("gold"), r.stringForColumn("intergral"), r.intForColumn("tgid"),
                           r.intForColumn("uid"), r.intForColumn("autologin")});
        db.close();
        return out;
    }
};

using Upsert = bool (DBHelper::*)(const std::optional<std::string>&, const UserModel&);

// `storedUnder`, when set, is written first through loginWithUsername with user("old"). `after` is
// the whole table expected once the operation ran.
struct UpsertCase {
    const char* what;
    std::optional<std::string> storedUnder;  // row present before, stored with user("old")
    std::optional<std::string> number;       // phone-number argument
    UserModel record;
    std::vector<Stored> after;
};

// Both loginWithUsername and changeUserInfo must leave the same table for every case. That table
// holds at most one row, keyed by the number argument, never by the record's username. Absent
// texts are written as "(null)", and integers never set read back as 0.
TEST_F(Database, UserUpsertCasesGiveTheSameTableThroughBothOperations)
{
    UserModel other = user("new");
    other.username = "someone-else";
    UserModel sparse;  // nothing but integers set
    sparse.autologin = 1;

    const UpsertCase cases[] = {
        {"empty table: inserted", std::nullopt, "138", user("new"),
         {{"138", "auth-new", "token-new", "1new", "2new", 30, 40, 1}}},
        {"same number: every other column rewritten", "138", "138", user("new", 0),
         {{"138", "auth-new", "token-new", "1new", "2new", 30, 40, 0}}},
        {"other number: the old row goes", "138", "139", user("new"),
         {{"139", "auth-new", "token-new", "1new", "2new", 30, 40, 1}}},
        {"stored under the argument, not the record's username", std::nullopt, "150", other,
         {{"150", "auth-new", "token-new", "1new", "2new", 30, 40, 1}}},
        {"absent texts written as (null)", std::nullopt, std::nullopt, sparse,
         {{"(null)", "(null)", "(null)", "(null)", "(null)", 0, 0, 1}}},
    };
    const std::pair<const char*, Upsert> ops[] = {{"loginWithUsername", &DBHelper::loginWithUsername},
                                                  {"changeUserInfo", &DBHelper::changeUserInfo}};
    for (const auto& [opName, op] : ops) {
        for (const auto& c : cases) {
            // Emptied before each case, so no case sees another's rows.
            raw("delete from user");
            if (c.storedUnder) {
                DBHelper db;
                ASSERT_TRUE(db.loginWithUsername(c.storedUnder, user("old")));
            }
            DBHelper db;
            // Calls whichever member the pointer names, with the same arguments for both
            // operations.
            EXPECT_TRUE((db.*op)(c.number, c.record)) << opName << ": " << c.what;
            db.close();
            EXPECT_EQ(users(), c.after) << opName << ": " << c.what;
        }
    }
}

// An insert trigger aborts the write of 139. The stored row for 138, with token-old, must still be
// there, so the removal of the old row is undone along with the failed insert.
TEST_F(Database, FailingInsertKeepsTheStoredUser)
{
    {
        DBHelper db;
        ASSERT_TRUE(db.loginWithUsername("138", user("old")));
    }
    raw("create trigger no_insert before insert on user begin select raise(abort, 'disk full'); end");
    DBHelper db;
    EXPECT_FALSE(db.changeUserInfo("139", user("new")));
    db.close();
    ASSERT_EQ(users().size(), 1u);
    EXPECT_EQ(users()[0].username, "138");
    EXPECT_EQ(users()[0].token, "token-old");
}

// Logging out a number that is not stored changes nothing. Logging out the stored one clears only
// autologin and keeps the token.
TEST_F(Database, LogoutClearsAutologinOfThatNumberOnly)
{
    {
        DBHelper db;
        db.loginWithUsername("138", user("a"));
        db.logout("999");
    }
    EXPECT_EQ(users()[0].autologin, 1);
    {
        DBHelper db;
        db.logout("138");
    }
    EXPECT_EQ(users()[0].autologin, 0);
    EXPECT_EQ(users()[0].token, "token-a");
}

TEST_F(Database, QuotesAndSqlLookingTextAreStoredVerbatim)
{
    // Text holding quotes and statements goes into username, auth, token and both message fields.
    // Each comes back as written, and both tables are still there.
    const std::string evil = "x'); drop table user; --";
    const std::string name = "o'neil\" or 1=1";
    UserModel u = user("q");
    u.auth = evil;
    u.token = "it's";
    {
        DBHelper db;
        ASSERT_TRUE(db.loginWithUsername(name, u));
        db.addmsgWithMid("It's \"new\"", "'; delete from msg; --", 100, 0);
        db.logout(name);
    }
    auto stored = users();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].username, name);
    EXPECT_EQ(stored[0].auth, evil);
    EXPECT_EQ(stored[0].token, "it's");
    EXPECT_EQ(stored[0].autologin, 0);

    DBHelper db;
    auto msgs = db.getallmsg();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].stringForColumn("title"), "It's \"new\"");
    EXPECT_EQ(msgs[0].stringForColumn("content"), "'; delete from msg; --");
    EXPECT_TRUE(db.istableexits("user"));
    // A name with quotes in it matches no table, rather than matching every one.
    EXPECT_FALSE(db.istableexits("user' or '1'='1"));
}

TEST_F(Database, TablesAreCreatedOnceAndKeepTheirRows)
{
    DBHelper db;
    EXPECT_TRUE(db.istableexits("user"));
    EXPECT_TRUE(db.istableexits("msg"));
    EXPECT_FALSE(db.istableexits("nothing"));
    db.addmsgWithMid("t", "c", 1, 0);
    db.loginWithUsername("138", user("a"));
    // Two further calls leave the one message and the one user in place: existing tables are not
    // replaced.
    db.inittables();
    db.inittables();
    EXPECT_EQ(db.getallmsg().size(), 1u);
    EXPECT_EQ(db.getUser().size(), 1u);
}

TEST_F(Database, FreshFileGetsBothTablesAndIsPrivate)
{
    std::filesystem::remove(DBHelper::databasePath());
    {
        DBHelper db;
        // Opening alone creates no table; only inittables does.
        EXPECT_FALSE(db.istableexits("user"));
        db.inittables();
        EXPECT_TRUE(db.istableexits("user"));
        EXPECT_TRUE(db.istableexits("msg"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(DBHelper::databasePath().c_str(), &st), 0);
    // Owner read and write only.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(std::filesystem::path(DBHelper::databasePath()).filename(), "ozq.db");
}

TEST_F(Database, MessagesNewestFirstWithFlagsAndIds)
{
    DBHelper db;
    // Inserted in the order 100, 300, 200, but read back newest date first. mid follows insertion
    // order: old=1, newest=2, middle=3.
    db.addmsgWithMid("old", "a", 100, 0);
    db.addmsgWithMid("newest", "b", 300, 1);
    db.addmsgWithMid("middle", "c", 200, 2);
    auto rows = db.getallmsg();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].stringForColumn("title"), "newest");
    EXPECT_EQ(rows[1].stringForColumn("title"), "middle");
    EXPECT_EQ(rows[2].stringForColumn("title"), "old");
    EXPECT_EQ(rows[0].intForColumn("date"), 300);
    EXPECT_EQ(rows[0].intForColumn("page_type"), 1);
    for (const auto& r : rows) {
        EXPECT_EQ(r.intForColumn("read"), 0);
        EXPECT_EQ(r.intForColumn("isDelete"), 0);
        EXPECT_EQ(r.intForColumn("isExtend"), 0);
    }
    EXPECT_EQ(rows[2].intForColumn("mid"), 1);
    EXPECT_EQ(rows[0].intForColumn("mid"), 2);
    EXPECT_EQ(db.getmsgmaxid(), 3);

    // Marks "newest" (mid 2) read and "middle" (mid 3) extended; "old" stays unread.
    db.changeRead(2);
    db.changeIsExtend(3);
    auto one = db.getOneMsg(2);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].intForColumn("read"), 1);
    EXPECT_EQ(db.getOneMsg(3)[0].intForColumn("isExtend"), 1);
    EXPECT_EQ(db.getOneMsg(1)[0].intForColumn("read"), 0);

    // A deleted message leaves both getallmsg and getOneMsg, so "middle" is now first.
    db.changeIsDelete(2);
    rows = db.getallmsg();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].stringForColumn("title"), "middle");
    EXPECT_TRUE(db.getOneMsg(2).empty());

    db.changeAllRead();
    for (const auto& r : db.getallmsg())
        EXPECT_EQ(r.intForColumn("read"), 1);
    // Title and content absent: the title reads back as "(null)", and the new row takes mid 4.
    db.addmsgWithMid(std::nullopt, std::nullopt, 400, 0);
    EXPECT_EQ(db.getallmsg()[0].stringForColumn("title"), "(null)");
    EXPECT_EQ(db.getmsgmaxid(), 4);  // autoincrement: a deleted id is not reused
}

// A pushed message is stored once by the push service's id of it, also
// after it was deleted, in a file an older version made (without the ids),
// and under an id of any length; one without an id is stored each time.
TEST_F(Database, APushedMessageIsStoredOnceByItsId)
{
    using Stored = DBHelper::Stored;
    // Dropped before the first addPushedMessage, so that call must create the id table itself.
    raw("drop table pushed");  // as an older version left the file
    // The two ids share their first 4999 characters, yet both are New while no stored msgid is
    // longer than 128. So a stored id is not simply the first characters of the id.
    const std::string longId(5000, 'm'), otherLongId = std::string(4999, 'm') + "n";
    DBHelper db;
    auto titles = [&db] {
        std::vector<std::string> out;
        for (const auto& row : db.getallmsg())
            out.push_back(row.stringForColumn("title").value_or("?"));
        return out;
    };
    EXPECT_EQ(db.addPushedMessage("M1", "a", "1", 100, 0), Stored::New);
    EXPECT_EQ(db.addPushedMessage("M1", "a again", "1", 100, 0), Stored::Again);
    EXPECT_EQ(db.addPushedMessage("M2", "b", "2", 200, 0), Stored::New);
    EXPECT_EQ(titles(), (std::vector<std::string>{"b", "a"}));

    // mid 1 is "a". Its id still counts after the message is deleted, so it is not stored again.
    db.changeIsDelete(1);
    EXPECT_EQ(db.addPushedMessage("M1", "a", "1", 100, 0), Stored::Again) << "a message deleted came back";
    EXPECT_EQ(db.addPushedMessage(longId, "long", "3", 300, 0), Stored::New);
    EXPECT_EQ(db.addPushedMessage(longId, "long", "3", 300, 0), Stored::Again);
    EXPECT_EQ(db.addPushedMessage(otherLongId, "other long", "4", 400, 0), Stored::New);
    // An empty id is not remembered, so each of the two sends adds a row.
    EXPECT_EQ(db.addPushedMessage("", "no id", "5", 500, 0), Stored::New);
    EXPECT_EQ(db.addPushedMessage("", "no id", "5", 500, 0), Stored::New);
    EXPECT_EQ(titles(), (std::vector<std::string>{"no id", "no id", "other long", "long", "b"}));
    // An id is kept within a size of its own whatever the service sends.
    sqlite3_stmt* longest = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.connection(), "select max(length(msgid)) from pushed", -1, &longest, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(longest), SQLITE_ROW);
    EXPECT_LE(sqlite3_column_int(longest, 0), 128);
    sqlite3_finalize(longest);

    // A message that cannot be stored leaves no id behind: it is stored
    // when it comes again.
    raw("create trigger refuse before insert on msg begin select raise(abort, 'full'); end");
    // The trigger makes the message insert fail. Once it is dropped, the same id stores as New, so
    // the failed attempt left no id behind.
    EXPECT_EQ(db.addPushedMessage("M3", "c", "6", 600, 0), Stored::Failed);
    raw("drop trigger refuse");
    EXPECT_EQ(db.addPushedMessage("M3", "c", "6", 600, 0), Stored::New);
    EXPECT_EQ(titles().front(), "c");

    // The ids of the latest thousand are kept, not every one ever stored.
    raw("with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
        "insert into pushed(msgid) select 'earlier-'||i from n");
    EXPECT_EQ(db.addPushedMessage("M4", "d", "7", 700, 0), Stored::New);
    EXPECT_EQ(db.addPushedMessage("M4", "d", "7", 700, 0), Stored::Again);
    sqlite3_stmt* kept = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.connection(), "select count(*) from pushed", -1, &kept, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(kept, 0), 1000);
    sqlite3_finalize(kept);
}

TEST_F(Database, ColumnsReadByNameNullAndMissing)
{
    // Written raw, with title and date NULL.
    raw("insert into msg(title,content,date,read,isDelete,isExtend,page_type) values(NULL,'c',NULL,0,0,0,0)");
    DBHelper db;
    auto rows = db.getallmsg();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("title"), std::nullopt);
    // A NULL integer reads as 0, like a column that does not exist.
    EXPECT_EQ(rows[0].intForColumn("date"), 0);
    EXPECT_FALSE(rows[0].hasColumn("nope"));
    EXPECT_EQ(rows[0].stringForColumn("nope"), std::nullopt);
    EXPECT_EQ(rows[0].intForColumn("nope"), 0);
    EXPECT_EQ(DBHelper().getmsgmaxid(), 1);
}

TEST_F(Database, SeveralConnectionsAtOnceAndUseAfterClose)
{
    DBHelper reader;
    DBHelper writer;
    // A row written by one connection is seen at once by another.
    writer.loginWithUsername("138", user("a"));
    EXPECT_EQ(reader.getUser().size(), 1u);
    writer.close();
    // Closing twice is allowed. After closing, reads come back empty, changeUserInfo returns
    // false, and addmsgWithMid writes nothing the reader could see.
    writer.close();
    EXPECT_TRUE(writer.getUser().empty());
    EXPECT_FALSE(writer.changeUserInfo("138", user("b")));
    writer.addmsgWithMid("t", "c", 1, 0);
    EXPECT_TRUE(reader.getallmsg().empty());
}

// The database file broken in each way it can be: the first opening sets
// it aside (kept, with its journal), says so in one log line, and works on
// an empty database with both tables.
TEST_F(Database, ABrokenFileIsSetAsideAndAFreshOneWorksAtOnce)
{
    namespace fs = std::filesystem;
    // Set for each case once its home exists. The lambdas read it by reference.
    std::string path;
    // A database with a user and enough messages to span several pages, as
    // an earlier run left it (not opened in this one).
    auto filled = [&] {
        fs::remove(path);
        // The same two tables as the app's, with one user row. Forty 300-character contents, about
        // 12,000 bytes, fill more than one default 4096-byte page.
        raw("create table user(username varchar(20) primary key,auth varchar(40),gold varchar(10),"
            "intergral varchar(10),tgid integer,token varchar(50),uid integer,autologin integer);"
            "create table msg(mid integer primary key autoincrement,title varchar(50),content text,"
            "date integer,read integer,isDelete integer,isExtend integer,page_type integer);"
            "insert into user values('138','a','1','2',0,'t',1,1)");
        for (int i = 0; i < 40; ++i)
            raw("insert into msg(title,content,date,read,isDelete,isExtend,page_type) "
                "values('t','" + std::string(300, 'x') + "'," + std::to_string(i) + ",0,0,0,0)");
    };
    // `kind`: not a file at all, set aside before SQLite opens it, with its
    // journal. (A journal beside a file SQLite could open is SQLite's: it
    // may roll it back or drop it.)
    struct Case {
        const char* what;
        // True for the three entries that are no regular file; only for them is the set-aside
        // journal counted.
        bool kind;
        std::function<void()> make;
    } cases[] = {
        {"a folder", true, [&] { fs::remove(path); fs::create_directories(path + "/inside"); }},
        {"a link that loops", true, [&] { fs::remove(path); fs::create_symlink("ozq.db", path); }},
        {"a pipe", true, [&] { fs::remove(path); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"garbage", false, [&] { fs::remove(path); std::ofstream(path) << std::string(5000, '\x5a'); }},
        {"truncated to half", false, [&] { filled(); fs::resize_file(path, fs::file_size(path) / 2); }},
        {"truncated within its header", false, [&] { filled(); fs::resize_file(path, 60); }},
        {"a schema record SQLite runs out of memory reading", false, [&] {
             // The fuzzer's find: the harness's first byte, then the file.
             std::ifstream in(VEXO_ASSETS_DIR "/../fuzz/regressions/local_files/database-schema-out-of-memory.bin",
                              std::ios::binary);
             // Skips the one byte that precedes the file's contents.
             in.get();
             fs::remove(path);
             std::ofstream(path, std::ios::binary) << in.rdbuf();
             // Guards against a missing input leaving an empty file that would test nothing.
             ASSERT_GT(fs::file_size(path), 1000u);
         }},
        {"a damaged page", false, [&] {
             filled();
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096);  // the second page: the user table's header
             f << std::string(100, '\xff');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each in a home of its own: a database is checked at its first
        // opening in a run.
        const std::string home = kit::Paths::makeTempHome("vexo-broken-db");
        // Read after makeTempHome, so the path lies in this case's home.
        path = DBHelper::databasePath();
        c.make();
        // Every case gets a journal beside the database, whatever the database is.
        std::ofstream(path + "-journal") << "a journal that belongs to it";
        // Cleared, so the "kept as" lines counted below come from this case alone.
        kit::Log::clearRecent();

        DBHelper db;
        ASSERT_TRUE(db.isOpen());
        EXPECT_TRUE(db.istableexits("user"));
        EXPECT_TRUE(db.istableexits("msg"));
        // The set-aside file's user is not seen: the database is fresh and empty.
        EXPECT_TRUE(db.getUser().empty());
        EXPECT_TRUE(db.loginWithUsername("139", user("b")));
        db.addmsgWithMid("new", "message", 1, 0);
        EXPECT_EQ(db.getallmsg().size(), 1u);
        db.close();
        // Written rows survive closing and are read again by a separate connection.
        EXPECT_EQ(users().size(), 1u);

        int aside = 0, journals = 0;
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
            const std::string name = e.path().filename().string();
            // Entries named ozq.db.broken-…; those that also contain "-journal" are the set-aside
            // journals.
            if (name.rfind("ozq.db.broken-", 0) == 0)
                name.find("-journal") == std::string::npos ? ++aside : ++journals;
        }
        EXPECT_EQ(aside, 1);
        if (c.kind) {
            EXPECT_EQ(journals, 1);
        }
        int lines = 0;
        for (const std::string& l : kit::Log::recent())
            lines += l.find("kept as") != std::string::npos;
        EXPECT_EQ(lines, 1) << ::testing::PrintToString(kit::Log::recent());
        fs::remove_all(home);
    }
    // Points home back at the fixture's own directory, which the fixture removes.
    kit::Paths::setHome(home_);  // the fixture's, which it removes
}

// What a file's own schema holds, as sqlite_master lists it.
std::vector<std::string> schemaOf(const std::string& path)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // Read-only, so looking does not change the file. On a failed open the list stays empty;
    // sqlite3_close on a null handle does nothing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "select type || ' ' || name from sqlite_master order by 1",
            [](void* rows, int, char** values, char**) {
                // A NULL value is recorded as an empty string.
                static_cast<std::vector<std::string>*>(rows)->push_back(values[0] ? values[0] : "");
                return 0;
            },
            &out, nullptr);
    sqlite3_close(db);
    return out;
}

// Sorted as "order by 1" sorts it. sqlite_sequence comes from msg's autoincrement, and the
// autoindexes from the non-integer keys of user and pushed.
const std::vector<std::string> kOwnSchema = {"index sqlite_autoindex_pushed_1", "index sqlite_autoindex_user_1",
                                             "table msg", "table pushed", "table sqlite_sequence", "table user"};

// A sound database file that holds what the app never makes (anyone may
// have written it) is set aside, kept as it was, and the app works on a
// fresh one: nothing of the file's own runs with the app's statements.
TEST_F(Database, ASoundFileWithWhatTheAppNeverMakesIsSetAside)
{
    namespace fs = std::filesystem;
    // The app's two tables, plus a user row with token 'kept' that must never be read.
    const char* const ownTables =
        "create table user(username varchar(20) primary key,auth varchar(40),gold varchar(10),"
        "intergral varchar(10),tgid integer,token varchar(50),uid integer,autologin integer);"
        "create table msg(mid integer primary key autoincrement,title varchar(50),content text,"
        "date integer,read integer,isDelete integer,isExtend integer,page_type integer);"
        "insert into user values('138','a','1','2',0,'kept',1,1);";
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"a table of its own", "create table extra(a); insert into extra values('x');"},
        {"a trigger that empties the user table", "create trigger t after insert on msg begin delete from user; end;"},
        {"a view", "create view v as select token from user;"},
        {"an index", "create index i on msg(title);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A home of its own: a database is checked at its first opening in a run.
        const std::string home = kit::Paths::makeTempHome("vexo-foreign-db");
        const std::string path = DBHelper::databasePath();
        raw(std::string(ownTables) + c.sql);
        // Taken before any DBHelper opens the file, to compare against the copy set aside.
        const auto written = schemaOf(path);
        kit::Log::clearRecent();
        {
            DBHelper db;
            ASSERT_TRUE(db.isOpen());
            // A 'kept' row here would mean the foreign file was used.
            EXPECT_TRUE(db.getUser().empty()) << "the file was used as it was";
            db.addmsgWithMid("t", "c", 1, 0);
            EXPECT_TRUE(db.loginWithUsername("139", user("b")));
            // After the second insert, the user row must still be there, which the trigger case
            // would otherwise empty.
            db.addmsgWithMid("t", "c", 2, 0);
            EXPECT_EQ(db.getUser().size(), 1u);
        }
        // The fresh file holds exactly the app's schema and nothing of the case's own.
        EXPECT_EQ(schemaOf(path), kOwnSchema);
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
            if (e.path().filename().string().rfind("ozq.db.broken-", 0) == 0)
                aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(schemaOf(aside[0].string()), written) << "the file was not kept as it was";
        fs::remove_all(home);
    }
    kit::Paths::setHome(home_);
}

// The app's connections run in SQLite's defensive mode: not even a
// statement of the app's own could write the schema or switch off the
// journal through them.
TEST_F(Database, TheSchemaCannotBeWrittenThroughTheAppsConnection)
{
    {
        DBHelper db;
        ASSERT_TRUE(db.loginWithUsername("138", user("a")));
        sqlite3* c = db.connection();
        ASSERT_NE(c, nullptr);
        sqlite3_exec(c, "pragma writable_schema=on", nullptr, nullptr, nullptr);
        EXPECT_NE(sqlite3_exec(c, "update sqlite_master set sql='create table user(x)' where name='user'", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_NE(sqlite3_exec(c, "delete from sqlite_master where name='msg'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_exec(c, "pragma journal_mode=off", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(c, "pragma journal_mode", -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STRNE(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "off");
        sqlite3_finalize(stmt);
    }
    // After the connection closed, the schema and the user row are as the app wrote them.
    EXPECT_EQ(schemaOf(DBHelper::databasePath()), kOwnSchema);
    ASSERT_EQ(users().size(), 1u);
    EXPECT_EQ(users()[0].token, "token-a");
}

// A link in the place of the database or of its journal, leading to a
// file outside the home that is open to others: set aside, never
// followed; what it leads to stays as it was, and the app stores its user.
TEST_F(Database, ALinkInThePlaceOfTheDatabaseLeadsNowhere)
{
    namespace fs = std::filesystem;
    // First a link in place of the database, then in place of its journal.
    for (const char* suffix : {"", "-journal"}) {
        SCOPED_TRACE(std::string("ozq.db") + suffix);
        const std::string home = kit::Paths::makeTempHome("vexo-linked-db");
        // Outside the home, beside it, so removing the home leaves it in place.
        const std::string outside = home + "-outside.db";
        {
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(outside.c_str(), &other), SQLITE_OK);
            sqlite3_exec(other, "create table theirs(a); insert into theirs values('kept')", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        ::chmod(outside.c_str(), 0644);
        const auto readAll = [](const std::string& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string bytes = readAll(outside);
        const std::string link = DBHelper::databasePath() + suffix;
        fs::create_symlink(outside, link);
        kit::Log::clearRecent();
        {
            DBHelper db;
            db.inittables();
            EXPECT_TRUE(db.loginWithUsername("139", user("b")));
            db.addmsgWithMid("t", "c", 1, 0);
            EXPECT_EQ(db.getUser().size(), 1u);
            EXPECT_EQ(db.getallmsg().size(), 1u);
        }
        // Neither the contents nor the mode of what the link led to changed.
        EXPECT_EQ(readAll(outside), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_FALSE(fs::is_symlink(DBHelper::databasePath()));
        int links = 0;
        for (const auto& e : fs::directory_iterator(fs::path(link).parent_path()))
            links += e.path().filename().string().rfind(fs::path(link).filename().string() + ".broken-", 0) == 0 &&
                     fs::is_symlink(e.symlink_status()) && fs::read_symlink(e.path()) == outside;
        EXPECT_EQ(links, 1);
        fs::remove_all(home);
        fs::remove(outside);
    }
    kit::Paths::setHome(home_);
}

TEST_F(Database, AFileDamagedWhileInUseIsSetAsideAtTheNextOpening)
{
    {
        DBHelper db;
        db.loginWithUsername("138", user("a"));
    }
    {
        // Checked already in this run; now damaged behind its back.
        std::ofstream f(DBHelper::databasePath(), std::ios::in | std::ios::out | std::ios::binary);
        f << std::string(100, 'Z');
    }
    {
        DBHelper db;
        // This run already checked the file at its first opening, so this opening uses it as is
        // and the read fails, giving no user.
        EXPECT_TRUE(db.getUser().empty());  // the statement finds it damaged
    }
    // The opening after that gets a working file with both tables and can store a user again.
    DBHelper db;
    EXPECT_TRUE(db.istableexits("user"));
    EXPECT_TRUE(db.loginWithUsername("139", user("b")));
    EXPECT_EQ(db.getUser().size(), 1u);
}

}  // namespace
