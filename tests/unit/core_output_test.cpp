#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "core/output.h"
#include "harness/capture.h"

namespace tavro {
namespace {

using test::Captured;

TEST(Output, JsonEnvelopesHaveSortedKeysAndOneLine) {
    Captured c;
    Output o("deploy", true, c.out, c.err);
    o.line("not shown");
    o.event("human", Json{{"phase", "Pending"}});
    o.success(Json{{"z", 1}, {"a", nullptr}});
    o.error(CliError::make(Exit::Budget, "quote \" back\\slash\nnewline"));
    EXPECT_EQ(c.out_text(),
              "{\"data\":{\"phase\":\"Pending\"},\"event\":\"deploy\"}\n"
              "{\"command\":\"deploy\",\"data\":{\"a\":null,\"z\":1},\"ok\":true}\n");
    EXPECT_EQ(c.err_text(),
              "{\"command\":\"deploy\",\"error\":{\"code\":\"budget_exhausted\","
              "\"message\":\"quote \\\" back\\\\slash\\nnewline\"},\"ok\":false}\n");
}

TEST(Output, HumanModeWritesLinesAndErrorPrefix) {
    Captured c;
    Output o("status", false, c.out, c.err);
    o.line("→ step");
    o.event("  Pending", Json{{"x", 1}});
    o.success(Json::object());
    o.error(CliError::not_found("app 'web' not found in project p"));
    EXPECT_EQ(c.out_text(), "→ step\n  Pending\n");
    EXPECT_EQ(c.err_text(), "error: app 'web' not found in project p\n");
}

// The pieces of a line: the program's own text as it is, a text from outside escaped,
// either padded by the code points shown.
TEST(Output, LinePiecesEscapeTextFromOutside) {
    Captured c;
    Output o("runs", false, c.out, c.err);
    o.line_of({"own\t", outside_text("a\x1b[2Jb", 12), "|", padded("é", 3), "|",
               outside_text("\u202eevil")});
    o.line_of({});
    EXPECT_EQ(c.out_text(), "own\ta\\u{1b}[2Jb |é  |\\u{202e}evil\n\n");
    Captured j;
    Output json("runs", true, j.out, j.err);
    json.line_of({"x", outside_text("y")});
    EXPECT_EQ(j.out_text(), "");
}

// The human error line is one line whatever its message holds (a server's detail): its
// controls and direction marks are escaped, and a report laid out by the program keeps
// its line ends. The JSON envelope carries the message unchanged.
TEST(Output, HumanErrorLineEscapesTheMessage) {
    const std::string detail = "quota \"x\" back\\slash\nerror: forged\x1b[0m \u202e\u009b";
    Captured c;
    Output("status", false, c.out, c.err).error(CliError::failure(detail));
    EXPECT_EQ(c.err_text(),
              "error: quota \"x\" back\\slash\\nerror: forged\\u{1b}[0m \\u{202e}\\u{9b}\n");
    CliError report = CliError::usage("invalid app.toml: at line 1\n  |\n1 | \tx = \x1b\n");
    report.multiline = true;
    Captured r;
    Output("validate", false, r.out, r.err).error(report);
    EXPECT_EQ(r.err_text(), "error: invalid app.toml: at line 1\n  |\n1 | \tx = \\u{1b}\n\n");
    Captured j;
    Output("status", true, j.out, j.err).error(CliError::failure(detail));
    EXPECT_EQ(j.err_text(), "{\"command\":\"status\",\"error\":{\"code\":\"failure\",\"message\":" +
                                dump_compact(Json(detail)) + "},\"ok\":false}\n");
}

// A long message leaves in few writes of the unbuffered error stream, whatever it holds,
// and is not copied whole to be written.
TEST(Output, HumanErrorLineIsWrittenInBlocks) {
    std::string detail;
    for (int i = 0; i < 100000; ++i) detail += "\x1b";
    std::string expected = "error: ";
    for (int i = 0; i < 100000; ++i) expected += "\\u{1b}";
    expected += "\n";
    // An unbuffered stream that counts the writes it is handed, as stderr makes a system
    // call of each.
    struct Sink {
        std::string text;
        int writes = 0;
    } sink;
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* data, std::size_t n) -> ssize_t {
        auto* s = static_cast<Sink*>(cookie);
        s->text.append(data, n);
        ++s->writes;
        return static_cast<ssize_t>(n);
    };
    std::FILE* err = fopencookie(&sink, "w", io);
    ASSERT_NE(err, nullptr);
    std::setvbuf(err, nullptr, _IONBF, 0);
    Captured c;
    Output("status", false, c.out, err).error(CliError::failure(detail));
    std::fclose(err);
    EXPECT_EQ(sink.text, expected);
    EXPECT_LE(sink.writes, 100);
    // A short line is one write.
    sink = {};
    err = fopencookie(&sink, "w", io);
    std::setvbuf(err, nullptr, _IONBF, 0);
    Output("status", false, c.out, err).error(CliError::failure("gone\x1b"));
    std::fclose(err);
    EXPECT_EQ(sink.text, "error: gone\\u{1b}\n");
    EXPECT_EQ(sink.writes, 1);
}

TEST(Output, InvalidUtf8IsReplacedNotThrown) {
    Captured c;
    Output o("logs", true, c.out, c.err);
    o.success(Json(std::string("bad \xff byte")));
    EXPECT_EQ(c.out_text(),
              "{\"command\":\"logs\",\"data\":\"bad \xEF\xBF\xBD byte\",\"ok\":true}\n");
}

// Envelopes are written around the value as it is serialized; the bytes must be the
// JSON writer's compact dump exactly, also for values far larger than one write.
TEST(Output, EnvelopesMatchTheCompactDumpAtAnySize) {
    Json big = Json::array();
    for (int i = 0; i < 20000; ++i) {
        big.push_back(Json{{"id", i},
                           {"name", "caf\xc3\xa9 \"q\" back\\slash\n" + std::to_string(i)},
                           {"bad", std::string("x\xff\xc3") + "y"},
                           {"n", i % 3 == 0 ? Json(nullptr) : Json(i * 0.25)}});
    }
    const Json values[] = {Json(nullptr), Json::object(), Json::array(), Json("s"), big};
    for (const Json& v : values) {
        Captured c;
        Output o("releases", true, c.out, c.err);
        o.event("human", v);
        o.json_line(v);
        o.success(v);
        EXPECT_EQ(c.out_text(), "{\"data\":" + dump_compact(v) + ",\"event\":\"releases\"}\n" +
                                    dump_compact(v) + "\n" + "{\"command\":\"releases\",\"data\":" +
                                    dump_compact(v) + ",\"ok\":true}\n");
        EXPECT_EQ(c.err_text(), "");
    }
    ASSERT_GT(dump_compact(big).size(), 1000000u);
}

// An unbuffered stream, as stderr is, that counts the writes that reach it.
class CountedStream {
  public:
    CountedStream() {
        stream = fopencookie(this, "w", {nullptr, &CountedStream::write, nullptr, nullptr});
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    ~CountedStream() { std::fclose(stream); }
    CountedStream(const CountedStream&) = delete;
    CountedStream& operator=(const CountedStream&) = delete;

    std::FILE* stream = nullptr;
    int writes = 0;
    std::string text;

  private:
    static ssize_t write(void* self, const char* data, std::size_t n) {
        auto* s = static_cast<CountedStream*>(self);
        ++s->writes;
        s->text.append(data, n);
        return static_cast<ssize_t>(n);
    }
};

// An error envelope is made whole and leaves in one write, however many escapes its
// message needs; a message too long to copy whole goes out in writes of about a mebibyte.
// The bytes are the JSON writer's, invalid UTF-8 replaced.
TEST(Output, AnErrorEnvelopeLeavesInOneWrite) {
    struct Case {
        std::string message;
        int most_writes;
    };
    const Case cases[] = {
        {"busy", 1},
        {std::string(100000, '"'), 1},
        {"tab\tnew\nline \x01 caf\xc3\xa9 \xff\xc3( \xed\xa0\x80 end\xf0\x9f", 1},
        {std::string(3u << 20, 'a'), 3},
        {std::string(3u << 20, '\\'), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        Captured out;
        CountedStream err;
        Output o("scale", true, out.out, err.stream);
        o.error(CliError::make(Exit::Conflict, c.message));
        EXPECT_GE(err.writes, 1);
        EXPECT_LE(err.writes, c.most_writes);
        EXPECT_TRUE(err.text ==
                    dump_compact(Json{{"command", "scale"},
                                      {"error", {{"code", "conflict"}, {"message", c.message}}},
                                      {"ok", false}}) +
                        "\n");
    }
}

// A stream that refuses writes (a full disk, a closed pipe) is not the command's
// failure and must not bring the process down.
TEST(Output, FailedWritesAreIgnored) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    Output o("releases", true, full, full);
    Json big = Json::array();
    for (int i = 0; i < 50000; ++i) big.push_back("record " + std::to_string(i));
    o.event("human", big);
    o.success(big);
    o.error(CliError::failure("boom"));
    std::fclose(full);
}

// Whatever call met the failure, its reason is kept for the end of the run: a full disk is
// the run's failure, a reader that has gone (a closed pipe) is not.
TEST(Output, CheckWrittenNamesTheFirstFailedWriteToStdout) {
    const std::string long_text(100000, 'x');  // more than the stream's buffer holds
    const Json big = Json::array({long_text});
    struct Call {
        const char* name;
        bool json;
        std::function<void(const Output&)> write;
    };
    const Call calls[] = {
        {"line", false, [&](const Output& o) { o.line(long_text); }},
        {"line_of", false,
         [&](const Output& o) {
             o.line_of({"a ", outside_text(long_text), padded("b", 3)});
         }},
        {"short line, flushed at the end", false, [](const Output& o) { o.line("one"); }},
        {"padding", false, [](const Output& o) { o.line_of({padded("", 100000)}); }},
        {"event", false, [](const Output& o) { o.event("human", Json::object()); }},
        {"event json", true, [&](const Output& o) { o.event("human", big); }},
        {"success", true, [&](const Output& o) { o.success(big); }},
        {"json_line", true, [&](const Output& o) { o.json_line(big); }},
        {"raw_out", false, [&](const Output& o) { o.raw_out(long_text); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        Captured c;
        Output o("releases", call.json, full, c.err);
        EXPECT_TRUE(o.check_written());
        call.write(o);
        o.raw_err("");  // writes to stderr do not clear what stdout met
        EXPECT_FALSE(o.flush());
        auto written = o.check_written();
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), CliError::failure(std::string("could not write output: ") +
                                                     std::strerror(ENOSPC)));
        std::fclose(full);

        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        std::FILE* gone = ::fdopen(ends[1], "w");
        ASSERT_NE(gone, nullptr);
        Output piped("releases", call.json, gone, c.err);
        call.write(piped);
        EXPECT_FALSE(piped.flush());
        EXPECT_TRUE(piped.check_written());
        std::fclose(gone);
        std::signal(SIGPIPE, previous);
        EXPECT_EQ(c.err_text(), "");
    }
}

// A connection whose peer closed it with data left unread is reset: its reader has gone
// too.
TEST(Output, AResetConnectionIsAReaderThatHasGone) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int mine = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(mine, reinterpret_cast<sockaddr*>(&addr), len), 0);
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(mine, "unread", 6), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(peer);  // with data unread: the peer resets the connection
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::FILE* reset = ::fdopen(mine, "w");
    ASSERT_NE(reset, nullptr);
    Captured c;
    Output o("logs", false, reset, c.err);
    o.raw_out(std::string(100000, 'x'));
    EXPECT_FALSE(o.flush());
    EXPECT_TRUE(o.check_written());
    std::fclose(reset);
    ::close(listener);
    std::signal(SIGPIPE, previous);
}

TEST(Exit, SlugsMatchTheEnvelopeNames) {
    const std::pair<Exit, const char*> table[] = {{Exit::Ok, "ok"},
                                                  {Exit::Failure, "failure"},
                                                  {Exit::Usage, "usage"},
                                                  {Exit::Auth, "auth"},
                                                  {Exit::NotFound, "not_found"},
                                                  {Exit::Conflict, "conflict"},
                                                  {Exit::DeployFailed, "deploy_failed"},
                                                  {Exit::Timeout, "timeout"},
                                                  {Exit::Network, "network"},
                                                  {Exit::Budget, "budget_exhausted"}};
    for (auto [code, name] : table) EXPECT_STREQ(slug(code), name);
    EXPECT_EQ(exit_value(Exit::Budget), 9);
}

}  // namespace
}  // namespace tavro
