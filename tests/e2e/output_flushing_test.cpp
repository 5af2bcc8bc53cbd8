// How the output reaches its reader, in-process: a long listing in few large writes, and
// the lines of a wait before each of its pauses.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/account/account.h"
#include "commands/app/app.h"
#include "deploy/converge.h"
#include "harness/harness.h"
#include "harness/virtual_clock.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::commands::run;

// A stream each of whose write(2) calls reaches the reader as one record (a
// sequenced-packet socket), read on a thread of its own.
class CountedWrites {
  public:
    // In a sequenced-packet socket pair, each write arrives as one record. Counting the reads
    // therefore counts the writes made through the FILE* on fds[0]. fds[1] is read by a thread.
    CountedWrites() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error("socketpair failed");
        read_fd_ = fds[1];
        stream = ::fdopen(fds[0], "w");
        // The thread appends each record and counts it. It stops when recv returns 0 after the
        // writer closes, or returns an error.
        reader_ = std::thread([this] {
            std::vector<char> buf(1 << 20);
            for (;;) {
                const ssize_t n = ::recv(read_fd_, buf.data(), buf.size(), 0);
                // writes and text are changed on the reader thread. They are to be read only after
                // close() has joined that thread.
                if (n <= 0) break;
                ++writes;
                text.append(buf.data(), static_cast<std::size_t>(n));
            }
        });
    }
    ~CountedWrites() { close(); }
    CountedWrites(const CountedWrites&) = delete;
    CountedWrites& operator=(const CountedWrites&) = delete;

    // Closes the stream (as the end of the process would) and waits for the reader.
    void close() {
        // close() is guarded by the null stream, so the destructor can call it again after an
        // explicit close. fclose flushes buffered output and closes the writing end, which ends
        // the reader's loop before the join.
        if (!stream) return;
        std::fclose(stream);
        stream = nullptr;
        reader_.join();
        ::close(read_fd_);
    }

    std::FILE* stream = nullptr;
    std::size_t writes = 0;
    std::string text;

  private:
    int read_fd_ = -1;
    std::thread reader_;
};

// A virtual clock that, at each pause, takes what has reached the reader of a pipe by then.
class ReaderAtPauses : public VirtualClock {
  public:
    explicit ReaderAtPauses(int fd) : fd_(fd) {}
    // Virtual time is advanced first. Then everything already in the pipe is read. The test opens
    // the pipe non-blocking, so read stops once the pipe is empty instead of waiting. Each entry
    // holds only what arrived since the previous pause.
    void sleep(std::chrono::milliseconds d) override {
        VirtualClock::sleep(d);
        std::string got;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
        at_pauses.push_back(got);
    }
    std::vector<std::string> at_pauses;

  private:
    int fd_;
};

