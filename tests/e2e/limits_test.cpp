// Bounded reads of outside input, and running out of memory: every such run ends with
// one error line (or envelope) and its exit code, never a crash.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs tavro through the shell: `feed` (a shell pipeline, or empty) is piped into its
// stdin, and outside the sanitizer build its address space is capped (at 2 GB unless
// `kib` says otherwise), so that a reader that ignores its bound fails the test instead of
// filling the machine.
RunResult bounded_run(const std::vector<std::string>& args, RunOptions options,
                      const std::string& feed = "", long kib = 2000000) {
    std::string script = kSanitized ? "" : "ulimit -v " + std::to_string(kib) + "; ";
    script += feed.empty() ? "exec \"$0\" \"$@\"" : feed + " | \"$0\" \"$@\"";
    std::vector<std::string> sh_args{"-c", script, TAVRO_BIN};
    sh_args.insert(sh_args.end(), args.begin(), args.end());
    options.program = "/bin/sh";
    options.argv0 = "sh";
    return run_tavro(sh_args, options);
}

class Limits : public TavroTest {};

TEST_F(Limits, AnAppTomlBeyondOneMebibyteIsRefusedUnread) {
    write_file(cwd / "app.toml", "app = \"web\"\n");
    ASSERT_EQ(::truncate((cwd / "app.toml").c_str(), 4LL << 30), 0);  // sparse: 4 GiB of NULs
    const auto start = Clock::now();
    RunResult r = bounded_run({"validate"}, options());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: invalid app.toml: file too large (more than 1048576 bytes)\n");

    RunResult j = bounded_run({"validate", "--json"}, options());
    EXPECT_EQ(j.code, 2);
    EXPECT_EQ(j.err,
              R"x({"command":"validate","error":{"code":"usage","message":"invalid app.toml: )x"
              R"x(file too large (more than 1048576 bytes)"},"ok":false})x"
              "\n");

    // Exactly at the bound is still read.
    std::string text =
        "app = \"web\"\nproject = \"p\"\nkind = \"worker\"\n[deploy]\nimage = \"x/y:1\"\n#";
    text += std::string((1u << 20) - text.size() - 1, 'x') + "\n";
    write_file(cwd / "app.toml", text);
    RunResult at = tavro({"validate", "--json"});
    EXPECT_EQ(at.code, 0) << at.err;
}

// Oversized but otherwise valid files count as unreadable: no login, no saved project.
TEST_F(Limits, OversizedCredentialsAndContextFilesAreNotRead) {
    login();
    std::string creds = *read_file(credentials_path(home.path));
    write_file(credentials_path(home.path), creds + std::string(1u << 20, ' '));
    RunResult r = tavro({"whoami"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "error: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n");

    write_file(context_path(home.path), R"({"project":"proj"})" + std::string(1u << 20, '\n'));
    RunResult s = tavro({"status", "-a", "web"},
                        options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}}));
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(
        s.err,
        "error: no project — pass --project, set it in app.toml, or `tavro projects use <p>`\n");
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(Limits, AnOversizedDockerConfigIsLeftAlone) {
    const std::string path = home / ".docker/config.json";
    const std::string before = R"({"auths":{}})" + std::string(16u << 20, ' ');
    write_file(path, before);
    RunResult r = tavro({"configure-docker"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "error: cannot read " + path +
                  ": file too large (more than 16777216 bytes) (the file was left unchanged)\n");
    EXPECT_TRUE(read_file(path) == before);
}

// An endless stdin (a gigabyte of NULs, far beyond the bound) is cut off at the bound
// before any request.
TEST_F(Limits, SecretsImportReadsABoundedStdin) {
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}});
    const auto start = Clock::now();
    RunResult r = bounded_run({"secrets", "import", "--project", "proj", "-a", "web"}, o,
                              "head -c 1073741824 /dev/zero");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: standard input too large (more than 16777216 bytes)\n");
    EXPECT_TRUE(api.requests().empty());
}

