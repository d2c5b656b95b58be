// The app's own files as a hostile disk could leave them: at start-up the
// user-defaults file (first byte even) or the database (odd) holds the
// input's other bytes. Whatever they hold, the app reads what it can, keeps
// aside what it cannot, and works in that same run: the defaults are written
// and read back; a user is stored and a message kept.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "service/DBHelper.h"
#include "service/UserModel.h"

namespace fs = std::filesystem;

namespace {

std::string base;
std::size_t inputs = 0;

// Anything beside `path` that was there before, under its own or its
// set-aside name: nothing is deleted.
bool keptOrUsed(const std::string& path)
{
    if (fs::exists(path))
        return true;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (e.path().filename().string().rfind(fs::path(path).filename().string() + ".broken-", 0) == 0)
            return true;
    return false;
}

void defaults(const std::string& bytes)
{
    const std::string path = kit::Paths::preferences() + "/defaults.json";
    std::ofstream(path, std::ios::binary) << bytes;
    auto& d = kit::UserDefaults::standard();
    d.reload();
    fuzz::require(keptOrUsed(path), "a broken defaults file was deleted");
    d.setString("isFirstOpen", "NO");
    fuzz::require(d.synchronize(), "the defaults could not be written");
    d.reload();
    fuzz::require(d.stringForKey("isFirstOpen") == "NO", "the defaults written were not read back");
}

void database(const std::string& bytes)
{
    const std::string path = DBHelper::databasePath();
    std::ofstream(path, std::ios::binary) << bytes;
    DBHelper db;
    fuzz::require(db.isOpen(), "the database could not be opened");
    db.inittables();
    UserModel u;
    u.username = "13800000000";
    u.token = "t";
    u.autologin = 1;
    fuzz::require(db.loginWithUsername("13800000000", u), "no user could be stored");
    bool stored = false;
    for (const auto& row : db.getUser())
        stored = stored || row.stringForColumn("token") == "t";
    fuzz::require(stored, "the user stored cannot be read back");
    const std::size_t before = db.getallmsg().size();
    db.addmsgWithMid("title", "content", 1, 0);
    fuzz::require(db.getallmsg().size() == before + 1, "a message was not kept");
    db.close();
    fuzz::require(fs::exists(path) || keptOrUsed(path), "a broken database was deleted");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    base = kit::Paths::home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // A home of its own each time: a database is checked at its first
    // opening in a run, as at every start.
    const std::string home = base + "/" + std::to_string(++inputs);
    kit::Paths::setHome(home);
    const std::string bytes = fuzz::text(data + 1, size - 1);
    if (data[0] % 2 == 0)
        defaults(bytes);
    else
        database(bytes);
    kit::Log::clearRecent();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
