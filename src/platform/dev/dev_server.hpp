// brightfold-dev's HTTP side: the two pages, the command bridge, the event
// stream and the debug surface, on 127.0.0.1 only, behind a per-run token.
#pragma once

#include <memory>
#include <string>

#include "dispatch_loop.hpp"
#include "event_hub.hpp"
#include "host/host.hpp"
#include "recording_platform.hpp"

namespace httplib {
class Server;
}

namespace brightfold::dev {

struct ServerOptions {
    int port = 0;  // 0: any free port
    std::string token;
};

class DevServer {
public:
    DevServer(Host& host, RecordingPlatform& platform, DispatchLoop& loop, EventHub& events,
              ServerOptions options);
    ~DevServer();

    // Binds 127.0.0.1; the bound port, or an error text.
    Result<int> bind();
    // Serves until stop(); blocks.
    void listen();
    void stop();
    int port() const { return port_; }

private:
    void routes();
    bool hostAllowed(const std::string& hostHeader) const;
    bool originAllowed(const std::string& origin) const;

    Host& host_;
    RecordingPlatform& platform_;
    DispatchLoop& loop_;
    EventHub& events_;
    ServerOptions options_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
};

// A hex token of 32 bytes from the operating system's random source.
std::string randomToken();

// Constant-time comparison of two tokens.
bool tokenEquals(const std::string& a, const std::string& b);

}  // namespace brightfold::dev
