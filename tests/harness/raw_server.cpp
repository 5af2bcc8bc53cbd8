// The raw-bytes server: one thread accepts, one thread per connection plays its script.
#include "harness/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tavro::test {

namespace {

// Reads the request head and a body of Content-Length bytes, so that closing the
// connection afterwards never resets it.
void read_request(int c) {
    // The request is read until the blank line ending the head and the body after it are both in.
    // `need` is computed once, on the first read that contains the head's end.
    std::string got;
    char buf[4096];
    std::size_t need = std::string::npos;
    while (need == std::string::npos || got.size() < need) {
        const ssize_t n = ::read(c, buf, sizeof buf);
        // End of file or an error stops reading with the request incomplete; serve still goes on
        // to its script.
        if (n <= 0) return;
        got.append(buf, static_cast<std::size_t>(n));
        const auto end = got.find("\r\n\r\n");
        if (end == std::string::npos || need != std::string::npos) continue;
        std::size_t length = 0;
        const auto at = got.find("Content-Length: ");
        // Only the exact spelling "Content-Length: " before the head's end is found, and stoul
        // reads the leading digits. Example: a head ending at offset 100 with Content-Length: 5
        // gives need = 100 + 4 + 5 = 109.
        if (at != std::string::npos && at < end) length = std::stoul(got.substr(at + 16));
        need = end + 4 + length;
    }
}

std::vector<RawScript> one_step_each(const std::vector<std::string>& replies) {
    std::vector<RawScript> scripts;
    for (const auto& r : replies) scripts.push_back({{0, r}});
    return scripts;
}

}  // namespace

RawServer::RawServer(const std::vector<std::string>& replies, Options options)
    : RawServer(one_step_each(replies), options) {}

RawServer::RawServer(std::vector<RawScript> scripts, Options options)
    : scripts_(std::move(scripts)), options_(options) {
    // accept_loop indexes scripts_.size() - 1, which has no meaning for an empty list.
    if (scripts_.empty()) throw std::invalid_argument("RawServer needs a script");
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 on the loopback address lets the system choose; getsockname then reads the chosen
    // port back into `addr`.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("RawServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
    // stop_ is set before the shutdown, so workers sleeping in pause() return false. The shutdown
    // makes the blocked accept4 fail, which ends accept_loop.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
    acceptor_.join();
    // Workers are joined only after the acceptor, because the acceptor is the only one adding to
    // workers_.
    for (auto& t : workers_) t.join();
    ::close(fd_);
}

std::string RawServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string RawServer::reply(const std::string& status, const std::string& body,
                             std::size_t missing) {
    // The Content-Length counts the missing bytes. Example: body "{}" with missing 3 announces 5
    // but sends 2.
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size() + missing) + "\r\n\r\n" + body;
}

void RawServer::accept_loop() {
    // With repeat_last on, the loop ends only when accept4 fails, that is, when the destructor
    // shuts the socket down.
    for (std::size_t i = 0; options_.repeat_last || i < scripts_.size(); ++i) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        // The index is clamped to the last script: with 2 scripts, connection 5 gets scripts_[1].
        // The reference stays valid because scripts_ is not changed after construction.
        const RawScript& script = scripts_[std::min(i, scripts_.size() - 1)];
        workers_.emplace_back([this, c, &script] { serve(c, script); });
    }
}

bool RawServer::pause(int ms) const {
    // In small steps, so that the destructor need not wait for a long delay.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stop_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stop_;
}

void RawServer::serve(int c, const RawScript& script) {
    read_request(c);
    // The connection counts as served even when read_request stopped early at end of file.
    ++served_;
    for (const RawStep& s : script) {
        // A stop ends the script early. Send errors are ignored, and MSG_NOSIGNAL keeps a peer
        // that has gone from raising SIGPIPE.
        if (!pause(s.delay_ms)) break;
        (void)!::send(c, s.bytes.data(), s.bytes.size(), MSG_NOSIGNAL);
    }
    // A held connection stays open in 50 ms steps until the server stops.
    while (options_.hold && pause(50)) {
    }
    ::close(c);
}

}  // namespace tavro::test
