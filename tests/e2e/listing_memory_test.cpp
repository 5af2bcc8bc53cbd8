// The memory of human listings: each line is written as it is made, each text of the reply
// where it stands, and no line is made for --json. So a reply whose one text is long, or
// whose list is long, takes no more than its body and its document in either mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace tavro::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

class ListingMemory : public AppTest {
  protected:
    // Runs the program under a heap limit of `limit` bytes (the probe's count, the same in
    // every build), in human mode and with --json; each run must end with its output.
    void expect_within(const std::vector<std::string>& args, std::size_t limit,
                       std::size_t out_at_least) {
        RunOptions o = options({{"TAVRO_PROBE_HEAP_LIMIT", std::to_string(limit)}});
        o.program = TAVRO_OOM_PROBE_BIN;
        o.argv0 = "tavro";
        o.limit = std::chrono::seconds(50);
        for (bool json : {false, true}) {
            std::vector<std::string> a = args;
            if (json) a.push_back("--json");
            RunResult r = run_tavro(a, o);
            SCOPED_TRACE(a[0] + (json ? " --json" : ""));
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.code, 0) << r.err.substr(0, 300);
            EXPECT_EQ(r.err, "");
            EXPECT_GE(r.out.size(), out_at_least);
        }
    }
};

// A reply of one long text: held in the body while it is read, then in the document; the
// line that shows it adds nothing, whatever the command, even with bytes that are no UTF-8
// (each becomes the three bytes of U+FFFD in the document).
TEST_F(ListingMemory, ALongTextIsPrintedWhereItStands) {
    const std::string a(4 * kMiB, 'a');
    const std::string ff(3 * kMiB / 2, '\xff');
    struct Case {
        std::vector<std::string> args;
        std::string path;
        std::string body;
        std::size_t document;  // the long text once read
    };
    const std::string web = kWeb;
    const Case cases[] = {
        {{"status", "-a", "web"}, web, R"({"status":{"message":")" + a + "\"}}", a.size()},
        {{"status", "-a", "web"}, web, R"({"status":{"message":")" + ff + "\"}}", 3 * ff.size()},
        {{"releases", "-a", "web"},
         web + "/deployments",
         R"([{"version":1,"image":")" + a + "\"}]",
         a.size()},
        {{"runs", "-a", "web"}, web + "/runs", R"([{"name":")" + a + "\"}]", a.size()},
        {{"events", "-a", "web"},
         web + "/events",
         R"([{"at":1,"kind":"k","message":")" + a + "\"}]",
         a.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 30));
        api.on("GET", c.path, Reply::json(200, c.body));
        // The body, the document and a quarter of the text besides: a copy of the text
        // would take it all.
        expect_within(c.args, c.body.size() + c.document + c.document / 4, c.document);
    }
}

// A reply of half a million records makes as many lines, none of them kept: the
// document's 8 MiB (12 while its last growth holds both blocks) and the body are all it
// takes.
TEST_F(ListingMemory, ALongListIsPrintedLineByLine) {
    std::string zeros = "[0";
    zeros.reserve(kMiB);
    while (zeros.size() < kMiB - 1) zeros += ",0";
    zeros += "]";
    for (const std::string path : {"/deployments", "/runs"}) {
        SCOPED_TRACE(path);
        api.on("GET", std::string(kWeb) + path, Reply::json(200, zeros));
        expect_within({path == "/runs" ? "runs" : "releases", "-a", "web"}, 16 * kMiB, kMiB);
    }
}

}  // namespace
}  // namespace tavro::test