// A reply header line beyond what the HTTP library keeps is a network failure that says
// so, not an "out of memory" of the program's own.
TEST_F(Limits, AnOverlongResponseHeaderIsNamed) {
    RawServer server({"HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'a') +
                      "\r\nContent-Length: 2\r\n\r\n[]"});
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", server.base()}});
    RunResult r = tavro({"status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: request failed: response header too large\n");
}

// A chunked reply followed by trailer lines without end (far more than any bound, and
// more than the 2 GB the run may take at all without one).
std::string endless_trailers() {
    std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: "
        "chunked\r\n\r\n2\r\n[]\r\n0\r\n";
    const std::string line = "X-Trailer: " + std::string(1000, 't') + "\r\n";
    while (reply.size() < (64u << 20)) reply += line;
    return reply;
}

// The trailers after a chunked body count with the header lines: they end the run at
// their bound, as an overlong header line does.
TEST_F(Limits, TrailerLinesWithoutEndAreBounded) {
    RawServer server({endless_trailers()});
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", server.base()}});
    RunResult r = bounded_run({"--json", "status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(r.code, 8) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, R"({"command":"status","error":{"code":"network","message":"request failed: )"
                     R"(response header too large"},"ok":false})"
                     "\n");
}

// The program with an allocator that refuses every single allocation from a given size
// on: a failed allocation inside the HTTP client's body callback, and one anywhere else.
TEST_F(Limits, OutOfMemoryEndsWithOneErrorLine) {
    api.on("GET", "/v1/projects/proj/apps",
           Reply::json(200, "[" + std::string(64u << 20, ' ') + "]"));
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"},
                            {"TAVRO_API", api.base()},
                            {"TAVRO_PROBE_FAIL_ALLOC_AT", std::to_string(8u << 20)}});
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";

    RunResult body = run_tavro({"status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(body.code, 8);
    EXPECT_EQ(body.out, "");
    EXPECT_EQ(body.err, "error: request failed: out of memory\n");
    RunResult body_json = run_tavro({"status", "--project", "proj", "-a", "web", "--json"}, o);
    EXPECT_EQ(body_json.code, 8);
    EXPECT_EQ(
        body_json.err,
        R"({"command":"status","error":{"code":"network","message":"request failed: out of memory"},"ok":false})"
        "\n");

    // A .env text within the bound, read into a buffer that cannot grow past 8 MiB.
    std::string env;
    while (env.size() < (12u << 20)) env += "KEY_" + std::to_string(env.size()) + "=value\n";
    o.stdin_text = env;
    RunResult top = run_tavro({"secrets", "import", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(top.code, 1);
    EXPECT_EQ(top.out, "");
    EXPECT_EQ(top.err, "error: out of memory\n");
    RunResult top_json =
        run_tavro({"secrets", "import", "--project", "proj", "-a", "web", "--json"}, o);
    EXPECT_EQ(top_json.code, 1);
    EXPECT_EQ(top_json.out, "");
    EXPECT_EQ(
        top_json.err,
        R"({"command":"secrets","error":{"code":"failure","message":"out of memory"},"ok":false})"
        "\n");
}

// A reply within the size bound whose document would take more memory than any real one
// ([{},{},...]: about 27 times its size) is read no further than the document budget; one
// just within the budget is read.
TEST_F(Limits, AReplyTooLargeToHoldIsABadResponse) {
    auto empty_objects = [](std::size_t count) {
        std::string list = "[";
        for (std::size_t i = 0; i < count; ++i) list += "{},";
        return list;
    };
    api.on("GET", "/v1/projects/proj/apps", Reply::json(200, empty_objects(3500000) + "{}]"));
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}});
    o.limit = std::chrono::seconds(120);
    RunResult r = bounded_run({"status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "error: bad response: document too large to hold in memory (more than 268435456 "
              "bytes)\n");
    RunResult j = bounded_run({"status", "--project", "proj", "-a", "web", "--json"}, o);
    EXPECT_EQ(j.code, 1);
    EXPECT_EQ(j.out, "");
    EXPECT_EQ(j.err,
              R"x({"command":"status","error":{"code":"failure","message":"bad response: )x"
              R"x(document too large to hold in memory (more than 268435456 bytes)"},"ok":false})x"
              "\n");

    api.on("GET", "/v1/projects/proj/apps",
           Reply::json(
               200, empty_objects(2000000) + R"({"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
    api.on("GET", "/v1/projects/proj/apps/a1",
           Reply::json(200, R"({"spec":{"replicas":1},"status":{"phase":"Running"}})"));
    RunResult read = bounded_run({"status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "app:      web\nphase:    Running\nversion:  v0\nreplicas: 0/1\n");
}

// A long string in a reply is held once, in the body: it is measured before it is made,
// invalid UTF-8 is replaced as it is read (a string of 100 MiB of bad bytes would take 300
// MiB, beyond the document budget, and is refused before any of it is made), and of an
// error status only the "detail" is read. Each run fits in 400 MB of address space, which
// holding the body twice more does not. The sanitizer build runs without that cap, so
// there the strings are of 1 MiB: the same paths and messages, in a fraction of the time
// (and 3 MiB of replaced bad bytes are within the budget).
TEST_F(Limits, ALongStringInAReplyIsHeldOnce) {
    const std::size_t size = (kSanitized ? 1u : 100u) << 20;
    const std::string open = R"([{"metadata":{"id":")";
    const std::string valid = open + std::string(size, 'a') + "\"}}]";
    const std::string bad = open + std::string(size, '\xff') + "\"}}]";
    const std::string unclosed = open + std::string(size, 'a');
    const std::string not_found = "error: app 'web' not found in project proj\n";
    const std::string too_large =
        "error: bad response: document too large to hold in memory (more than 268435456 "
        "bytes)\n";
    struct Case {
        int status;
        std::string body;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {200, valid, 4, not_found},
        {200, bad, kSanitized ? 4 : 1, kSanitized ? not_found : too_large},
        {200, unclosed, 1,
         "error: bad response: parse error at line 1, column " +
             std::to_string(open.size() + size + 1) +
             ": syntax error while parsing value - invalid string: missing closing quote\n"},
        {500, valid, 1, "error: HTTP 500 Internal Server Error\n"},
        {500, unclosed, 1, "error: HTTP 500 Internal Server Error\n"},
        {500, R"({"detail":"gone","junk":")" + std::string(size, '\xff') + "\"}", 1,
         "error: gone\n"},
    };
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}});
    o.limit = std::chrono::seconds(120);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.err);
        api.on("GET", "/v1/projects/proj/apps", Reply::json(c.status, c.body));
        RunResult r = bounded_run({"status", "--project", "proj", "-a", "web"}, o, "", 400000);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// Memory that runs out while a reply's document is being built: the part already built is
