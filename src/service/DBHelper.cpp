#include "service/DBHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sqlite3.h>

#include "kit/foundation/LocalFiles.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "service/EncDec.h"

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

namespace {

const char* const kUserTable =
    "create table user(username varchar(20) primary key,auth varchar(40),gold varchar(10),"
    "intergral varchar(10),tgid integer,token varchar(50),uid integer,autologin integer)";
const char* const kMsgTable =
    "create table msg(mid integer primary key autoincrement,title varchar(50),content text,"
    "date integer,read integer,isDelete integer,isExtend integer,page_type integer)";
// The push service's ids of the messages stored, so that a message that
// comes again (delivered once more after a start that stored it and was
// ended before it acknowledged it) is stored once.
const char* const kPushedTable = "create table pushed(msgid text primary key)";
// Ids kept: the latest ones. A message comes again only until it is
// acknowledged, long before this many more have come.
constexpr long long kPushedKept = 1000;
// An id longer than this is kept as its digest.
constexpr std::size_t kLongestPushId = 128;

// A create statement as SQLite keeps it in the schema: its first two words
// in capitals.
std::string schemaText(const char* create)
{
    const std::string text = create;
    return "CREATE TABLE" + text.substr(std::strlen("create table"));
}

// Files that belong to the database and go wherever it goes.
const std::vector<std::string> kCompanions = {"-journal", "-wal", "-shm"};

// The database file found sound in this run, by path and file identity:
// a file is checked at its first opening, and again whenever another file
// (or another home's) is opened. One file is kept in mind, not every one
// ever opened: the app has one.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Identity&) const = default;
};
struct SoundFile {
    std::string path;
    Identity identity;
};
std::optional<SoundFile>& soundFile()
{
    static std::optional<SoundFile> file;
    return file;
}

std::optional<Identity> identityOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// What a statement's result code says of the file itself.
bool damaged(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// A result code that says nothing of the file: it may be read another time
// (locked, busy, out of memory, a disk error, a folder not writable).
bool passing(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

// What the item `st` describes is when it is no file of the database's:
// of another kind (a link too: it is never followed), or a file with another
// name as well (a hard link: SQLite would write, and close up, whatever that
// name is). Empty for a file of its own.
std::string foreignKind(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return kit::LocalFiles::kindOf(st.st_mode);
    if (st.st_nlink > 1)
        return "a file with " + std::to_string(st.st_nlink) + " names (a hard link)";
    return "";
}

// Makes `path` a regular file readable by its owner only, creating it when
// missing; something else in its place, or a file with another name, is set
// aside (then true is returned), and so is such an item in the place of its
// journal. SQLite gives a new journal the database's permissions.
bool prepareFile(const std::string& path)
{
    bool replaced = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !foreignKind(st).empty())
        replaced = !kit::LocalFiles::setAside(path, "is " + foreignKind(st) + ", not a database", kCompanions).empty();
    for (const std::string& suffix : kCompanions) {
        const std::string companion = path + suffix;
        if (::lstat(companion.c_str(), &st) == 0 && !foreignKind(st).empty())
            kit::LocalFiles::setAside(companion, "is " + foreignKind(st) + ", not a file of the database");
    }
    // A file an older version left closed even to its owner is opened up
    // first (never through a link). Another user's file keeps its mode.
    const uid_t user = ::geteuid();
    if (::lstat(path.c_str(), &st) == 0 && foreignKind(st).empty() && st.st_uid == user && (st.st_mode & 0600) != 0600)
        ::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
    constexpr int kFlags = O_CREAT | O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    int fd = ::open(path.c_str(), kFlags, 0600);
    if (fd < 0 && errno != ENOENT && errno != EROFS &&
        !kit::LocalFiles::setAside(path, std::string("cannot be opened (") + std::strerror(errno) + ")", kCompanions)
             .empty()) {
        replaced = true;
        fd = ::open(path.c_str(), kFlags, 0600);
    }
    if (fd >= 0) {
        // Also closes up a file that an older version left open to others (or
        // to nobody).
        if (::fstat(fd, &st) == 0 && foreignKind(st).empty() && st.st_uid == user && (st.st_mode & 07777) != 0600)
            ::fchmod(fd, 0600);
        ::close(fd);
    }
    for (const std::string& suffix : kCompanions)
        if (::lstat((path + suffix).c_str(), &st) == 0 && foreignKind(st).empty() && st.st_uid == user)
            ::fchmodat(AT_FDCWD, (path + suffix).c_str(), 0600, AT_SYMLINK_NOFOLLOW);
    return replaced;
}

}  // namespace

DBHelper::DBHelper() : path_(databasePath())
{
    const bool replaced = prepareFile(path_);
    if (!openConnection())
        return;
    // A fresh file in the place of a broken one has its tables at once, so
    // that whatever opened it works.
    if (replaced)
        inittables();
    const auto identity = identityOf(path_);
    const auto& known = soundFile();
    if (identity && known && known->path == path_ && known->identity == *identity)
        return;
    std::string why;
    switch (checkFile(why)) {
    case Health::Sound:
        if (identity)
            soundFile() = SoundFile{path_, *identity};
        break;
    case Health::Damaged:
        // Kept for whoever wants to look at it; the app goes on with an
        // empty database in its place, so that sign-in and messages work in
        // this very run.
        close();
        if (kit::LocalFiles::setAside(path_, "is not a sound database (" + why + ")", kCompanions).empty())
            break;
        prepareFile(path_);
        if (openConnection()) {
            inittables();
            if (auto fresh = identityOf(path_))
                soundFile() = SoundFile{path_, *fresh};
        }
        break;
    case Health::Unknown:
        break;  // busy or out of reach now: checked again at the next opening
    }
}

