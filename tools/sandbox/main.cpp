// vexo-sandbox: a local stand-in for the platform service, for running the
// app without the real one.
//
//   vexo-sandbox [--port N] [--data FILE] [--verbose]
//
// Listens on 127.0.0.1 and prints, first line on stdout,
//   SERVICE http://127.0.0.1:PORT/index.php/Vexo
// then the addresses of its pictures and of its mobile web site (PICTURES,
// MOBILE_SITE), then the SMS codes it "sends" and the orders it takes. Runs until SIGINT
// or SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

#include "Sandbox.h"
#include "SandboxPictures.h"
#include "kit/render/Renderer.h"
#include "support/TestService.h"
#include "SourceTree.h"  // VEXO_ASSETS_DIR

#ifndef VEXO_SANDBOX_DATA
#define VEXO_SANDBOX_DATA VEXO_ASSETS_DIR "/../tools/sandbox/sandbox-data.json"
#endif

namespace {

std::mutex outputMutex;

void say(const std::string& line) {
    std::lock_guard<std::mutex> lock(outputMutex);
    std::cout << line << std::endl;  // flushed: a script reads it as it comes
}

int usage(const char* problem) {
    if (problem) std::cerr << "vexo-sandbox: " << problem << "\n";
    std::cerr << "usage: vexo-sandbox [--port 0] [--data FILE] [--outside-file FILE] [--verbose]\n"
                 "  --port 0     listen on a free loopback port (the default; the only choice for now)\n"
                 "  --data FILE  sample data (default: tools/sandbox/sandbox-data.json)\n"
                 "  --outside-file FILE  writes what the app's outside stand-ins deliver (the data's\n"
                 "               \"outside\", with the files it includes) to FILE, for `vexo --outside FILE`\n"
                 "  --verbose    print every request (secrets masked)\n";
    return 2;
}

// A request as one line, without its secrets.
std::string describe(const RecordedRequest& r) {
    std::string line = "-> " + (r.api.empty() ? std::string("?") : r.api);
    for (const std::string& key : r.keys) {
        if (key == "api" || key == "tgid") continue;
        const bool secret = key == "token" || key == "auth" || key == "code" || key.find("pwd") != std::string::npos ||
                            key.find("password") != std::string::npos;
        line += " " + key + "=" + (secret ? std::string("***") : r.param(key));
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataPath = VEXO_SANDBOX_DATA;
    std::string outsidePath;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return usage(nullptr), 0;
        if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else if (arg == "--data" && i + 1 < argc) {
            dataPath = argv[++i];
        } else if (arg == "--outside-file" && i + 1 < argc) {
            outsidePath = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string port = argv[++i];
            if (port != "0") return usage("only --port 0 (a free port) is supported");
        } else {
            return usage(("unknown argument: " + arg).c_str());
        }
    }

    Sandbox sandbox;
    std::string error;
    if (!sandbox.loadFile(dataPath, error)) {
        std::cerr << "vexo-sandbox: " << error << "\n";
        return 1;
    }
    if (!outsidePath.empty()) {
        std::ofstream out(outsidePath, std::ios::trunc);
        out << sandbox.outside().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        if (!out.flush()) {
            std::cerr << "vexo-sandbox: cannot write " << outsidePath << "\n";
            return 1;
        }
    }

    // SIGINT and SIGTERM are taken by sigwait below; blocked before any
    // thread starts, so that the servers' threads never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kit::Renderer::install();  // fonts for the pictures
    SandboxPictures pictures(sandbox.pictures());
    if (!pictures.start()) {
        std::cerr << "vexo-sandbox: cannot listen on 127.0.0.1\n";
        return 1;
    }
    sandbox.setImageBase(pictures.base());
    sandbox.setPrinter(say);

    TestService service;
    for (const std::string& api : Sandbox::apis()) {
        service.on(api, [&sandbox, verbose](const RecordedRequest& r) {
            if (verbose) say(describe(r));
            return Reply::json(sandbox.answer(r.api, r.params));
        });
    }

    say("SERVICE " + service.url());
    say("PICTURES " + pictures.base());
    // The mobile web site's pages (terms, help) are served beside the pictures.
    say("MOBILE_SITE " + pictures.base());
    say("Sample user 13800138000; any phone number can sign in with the SMS code printed here. Ctrl-C stops.");

    // Serve until told to stop; now and then report what the app sent that
    // the service would not take, and forget the records.
    for (;;) {
        timespec wait{2, 0};
        const int sig = sigtimedwait(&stopSignals, nullptr, &wait);
        for (const std::string& fault : service.protocolErrors()) say("protocol fault: " + fault);
        for (const RecordedRequest& r : service.requests())
            if (!r.api.empty() && !Sandbox::knows(r.api)) say("unknown api: " + r.api);
        service.clear();
        if (sig == SIGINT || sig == SIGTERM) break;
    }
    say("stopped");
    return 0;
}
