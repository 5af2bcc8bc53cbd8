#pragma once
// A server on 127.0.0.1 that answers with raw bytes: replies no HTTP library would send,
// such as a body shorter than its Content-Length, replies written slowly, or none at all.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tavro::test {

// One piece of a scripted reply: wait, then write the bytes.
struct RawStep {
    int delay_ms = 0;
    std::string bytes;
};
using RawScript = std::vector<RawStep>;

struct RawServerOptions {
    bool hold = false;        // after its script a connection stays open and silent
    bool repeat_last = true;  // connections past the scripts get the last one
};

// Connection i reads the request (its head and a body of Content-Length bytes) and is
// answered with script i, each on a thread of its own; after its script the connection is
// closed, or held open and silent until the server ends. Connections past the scripts get
// the last one, or (`repeat_last` off) are never accepted.
class RawServer {
  public:
    using Options = RawServerOptions;
    // Each reply written at once.
    explicit RawServer(const std::vector<std::string>& replies, Options options = {});
    RawServer(std::vector<RawScript> scripts, Options options);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string base() const;  // "http://127.0.0.1:PORT"
    // Connections whose request has been read so far.
    std::size_t served() const { return served_; }

    // A reply with `body`, announcing `missing` bytes more than it sends.
    static std::string reply(const std::string& status, const std::string& body,
                             std::size_t missing = 0);

  private:
    void accept_loop();
    void serve(int connection, const RawScript& script);
    bool pause(int ms) const;

    std::vector<RawScript> scripts_;
    Options options_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> served_{0};
    std::thread acceptor_;
    std::vector<std::thread> workers_;  // touched by the acceptor only, until it is joined
};

}  // namespace tavro::test
