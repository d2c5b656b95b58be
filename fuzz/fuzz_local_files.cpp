// The app's own files as a hostile disk could leave them: at start-up the
// user-defaults file (first byte's bit 0 clear) or the database (set), or
// the push service's held messages (bit 2 set), holds the input's other
// bytes, either in its own place or (bit 1 set) in a file outside the home
// that a link in its place leads to, a symbolic one or (bit 3 set) a hard
// one. Whatever they hold, the app reads what it can, keeps aside what it
// cannot, follows no link, and works in that same run: the defaults are
// written and read back; a user is stored and a message kept; a message
// the service sends is held, delivered at the next start with whatever
// else was held, and held no more once acknowledged. What a link leads to
// stays as it was (the held messages, replaced by name, are read through a
// hard link).
//
// Nothing is kept from one input to the next: each runs in a home of its
// own that is removed afterwards, so that libFuzzer's leak check after
// every input stays on.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "kit/clients/PushClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "service/DBHelper.h"
#include "service/UserModel.h"

namespace fs = std::filesystem;

namespace {

// Anything beside `path` that was there before, under its own or its
// set-aside name: nothing is deleted.
bool keptOrUsed(const std::string& path)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)))
        return true;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (e.path().filename().string().rfind(fs::path(path).filename().string() + ".broken-", 0) == 0)
            return true;
    return false;
}

bool hardLinks = false;  // the link of this input is a hard one

// Puts `bytes` at `path`, or in `outside` with a link to it at `path`.
void place(const std::string& path, const std::string& bytes, const std::string& outside)
{
    std::ofstream(outside.empty() ? path : outside, std::ios::binary) << bytes;
    if (!outside.empty()) {
        ::chmod(outside.c_str(), 0644);
        if (hardLinks)
            fs::create_hard_link(outside, path);
        else
            fs::create_symlink(outside, path);
    }
}

void defaults(const std::string& bytes, const std::string& outside)
{
    const std::string path = kit::Paths::preferences() + "/defaults.json";
    place(path, bytes, outside);
    auto& d = kit::UserDefaults::standard();
    d.reload();
    fuzz::require(keptOrUsed(path), "a broken defaults file was deleted");
    if (!outside.empty()) {
        const auto theirs = nlohmann::json::parse(bytes, nullptr, false);
        fuzz::require(!theirs.is_object() || theirs.empty() || d.objectForKey(theirs.begin().key()).is_null(),
                      "the defaults were read through a link");
    }
    d.setString("isFirstOpen", "NO");
    fuzz::require(d.synchronize(), "the defaults could not be written");
    d.reload();
    fuzz::require(d.stringForKey("isFirstOpen") == "NO", "the defaults written were not read back");
    d.clear();
}

void database(const std::string& bytes, const std::string& outside)
{
    const std::string path = DBHelper::databasePath();
    place(path, bytes, outside);
    DBHelper db;
    fuzz::require(db.isOpen(), "the database could not be opened");
    db.inittables();
    fuzz::require(outside.empty() || db.getUser().empty(), "the database was read through a link");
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
    fuzz::require(keptOrUsed(path), "a broken database was deleted");
}

// Records the messages delivered, by task and message id.
struct Delivered : kit::PushClientDelegate {
    std::vector<std::pair<std::string, std::string>> ids;
    void didReceivePayload(const std::string&, const std::string& taskId, const std::string& msgId, bool,
                           const std::string&) override
    {
        ids.emplace_back(taskId, msgId);
    }
};

void heldMessages(const std::string& bytes, const std::string& outside)
{
    const std::string path = kit::Paths::home() + "/Push/held.json";
    fs::create_directories(fs::path(path).parent_path());
    place(path, bytes, outside);
    auto& push = kit::PushClient::shared();
    push.reset();
    push.holdIn(path);
    fuzz::require(keptOrUsed(path), "a broken file of held messages was deleted");
    fuzz::require(outside.empty() || hardLinks || push.held() == 0, "held messages were read through a link");
    fuzz::require(push.held() <= kit::PushClient::kMaxHeld, "more messages held than the cap");
    // Not taken when the file holds its id already or the held ones are at
    // their cap: then nothing of it comes.
    const bool taken = push.send(R"({"title":"t","msg":"m"})", "fuzz-task", "fuzz-msg");

    // The next process: what is held comes once the client starts; once
    // acknowledged, nothing is held.
    push.reset();
    push.holdIn(path);
    const auto delivered = std::make_shared<Delivered>();
    push.start("id", "key", "secret", delivered);
    kit::RunLoop::main().drain();
    bool sent = false;
    for (const auto& [task, msg] : delivered->ids) {
        sent = sent || msg == "fuzz-msg";
        push.sendFeedback(90001, task, msg);
    }
    fuzz::require(sent || !taken, "a message sent was not delivered at the next start");
    fuzz::require(push.held() == 0, "a message acknowledged is still held");
    push.reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    std::error_code ec;
    fs::remove_all(kit::Paths::home(), ec);  // each input makes its own
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::Input input;  // keeps nothing for the next input
    // A home of its own each time, named afresh: a database is checked at
    // its first opening in a run, as at every start.
    const std::string home = kit::Paths::makeTempHome("vexo-fuzz-files");
    const std::string outside = (data[0] & 2) ? home + "-outside" : "";
    hardLinks = (data[0] & 8) != 0;
    const std::string bytes = fuzz::text(data + 1, size - 1);
    if (data[0] & 4)
        heldMessages(bytes, outside);
    else if (data[0] & 1)
        database(bytes, outside);
    else
        defaults(bytes, outside);
    if (!outside.empty()) {
        struct stat st {};
        fuzz::require(::lstat(outside.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0644,
                      "what a link led to was moved or closed up");
        std::ifstream in(outside, std::ios::binary);
        fuzz::require(std::string(std::istreambuf_iterator<char>(in), {}) == bytes, "what a link led to was written");
    }
    kit::Log::clearRecent();
    std::error_code ec;
    fs::remove_all(home, ec);
    if (!outside.empty())
        fs::remove(outside, ec);
    return 0;
}
