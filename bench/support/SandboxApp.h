#pragma once
// The app started in this process as a user meets it, against the
// sandbox's answering logic over its sample data, with its pictures and
// pages served on loopback: the sample user 13800138000 signed in again at
// start (as after an earlier run), the guides seen, the sample messages
// pushed. A ScreenDriver works its window; the benchmarks that need the
// app's own screens filled from the sandbox (render_bench, soak_bench)
// build them with it.

#include <memory>
#include <string>

#include "sandbox/Sandbox.h"
#include "sandbox/SandboxPictures.h"
#include "shell/AppDelegate.h"
#include "support/ScreenDriver.h"
#include "support/TestService.h"

namespace bench {

// The sample user 13800138000 stored in the database of the current home,
// to be signed in again at start, as after an earlier run.
void storeSampleUser();

class SandboxApp {
public:
    SandboxApp();
    ~SandboxApp();

    // Starts the sandbox and the app; false (and `error`) when it cannot.
    bool start(std::string& error);
    // Waits until no exchange or picture is under way, then runs what is
    // due and draws the window (as its window would, after a change).
    void settle();
    // Selects tab `index` of the shell, as a tap on its button would.
    bool selectTab(std::size_t index);
    // Pops the current tab's navigation stack to its root.
    void popToRoot();
    // Dismisses what the current screen presented, if anything.
    void dismissPresented();
    // The local service forgets the requests it recorded (a long run).
    void forgetRequests();

    ScreenDriver ui;  // first: the fresh home folder the rest lives in
    std::shared_ptr<AppDelegate> app;

private:
    Sandbox sandbox_;
    std::unique_ptr<SandboxPictures> site_;
    std::unique_ptr<TestService> service_;  // after the sandbox: its threads stop first
};

}  // namespace bench
