#pragma once
// An httplib server on 127.0.0.1 (port chosen by the system), plain or over TLS, serving on
// its own thread from construction to destruction. For tests that need what a scripted
// reply cannot express (a body streamed in pieces, a redirect built from the request);
// everything else uses FakeApi.
#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "harness/tls.h"

namespace tavro::test {

class HttpServer {
  public:
    using Routes = std::function<void(httplib::Server&)>;
    // `routes` registers the handlers before the server starts.
    explicit HttpServer(const Routes& routes, const std::optional<TlsFiles>& tls = std::nullopt);
    ~HttpServer();  // stop()
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string host() const;  // "127.0.0.1:PORT"
    std::string base() const;  // "http://127.0.0.1:PORT", or https://
    std::string url(const std::string& path) const { return base() + path; }
    // Waits for the handlers that run, then closes the port.
    void stop();

  private:
    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace tavro::test
