#pragma once
// An HTTP server for the loopback interface (the test service, the
// sandbox's picture server).
#include <sys/socket.h>

#include <string>

#include <httplib.h>

// httplib listens with a backlog of 5, too few for a screen that sends a
// burst of requests (thirty pictures at start-up): the kernel drops the
// extra connection requests and the client tries again only after a whole
// second. bindToFreePort() listens with the system's maximum instead.
//
// One request per connection: a client that keeps its connection (the web
// engine's network process, which outlives the test's pages) would hold
// stop() until the keep-alive time-out ran out.
class LoopbackServer : public httplib::Server {
public:
    LoopbackServer() { set_keep_alive_max_count(1); }

    // Binds 127.0.0.1 at a free port; the port, or -1.
    int bindToFreePort()
    {
        const int port = bind_to_any_port("127.0.0.1");
        if (port > 0) ::listen(svr_sock_, SOMAXCONN);
        return port;
    }
};
