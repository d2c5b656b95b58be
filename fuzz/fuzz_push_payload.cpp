// The push payload handler: the application delegate stores a message
// payload in the database, acknowledges it and announces it; anything else
// (too deep, too many values, not a message) is logged and dropped.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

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
    delegate->didReceivePayload(fuzz::text(data, size), "task-1", "msg-1", false, "app");
    kit::RunLoop::main().reset();
    kit::Log::clearRecent();
    // Keep the stored messages and the acknowledgements from piling up.
    if (++inputs % 256 == 0) {
        std::filesystem::remove(DBHelper::databasePath());
        DBHelper db;
        db.inittables();
        kit::PushClient::shared().reset();
    }
    return 0;
}