// freed without a second failure, and the run ends with its one error line. (The reply is
// shaped so that freeing it the library's way would need a block of the refused size.)
TEST_F(Limits, OutOfMemoryWhileAReplyIsParsedEndsWithOneErrorLine) {
    std::string list = "[0,[0";
    for (int i = 0; i < 65536; ++i) list += ",0";
    api.on("GET", "/v1/projects/proj/apps", Reply::json(200, list + "]]"));
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"},
                            {"TAVRO_API", api.base()},
                            {"TAVRO_PROBE_FAIL_ALLOC_AT", std::to_string(2u << 20)}});
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";
    RunResult r = run_tavro({"status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: out of memory\n");
    RunResult j = run_tavro({"status", "--project", "proj", "-a", "web", "--json"}, o);
    EXPECT_EQ(j.signal, 0);
    EXPECT_EQ(j.code, 1);
    EXPECT_EQ(
        j.err,
        R"({"command":"status","error":{"code":"failure","message":"out of memory"},"ok":false})"
        "\n");
}

// Whatever the memory a run may take, it ends with its outcome: one error line (or
// envelope) and its exit code, or its output, never a signal. The replies are documents of
// a million numbers (16 MiB once parsed) whose freeing the JSON library's way would need
// a block as large as their widest array: the limits are swept from reading the body,
// through building the document, to freeing it after its command is done with it.
// (bench/oom_sweep.sh sweeps the real program's address space on replies eight times as
// large.) Under the sanitizers, where a run costs many times as much, every third limit
// is taken, in the two modes by turns: still each stage, and still limits where freeing a
// document the library's way would abort, for every command.
TEST_F(Limits, RunningOutOfMemoryAnywhereEndsWithItsOutcome) {
    std::string zeros = "[0";
    zeros.reserve(2u << 20);
    while (zeros.size() < (2u << 20) - 1) zeros += ",0";
    zeros += "]";
    api.on("GET", "/v1/projects/proj/apps", Reply::json(200, zeros));
    api.on("GET", "/v1/orgs", Reply::json(200, zeros));
    // One record holding the numbers: one line of `pg list`, the same document to free.
    api.on("GET", "/v1/projects/proj/service-instances", Reply::json(200, "[" + zeros + "]"));
    api.on("GET", "/v1/projects/proj/service-endpoints", Reply::json(200, "[" + zeros + "]"));
    struct Case {
        std::vector<std::string> args;
        std::size_t step_mib;
    };
    const Case cases[] = {
        {{"status", "--project", "proj", "-a", "web"}, 2},
        {{"pg", "list", "--project", "proj"}, 4},
        {{"projects", "list"}, 4},
    };
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}});
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";
    o.limit = std::chrono::seconds(120);  // a sanitized run on a busy machine is slow
    for (const Case& c : cases) {
        std::size_t step = 0;
        for (std::size_t mib = c.step_mib; mib <= 48; mib += c.step_mib, ++step) {
            for (bool json : {false, true}) {
                if (kSanitized && (step % 3 != 0 || json != (step % 6 == 3))) continue;
                std::vector<std::string> args = c.args;
                if (json) args.insert(args.begin(), "--json");
                o.env["TAVRO_PROBE_HEAP_LIMIT"] = std::to_string(mib << 20);
                RunResult r = run_tavro(args, o);
                const std::string what = args[0] + " " + args[1] + " within " +
                                         std::to_string(mib) + " MiB: " + r.err.substr(0, 200);
                EXPECT_EQ(r.signal, 0) << what;
                if (r.code == 0) {
                    EXPECT_EQ(r.err, "") << what;
                    continue;
                }
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what;
                EXPECT_TRUE(r.err.ends_with("\n")) << what;
                EXPECT_TRUE(json ? r.err.starts_with("{\"command\":") &&
                                       r.err.ends_with(",\"ok\":false}\n")
                                 : r.err.starts_with("error: "))
                    << what;
            }
        }
    }
}