class OutputFlushing : public InProcessTest {
  protected:
    void SetUp() override {
        // A service token and the fake API come from the environment. The app list maps "web" to
        // a1 for both commands.
        env.set("TAVRO_API_TOKEN", "svc-key").set("TAVRO_API", api.base());
        api.on("GET", "/v1/projects/proj/apps",
               Reply::json(200, R"([{"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
    }
    // The options name project "proj" and app "web", with JSON mode as given.
    static tavro::cli::Cli cli(bool json) {
        tavro::cli::Cli c;
        c.json = json;
        c.project = "proj";
        c.app = "web";
        return c;
    }
    Captured err;
};

TEST_F(OutputFlushing, ListingsLeaveInFewLargeWrites) {
    std::string releases = "[", events = "[";
    constexpr int kRecords = 5000;
    for (int i = 0; i < kRecords; ++i) {
        // A comma goes before every record but the first, which keeps the arrays valid.
        releases += fmt::format(
            R"({}{{"version":{},"outcome":"Succeeded","image":"reg/web:{}","createdBy":"ci"}})",
            i ? "," : "", i, i);
        events +=
            fmt::format(R"({}{{"at":{},"kind":"Scaled","message":"to {}"}})", i ? "," : "", i, i);
    }
    api.on("GET", "/v1/projects/proj/apps/a1/deployments", Reply::json(200, releases + "]"));
    api.on("GET", "/v1/projects/proj/apps/a1/events", Reply::json(200, events + "]"));

    struct Case {
        const char* name;
        bool json;
        std::function<tavro::Result<void>(const tavro::cli::Cli&, tavro::Output&)> run;
    } cases[] = {
        {"releases", false,
         [](const tavro::cli::Cli& c, tavro::Output& o) {
             return run(c, tavro::cli::cmd::Releases{}, o);
         }},
        {"events", true,
         [](const tavro::cli::Cli& c, tavro::Output& o) {
             return run(c, tavro::cli::cmd::Events{}, o);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedWrites out;
        tavro::Output o(c.name, c.json, out.stream, err.out);
        ASSERT_TRUE(c.run(cli(c.json), o).ok());
        // The stream is closed before counting, so all buffered output has reached the reader and
        // its thread has finished.
        out.close();
        // One line per record (and the envelope in JSON mode)...
        EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), kRecords + (c.json ? 1 : 0));
        // ...in writes of a kibibyte and more on average, not one per line.
        EXPECT_GE(out.text.size(), out.writes * 1024) << out.writes << " writes";
    }
}

// The lines of a follow mode or a wait reach the reader before each pause, not at the end.
TEST_F(OutputFlushing, WaitsShowTheirLinesBeforeEachPause) {
    const std::string rows = "/v1/logs";
    // Each poll gets a row, and the third reply, a 500, ends the follow. The two successful polls
    // each pause once after their row.
    api.on("GET", rows,
           {Reply::json(200, R"([{"id":"a","createdAt":1,"message":"first row"}])"),
            Reply::json(200, R"([{"id":"b","createdAt":2,"message":"second row"}])"),
            Reply::json(500, R"({"detail":"gone"})")});
    api.on("GET", "/v1/projects/proj/apps/a1/events",
           {Reply::json(200, R"([{"at":1,"kind":"A","message":"first event"}])"),
            Reply::json(200, R"([{"at":2,"kind":"B","message":"second event"}])"),
            Reply::json(500, R"({"detail":"gone"})")});
    // The claim stays pending once and then fails with 410, so pairing pauses twice.
    api.on("POST", "/v1/auth/cli/pair",
           Reply::json(200, R"({"pairingId":"p","secret":"s","verificationUrl":"https://v/x",)"
                            R"("interval":2,"expiresIn":600})"));
    api.on("POST", "/v1/auth/cli/claim",
           {Reply::json(200, R"({"status":"pending"})"), Reply::json(410, "{}")});
    std::vector<tavro::Json> converge = {
        tavro::Json{{"status", {{"phase", "Pending"}, {"replicasReady", 0}}}},
        tavro::Json{{"status", {{"phase", "Starting"}, {"replicasReady", 0}}}},
        tavro::Json{{"status", {{"phase", "Running"}, {"replicasReady", 1}}}},
    };

    // There must be exactly one entry per pause. An empty entry is found in any text, so it only
    // demands that the pause happen.
    struct Case {
        const char* name;
        std::function<void(tavro::Output&)> run;
        std::vector<std::string> before_pauses;  // a text each pause must find
    } cases[] = {
        {"logs --follow",
         [](tavro::Output& o) {
             tavro::cli::cmd::Logs l;
             l.follow = true;
             l.limit = 200;
             l.utc = true;
             (void)run(cli(false), l, o);
         },
         {"first row", "second row"}},
        {"events --follow",
         [](tavro::Output& o) { (void)run(cli(false), tavro::cli::cmd::Events{true}, o); },
         {"first event", "second event"}},
        {"device pairing",
         [this](tavro::Output& o) {
             (void)tavro::commands::login_pairing(o, api.base(), std::nullopt);
         },
         {"Waiting for you to finish signing in", ""}},
        {"deploy's wait",
         [&converge](tavro::Output& o) {
             // Each fetch returns the next state. Running with one ready replica is the third and
             // last, and the deadline is the latest time point, so only the phase ends the wait.
             std::size_t poll = 0;
             (void)tavro::deploy::converge_loop(
                 [&]() -> tavro::Result<tavro::JsonDocument> {
                     return tavro::JsonDocument(tavro::Json(converge.at(poll++)));
                 },
                 tavro::deploy::MonoClock::time_point::max(), o);
         },
         {"Pending (0 ready)", "Starting (0 ready)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        // The pipe is non-blocking, so ReaderAtPauses can drain it without waiting.
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        std::FILE* out = ::fdopen(fds[1], "w");
        ReaderAtPauses clock(fds[0]);
        tavro::Output o("x", false, out, err.out);
        c.run(o);
        // fclose flushes any text still buffered after the last pause, and then the reading end is
        // closed.
        std::fclose(out);
        ::close(fds[0]);
        // The test expects this clock's sleep to see every pause of the run. Each snapshot must
        // hold its text, which proves the lines were flushed before that pause.
        ASSERT_EQ(clock.at_pauses.size(), c.before_pauses.size());
        for (std::size_t i = 0; i < c.before_pauses.size(); ++i) {
            EXPECT_NE(clock.at_pauses[i].find(c.before_pauses[i]), std::string::npos)
                << "pause " << i << ": " << clock.at_pauses[i];
        }
    }
}

}  // namespace
