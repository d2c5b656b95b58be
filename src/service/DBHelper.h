#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "service/UserModel.h"

struct sqlite3;

// Every statement on the local database "ozq.db" in the Documents folder:
// table `user` (the signed-in user, at most one row), table `msg` (the
// pushed messages) and table `pushed` (the push service's ids of the latest
// messages stored). Each use makes its own DBHelper, which opens the file
// in its constructor and closes it in close() or its destructor. Values are
// always bound as statement parameters. A failing statement changes nothing
// and yields no rows. Main thread only.
//
// The file is the app's own but may still be broken: the first opening in a
// run checks it (and any opening after a statement found it damaged).
// Something that is not a database file of the app (a folder, garbage, a
// truncated file, a sound file that holds tables or triggers the app never
// makes; before SQLite opens it, a link wherever it leads and a file with
// another name too) is set aside under a name with the time,
// kept, and an empty database with its tables takes its place, so that the
// user can sign in and keep messages in that same run. Connections run in
// SQLite's defensive mode and trust nothing in the file's schema.
class DBHelper {
public:
    // One result row, read by column name.
    class Row {
    public:
        // Text of the column; none for NULL or a column the row lacks.
        std::optional<std::string> stringForColumn(const std::string& name) const;
        // Integer of the column; 0 for NULL or a column the row lacks.
        int32_t intForColumn(const std::string& name) const;
        bool hasColumn(const std::string& name) const;

    private:
        friend class DBHelper;
        struct Column {
            std::string name;
            bool null = true;
            long long integer = 0;
            std::string text;
        };
        const Column* find(const std::string& name) const;
        std::vector<Column> columns_;
    };
    using Rows = std::vector<Row>;

    // Opens (and creates, readable by its owner only) the database file;
    // sets a broken one aside (see above).
    DBHelper();
    ~DBHelper();
    DBHelper(const DBHelper&) = delete;
    DBHelper& operator=(const DBHelper&) = delete;

    // <Documents>/ozq.db
    static std::string databasePath();
    bool isOpen() const { return db_ != nullptr; }
    // The open connection, for tests that try on it what the app itself
    // never does.
    sqlite3* connection() const { return db_; }

    // Creates `user`, `msg` and `pushed`, each only when missing.
    void inittables();
    bool istableexits(const std::string& table);

    // The user upsert, in one transaction: when a row with `username`
    // exists, its other columns take the record's values; otherwise every
    // row is deleted and one inserted under `username` (never the record's
    // own username). An absent text is stored as "(null)". When any step
    // fails nothing changes and false is returned.
    bool loginWithUsername(const std::optional<std::string>& username, const UserModel& user);
    bool changeUserInfo(const std::optional<std::string>& username, const UserModel& user);
    // autologin = 0 for that user.
    void logout(const std::optional<std::string>& username);
    Rows getUser();

    int32_t getmsgmaxid();
    // Stores a message: title, content, date (Unix seconds), page type;
    // read, isDelete and isExtend start at 0.
    void addmsgWithMid(const std::optional<std::string>& title,
                       const std::optional<std::string>& content, int32_t date, int32_t page_type);
    // Stores a pushed message once, by the push service's id of it (an
    // empty id stores it without one): a message whose id was stored
    // already is not stored again (Again). The message and its id are
    // stored together or not at all (Failed).
    enum class Stored { New, Again, Failed };
    Stored addPushedMessage(const std::string& pushId, const std::optional<std::string>& title,
                            const std::optional<std::string>& content, int32_t date, int32_t page_type);
    // Every message, newest date first.
    Rows getallmsg();
    Rows getOneMsg(int32_t mid);
    void changeRead(int32_t mid);
    void changeAllRead();
    // Removes the message's row.
    void changeIsDelete(int32_t mid);
    void changeIsExtend(int32_t mid);

    void close();

private:
    using Value = std::variant<std::monostate, long long, std::string>;
    enum class Health { Sound, Damaged, Unknown };
    bool openConnection();
    Health checkFile(std::string& why);
    void noteError(int rc);
    bool exec(const std::string& sql, const std::vector<Value>& values = {});
    std::optional<Rows> query(const std::string& sql, const std::vector<Value>& values = {});
    bool upsertUser(const std::optional<std::string>& username, const UserModel& user);

    std::string path_;
    sqlite3* db_ = nullptr;
};