// The same for a log page's scan meta, read from one header line: a document too, whose
// freeing the library's way would need a block as large as its array (every third limit
// under the sanitizers, as above).
TEST_F(Limits, RunningOutOfMemoryWithALogPageMetaEndsWithItsOutcome) {
    std::string zeros = "[0";
    while (zeros.size() < (90u << 10) - 1) zeros += ",0";
    zeros += "]";
    api.on("GET", "/v1/logs",
           Reply::json(200, R"([{"id":"a","createdAt":0,"message":"m"}])")
               .with_header("x-tavro-log-meta", zeros));
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}});
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";
    o.limit = std::chrono::seconds(120);
    const std::size_t stride = kSanitized ? 3 : 1;
    for (bool json : {false, true}) {
        for (std::size_t kib = 256; kib <= 6144; kib += stride * 64) {
            std::vector<std::string> args = {"logs", "--project", "proj",
                                             "-a",   "web",       "--no-follow"};
            if (json) args.insert(args.begin(), "--json");
            o.env["TAVRO_PROBE_HEAP_LIMIT"] = std::to_string(kib << 10);
            RunResult r = run_tavro(args, o);
            const std::string what = std::string(json ? "--json " : "") + "logs within " +
                                     std::to_string(kib) + " KiB: " + r.err.substr(0, 200);
            EXPECT_EQ(r.signal, 0) << what;
            if (r.code != 0) {
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what;
            }
        }
    }
}