bool DBHelper::openConnection()
{
    // (Not SQLITE_OPEN_NOFOLLOW: it refuses a link anywhere in the path,
    // the home folder's own included; prepareFile has set a link in the
    // file's place aside.)
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        kit::Log::line(std::string("db open failed: ") + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    // The file may have been made by anyone: its schema runs nothing of
    // consequence and cannot be written through statements.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return true;
}

DBHelper::Health DBHelper::checkFile(std::string& why)
{
    Health health = Health::Unknown;
    int rc = SQLITE_OK;
    // Out of memory twice over on a file this small is the file's own
    // doing (a damaged schema record can ask for it), not the machine's.
    for (int attempt = 0; attempt < 2 && health == Health::Unknown; ++attempt) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db_, "pragma quick_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK && stmt) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(stmt, 0);
                const std::string first = text ? reinterpret_cast<const char*>(text) : "";
                health = first == "ok" ? Health::Sound : Health::Damaged;
                why = first;
            }
        }
        if (health == Health::Unknown && (!passing(rc) || ((rc & 0xff) == SQLITE_NOMEM && attempt > 0))) {
            // A file SQLite cannot read ("file is not a database", "database
            // disk image is malformed", "unsupported file format"...).
            health = Health::Damaged;
            why = sqlite3_errmsg(db_);
        }
        sqlite3_finalize(stmt);
        if ((rc & 0xff) != SQLITE_NOMEM)
            break;
    }
    if (health != Health::Sound)
        return health;

    // A sound file that the app did not make as it is: the app's tables of
    // another shape, or anything the app never makes (an index would refuse
    // rows, a trigger would run with its statements).
    auto objects = query("select type,name,sql from sqlite_master");
    if (!objects)
        return Health::Unknown;
    for (const Row& object : *objects) {
        const std::string type = object.stringForColumn("type").value_or("");
        const std::string name = object.stringForColumn("name").value_or("");
        const std::string sql = object.stringForColumn("sql").value_or("");
        const bool ours = (type == "table" && name == "user" && sql == schemaText(kUserTable)) ||
                          (type == "table" && name == "msg" && sql == schemaText(kMsgTable)) ||
                          (type == "table" && name == "pushed" && sql == schemaText(kPushedTable)) ||
                          (type == "table" && name == "sqlite_sequence" && sql == "CREATE TABLE sqlite_sequence(name,seq)") ||
                          (type == "index" && name == "sqlite_autoindex_user_1" && sql.empty()) ||
                          (type == "index" && name == "sqlite_autoindex_pushed_1" && sql.empty());
        if (!ours) {
            why = "it holds " + type + " " + name + ", not made by this app";
            return Health::Damaged;
        }
    }
    return Health::Sound;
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
    if (const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr); rc != SQLITE_OK || !stmt) {
        noteError(rc);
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
        noteError(rc);
        return std::nullopt;
    }
    return rows;
}

void DBHelper::noteError(int rc)
{
    kit::Log::line(std::string("db error: ") + sqlite3_errmsg(db_));
    // Damaged since it was checked: the next opening checks it again and
    // sets it aside.
    if (damaged(rc))
        soundFile().reset();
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
        exec(kUserTable);
    if (!istableexits("msg"))
        exec(kMsgTable);
    if (!istableexits("pushed"))
        exec(kPushedTable);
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

DBHelper::Stored DBHelper::addPushedMessage(const std::string& pushId, const std::optional<std::string>& title,
                                            const std::optional<std::string>& content, int32_t date,
                                            int32_t page_type)
{
    if (!db_)
        return Stored::Failed;
    // A database of an older version has no ids yet.
    if (!istableexits("pushed") && !exec(kPushedTable))
        return Stored::Failed;
    const std::string id = pushId.size() > kLongestPushId ? "md5:" + EncDec::md5(pushId) : pushId;
    if (!exec("begin immediate"))
        return Stored::Failed;
    Stored stored = Stored::Failed;
    const auto known = id.empty() ? std::optional<Rows>(Rows{}) : query("select 1 from pushed where msgid=?", {id});
    if (known && !known->empty()) {
        stored = Stored::Again;
    } else if (known &&
               exec("insert into msg(title,content,date,read,isDelete,isExtend,page_type) values(?,?,?,0,0,0,?)",
                    {textOrNull(title), textOrNull(content), (long long)date, (long long)page_type}) &&
               (id.empty() || (exec("insert into pushed(msgid) values(?)", {id}) &&
                               exec("delete from pushed where rowid<=(select max(rowid) from pushed)-?",
                                    {kPushedKept})))) {
        stored = Stored::New;
    }
    if (stored != Stored::Failed && exec("commit"))
        return stored;
    exec("rollback");
    return Stored::Failed;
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
