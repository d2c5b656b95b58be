// The local database: the user row and the pushed messages.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ServiceTestsCommon.h"
#include "service/DBHelper.h"

using servicetests::FreshHome;

namespace {

// One user row as read back by column name.
struct Stored {
    std::optional<std::string> username, auth, token, gold, intergral;
    int tgid, uid, autologin;
    bool operator==(const Stored&) const = default;
};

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
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DBHelper::databasePath().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    static UserModel user(const std::string& tag, int autologin = 1)
    {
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

struct UpsertCase {
    const char* what;
    std::optional<std::string> storedUnder;  // row present before, stored with user("old")
    std::optional<std::string> number;       // phone-number argument
    UserModel record;
    std::vector<Stored> after;
};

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
            raw("delete from user");
            if (c.storedUnder) {
                DBHelper db;
                ASSERT_TRUE(db.loginWithUsername(c.storedUnder, user("old")));
            }
            DBHelper db;
            EXPECT_TRUE((db.*op)(c.number, c.record)) << opName << ": " << c.what;
            db.close();
            EXPECT_EQ(users(), c.after) << opName << ": " << c.what;
        }
    }
}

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
        EXPECT_FALSE(db.istableexits("user"));
        db.inittables();
        EXPECT_TRUE(db.istableexits("user"));
        EXPECT_TRUE(db.istableexits("msg"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(DBHelper::databasePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(std::filesystem::path(DBHelper::databasePath()).filename(), "ozq.db");
}

TEST_F(Database, MessagesNewestFirstWithFlagsAndIds)
{
    DBHelper db;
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

    db.changeRead(2);
    db.changeIsExtend(3);
    auto one = db.getOneMsg(2);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].intForColumn("read"), 1);
    EXPECT_EQ(db.getOneMsg(3)[0].intForColumn("isExtend"), 1);
    EXPECT_EQ(db.getOneMsg(1)[0].intForColumn("read"), 0);

    db.changeIsDelete(2);
    rows = db.getallmsg();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].stringForColumn("title"), "middle");
    EXPECT_TRUE(db.getOneMsg(2).empty());

    db.changeAllRead();
    for (const auto& r : db.getallmsg())
        EXPECT_EQ(r.intForColumn("read"), 1);
    db.addmsgWithMid(std::nullopt, std::nullopt, 400, 0);
    EXPECT_EQ(db.getallmsg()[0].stringForColumn("title"), "(null)");
    EXPECT_EQ(db.getmsgmaxid(), 4);  // autoincrement: a deleted id is not reused
}

TEST_F(Database, ColumnsReadByNameNullAndMissing)
{
    raw("insert into msg(title,content,date,read,isDelete,isExtend,page_type) values(NULL,'c',NULL,0,0,0,0)");
    DBHelper db;
    auto rows = db.getallmsg();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stringForColumn("title"), std::nullopt);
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
    writer.loginWithUsername("138", user("a"));
    EXPECT_EQ(reader.getUser().size(), 1u);
    writer.close();
    writer.close();
    EXPECT_TRUE(writer.getUser().empty());
    EXPECT_FALSE(writer.changeUserInfo("138", user("b")));
    writer.addmsgWithMid("t", "c", 1, 0);
    EXPECT_TRUE(reader.getallmsg().empty());
}

TEST_F(Database, UnreadableFileYieldsNoRowsAndNoCrash)
{
    std::filesystem::remove(DBHelper::databasePath());
    std::filesystem::create_directories(DBHelper::databasePath());  // a folder where the file should be
    DBHelper db;
    db.inittables();
    EXPECT_TRUE(db.getUser().empty());
    EXPECT_FALSE(db.loginWithUsername("138", user("a")));
    EXPECT_TRUE(db.getallmsg().empty());
    EXPECT_EQ(db.getmsgmaxid(), 0);
}

}  // namespace
