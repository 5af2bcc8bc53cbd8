#pragma once
// A server on 127.0.0.1 that answers each connection with the raw bytes of the next
// scripted reply (the last one repeats) and then closes it: replies no HTTP library
// would send, such as a body shorter than its Content-Length.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavro::test {

class RawReplyServer {
public:
    explicit RawReplyServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (std::size_t n = 0;; ++n) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                read_head(c);
                const std::string& reply = replies_[n < replies_.size() ? n : replies_.size() - 1];
                ++served_;
                (void)!::write(c, reply.data(), reply.size());
                ::close(c);
            }
        });
    }
    ~RawReplyServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::size_t served() const { return served_; }

    // A reply with `body`, announcing `missing` bytes more than it sends.
    static std::string reply(const std::string& status, const std::string& body, std::size_t missing = 0) {
        return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size() + missing) + "\r\n\r\n" + body;
    }

private:
    // Reads the request head (the requests here have no body), so closing never resets.
    static void read_head(int c) {
        std::string got;
        char buf[4096];
        while (got.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) return;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }

    std::vector<std::string> replies_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<std::size_t> served_{0};
    std::thread thread_;
};

}  // namespace tavro::test