// A failed allocation while the HTTP client makes the request's header lines, after it
// has its transfer handle: the run ends with its error line, and the handle and the
// header list are freed on the way out (the sanitizer build checks for leaks at exit).
TEST_F(Limits, OutOfMemoryWhileARequestIsMadeFreesTheClient) {
    // The key travels as "Bearer {key}", 7 bytes more; only the header line
    // "Authorization: Bearer {key}" needs more than the refused size.
    const std::string key(100000, 'k');
    RunOptions o = options({{"TAVRO_API_TOKEN", key},
                            {"TAVRO_API", api.base()},
                            {"TAVRO_PROBE_FAIL_ALLOC_AT", std::to_string(key.size() + 16)}});
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";
    RunResult r = run_tavro({"status", "--project", "proj", "-a", "web"}, o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: out of memory\n");
    EXPECT_TRUE(api.requests().empty());
}

// The two readers of an error status: the API client (`status`) and `logs`, with the exit
// code and slug that a quota code gives each.
struct ErrorStatusCase {
    std::vector<std::string> args;
    int code;
    std::string slug;
};
const ErrorStatusCase kErrorStatusCases[] = {
    {{"status", "--project", "proj", "-a", "web"}, 1, "failure"},
    {{"logs", "--project", "proj", "-a", "web", "--no-follow"}, 9, "budget_exhausted"},
};

// The body of an error status is read for its "detail" and "code" alone, by `status` (the
// API client) and `logs` alike: its other members are skimmed, never built, whatever
// memory they would take, and the detail is made once. The code counts only for `logs`,
// where one that names a quota or budget exits 9.
TEST_F(Limits, AnErrorStatusIsReadForItsDetailAndCodeAlone) {
    std::string pad = "[";
    pad.reserve(18u << 20);
    for (int i = 0; i < 6000000; ++i) pad += "{},";
    pad += "{}]";
    // Built whole, the pad alone would take more than the document budget.
    const std::string body = R"({"code":"quota_exceeded","detail":"over quota","pad":)" + pad + "}";
    api.on("GET", "/v1/projects/proj/apps", Reply::json(500, body));
    api.on("GET", "/v1/logs", Reply::json(500, body));
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"}, {"TAVRO_API", api.base()}});
    o.limit = std::chrono::seconds(60);
    for (const ErrorStatusCase& c : kErrorStatusCases) {
        RunResult r = tavro(c.args, o);
        EXPECT_EQ(r.code, c.code) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, "error: over quota\n") << c.args[0];
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--json");
        RunResult j = tavro(args, o);
        EXPECT_EQ(j.code, c.code) << c.args[0];
        EXPECT_EQ(j.out, "") << c.args[0];
        EXPECT_EQ(j.err, R"({"command":")" + c.args[0] + R"(","error":{"code":")" + c.slug +
                             R"(","message":"over quota"},"ok":false})"
                             "\n");
    }
}

// A long detail of an error status is held twice at most, in the body and in the message,
// and written where it stands: the heap a run may hold (the probe's bound, the same in every
// build) is two details and a few MiB, where a copy more does not fit.
TEST_F(Limits, ALongDetailOfAnErrorStatusIsHeldOnce) {
    const std::size_t size = 16u << 20;
    const std::string detail(size, 'd');
    const std::string body = R"({"code":"quota_exceeded","detail":")" + detail + "\"}";
    api.on("GET", "/v1/projects/proj/apps", Reply::json(500, body));
    api.on("GET", "/v1/logs", Reply::json(500, body));
    RunOptions o = options({{"TAVRO_API_TOKEN", "sa-key"},
                            {"TAVRO_API", api.base()},
                            {"TAVRO_PROBE_HEAP_LIMIT", std::to_string(2 * size + (6u << 20))}});
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";
    o.limit = std::chrono::seconds(60);
    for (const ErrorStatusCase& c : kErrorStatusCases) {
        RunResult r = run_tavro(c.args, o);
        EXPECT_EQ(r.code, c.code) << c.args[0] << ": " << r.err.substr(0, 200);
        EXPECT_TRUE(r.err == "error: " + detail + "\n")
            << c.args[0] << ": " << r.err.substr(0, 200);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--json");
        RunResult j = run_tavro(args, o);
        EXPECT_EQ(j.code, c.code) << c.args[0] << ": " << j.err.substr(0, 200);
        EXPECT_TRUE(j.err == R"({"command":")" + c.args[0] + R"(","error":{"code":")" + c.slug +
                                 R"(","message":")" + detail +
                                 R"("},"ok":false})"
                                 "\n")
            << c.args[0] << ": " << j.err.substr(0, 200);
    }
}

}  // namespace
}  // namespace tavro::test
