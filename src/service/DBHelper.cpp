#include "service/DBHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <sqlite3.h>

#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"

namespace {

// Absent texts are written as the service layer writes them.
std::string textOrNull(const std::optional<std::string>& v) { return v ? *v : "(null)"; }

}  // namespace

// ---- Row -------------------------------------------------------------------

const DBHelper::Row::Column* DBHelper::Row::find(const std::string& name) const
{
    for (const auto& c : columns_)
        if (c.name == name)
            return &c;
    return nullptr;
}

std::optional<std::string> DBHelper::Row::stringForColumn(const std::string& name) const
{
    const Column* c = find(name);
    if (!c || c->null)
        return std::nullopt;
    return c->text;
}

int32_t DBHelper::Row::intForColumn(const std::string& name) const
{
    const Column* c = find(name);
    if (!c || c->null)
        return 0;
    return static_cast<int32_t>(c->integer);
}

bool DBHelper::Row::hasColumn(const std::string& name) const { return find(name) != nullptr; }

// ---- DBHelper --------------------------------------------------------------

std::string DBHelper::databasePath()
{
    return (std::filesystem::path(kit::Paths::documents()) / "ozq.db").string();
}

DBHelper::DBHelper()
{
    const std::string path = databasePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Create the file ourselves so that it is readable by its owner only,
    // and close up one that an older version left wider open; SQLite gives
    // a new journal the database's permissions. The file holds the user's
    // credentials.
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        ::chmod((path + suffix).c_str(), 0600);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        kit::Log::line(std::string("db open failed: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 2000);
}

DBHelper::~DBHelper() { close(); }

void DBHelper::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::optional<DBHelper::Rows> DBHelper::query(const std::string& sql, const std::vector<Value>& values)
{
    if (!db_)
        return std::nullopt;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        kit::Log::line(std::string("db error: ") + sqlite3_errmsg(db_));
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    int i = 1;
    for (const auto& v : values) {
        if (const auto* n = std::get_if<long long>(&v))
            sqlite3_bind_int64(stmt, i, *n);
        else if (const auto* s = std::get_if<std::string>(&v))
            sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, i);
        ++i;
    }
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row row;
        const int n = sqlite3_column_count(stmt);
        row.columns_.reserve(n);
        for (int c = 0; c < n; ++c) {
            Row::Column col;
            const char* name = sqlite3_column_name(stmt, c);
            col.name = name ? name : "";
            col.null = sqlite3_column_type(stmt, c) == SQLITE_NULL;
            if (!col.null) {
                col.integer = sqlite3_column_int64(stmt, c);
                const auto* t = sqlite3_column_text(stmt, c);
                col.text.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt, c));
            }
            row.columns_.push_back(std::move(col));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        kit::Log::line(std::string("db error: ") + sqlite3_errmsg(db_));
        return std::nullopt;
    }
    return rows;
}

bool DBHelper::exec(const std::string& sql, const std::vector<Value>& values)
{
    return query(sql, values).has_value();
}

bool DBHelper::istableexits(const std::string& table)
{
    auto rows = query("select count(name) as countNum from sqlite_master where type='table' and name=?",
                      {table});
    return rows && !rows->empty() && rows->front().intForColumn("countNum") == 1;
}

void DBHelper::inittables()
{
    if (!istableexits("user"))
        exec("create table user(username varchar(20) primary key,auth varchar(40),gold varchar(10),"
             "intergral varchar(10),tgid integer,token varchar(50),uid integer,autologin integer)");
    if (!istableexits("msg"))
        exec("create table msg(mid integer primary key autoincrement,title varchar(50),content text,"
             "date integer,read integer,isDelete integer,isExtend integer,page_type integer)");
}

bool DBHelper::upsertUser(const std::optional<std::string>& username, const UserModel& u)
{
    if (!db_)
        return false;
    const std::string n = textOrNull(username);
    if (!exec("begin immediate"))
        return false;
    bool ok = false;
    if (auto found = query("select * from user where username=?", {n})) {
        if (!found->empty()) {
            ok = exec("update user set auth=?,autologin=?,gold=?,intergral=?,tgid=?,uid=?,token=? "
                      "where username=?",
                      {textOrNull(u.auth), (long long)u.autologin, textOrNull(u.gold),
                       textOrNull(u.intergral), (long long)u.tgid, (long long)u.uid,
                       textOrNull(u.token), n});
        } else {
            ok = exec("delete from user") &&
                 exec("insert into user(username,auth,autologin,gold,intergral,tgid,uid,token) "
                      "values(?,?,?,?,?,?,?,?)",
                      {n, textOrNull(u.auth), (long long)u.autologin, textOrNull(u.gold),
                       textOrNull(u.intergral), (long long)u.tgid, (long long)u.uid,
                       textOrNull(u.token)});
        }
    }
    if (ok && exec("commit"))
        return true;
    exec("rollback");
    return false;
}

bool DBHelper::loginWithUsername(const std::optional<std::string>& username, const UserModel& user)
{
    return upsertUser(username, user);
}

bool DBHelper::changeUserInfo(const std::optional<std::string>& username, const UserModel& user)
{
    return upsertUser(username, user);
}

void DBHelper::logout(const std::optional<std::string>& username)
{
    exec("update user set autologin=0 where username=?", {textOrNull(username)});
}

DBHelper::Rows DBHelper::getUser() { return query("select * from user").value_or(Rows{}); }

int32_t DBHelper::getmsgmaxid()
{
    auto rows = query("select max(mid) from msg");
    if (!rows || rows->empty())
        return 0;
    return rows->front().intForColumn("max(mid)");
}

void DBHelper::addmsgWithMid(const std::optional<std::string>& title,
                             const std::optional<std::string>& content, int32_t date, int32_t page_type)
{
    exec("insert into msg(title,content,date,read,isDelete,isExtend,page_type) values(?,?,?,0,0,0,?)",
         {textOrNull(title), textOrNull(content), (long long)date, (long long)page_type});
}

DBHelper::Rows DBHelper::getallmsg()
{
    return query("select * from msg order by date desc, mid desc").value_or(Rows{});
}

DBHelper::Rows DBHelper::getOneMsg(int32_t mid)
{
    return query("select * from msg where mid=?", {(long long)mid}).value_or(Rows{});
}

void DBHelper::changeRead(int32_t mid) { exec("update msg set read=1 where mid=?", {(long long)mid}); }

void DBHelper::changeAllRead() { exec("update msg set read=1"); }

void DBHelper::changeIsDelete(int32_t mid) { exec("delete from msg where mid=?", {(long long)mid}); }

void DBHelper::changeIsExtend(int32_t mid)
{
    exec("update msg set isExtend=1 where mid=?", {(long long)mid});
}
