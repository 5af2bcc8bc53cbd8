// An httplib server on its own thread.
#include "harness/http_server.h"

#include <chrono>
#include <stdexcept>

namespace tavro::test {

// Only the server object differs between plain and TLS. The handlers are registered before the
// port is bound, so a request can never arrive at a server without routes.
HttpServer::HttpServer(const Routes& routes, const std::optional<TlsFiles>& tls)
    : tls_(tls.has_value()) {
    if (tls) {
        server_ = std::make_unique<httplib::SSLServer>(tls->cert_pem.c_str(), tls->key_pem.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid())
        throw std::runtime_error("HttpServer: the certificate cannot be used");
    server_->set_tcp_nodelay(true);
    routes(*server_);
    // Port 0 is asked of the system, which picks a free one; a failed bind gives a value of zero
    // or below.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("HttpServer: cannot bind 127.0.0.1");
    // The lambda captures this, so the object must outlive the thread; the destructor's stop()
    // joins it.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is lost on a server whose accept loop has not started yet.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // If the loop has not started within 5 seconds, the constructor returns anyway.
    while (!server_->is_running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::stop() {
    // After the join the thread is no longer joinable, so a second call (or the destructor after
    // an explicit stop) does nothing.
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

std::string HttpServer::host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string HttpServer::base() const {
    return (tls_ ? "https://" : "http://") + host();
}

}  // namespace tavro::test
