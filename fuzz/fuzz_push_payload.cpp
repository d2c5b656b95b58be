// The push payload handler: the application delegate stores a message
// payload in the database, acknowledges it and announces it; anything else
// (too deep, too many values, not a message) is logged and dropped. Each
// payload comes twice under its id (a short one, or a long one): a message
// is stored once and acknowledged each time, anything else neither.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "FuzzSupport.h"
#include "kit/clients/PushClient.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "service/DBHelper.h"
#include "shell/AppDelegate.h"

namespace {
std::shared_ptr<AppDelegate> delegate;
std::size_t inputs = 0;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    // Reached by inputs of a few kilobytes.
    kit::Settings::set("max_json_values", "1000");
    DBHelper db;
    db.inittables();
    delegate = std::make_shared<AppDelegate>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input;  // keeps nothing for the next input
    const std::string payload = fuzz::text(data, size);
    const std::string id = std::string(size % 2 ? 300 : 0, 'm') + "msg-" + std::to_string(inputs);
    DBHelper seen;  // sees what the delegate's own connections store
    auto counts = [&seen] {
        return std::make_pair(seen.getmsgmaxid(), kit::PushClient::shared().feedbacks().size());
    };
    const auto before = counts();
    delegate->didReceivePayload(payload, "task-1", id, false, "app");
    const auto once = counts();
    delegate->didReceivePayload(payload, "task-1", id, true, "app");
    const auto twice = counts();
    const bool stored = once.first == before.first + 1;
    fuzz::require(stored || once.first == before.first, "a payload stored more than once");
    fuzz::require(once.second == before.second + (stored ? 1 : 0), "a payload acknowledged unless it was stored");
    fuzz::require(twice.first == once.first, "a payload that came again was stored again");
    fuzz::require(twice.second == once.second + (stored ? 1 : 0), "a payload stored already not acknowledged again");
    seen.close();
    kit::RunLoop::main().reset();
    kit::Log::clearRecent();
    kit::PushClient::shared().reset();  // the acknowledgements it records
    // Keep the stored messages from piling up.
    if (++inputs % 256 == 0) {
        std::filesystem::remove(DBHelper::databasePath());
        DBHelper db;
        db.inittables();
    }
    return 0;
}
