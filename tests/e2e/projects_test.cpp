// `projects`: the saved default project and the listing across organisations.
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

using Projects = TavroTest;

TEST_F(Projects, UseWritesTheContextFile) {
    RunResult r = tavro({"projects", "use", "acme-prod"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Default project set to acme-prod.\n");
    EXPECT_EQ(read_file(context_path(home.path)), "{\n  \"project\": \"acme-prod\"\n}");
    EXPECT_TRUE(api.requests().empty());

    // Replaces what was there, and later commands fall back to it.
    r = tavro({"projects", "use", "other \"q\"", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"command":"projects","data":{"project":"other \"q\""},"ok":true})"
                     "\n");
    EXPECT_EQ(read_file(context_path(home.path)), "{\n  \"project\": \"other \\\"q\\\"\"\n}");
}

// The folder of the context file also holds the credentials: whatever the umask, the
// folders made on the way to it are the user's alone.
TEST_F(Projects, UseMakesItsFoldersTheUsersAloneWhateverTheUmask) {
    RunOptions o;
    o.program = "/bin/sh";
    RunResult r =
        tavro({"-c", "umask 000; exec \"$0\" \"$@\"", TAVRO_BIN, "projects", "use", "p"}, o);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(file_mode(home / ".config"), 0700u);
    EXPECT_EQ(file_mode(home / ".config/tavro"), 0700u);
    EXPECT_EQ(read_file(context_path(home.path)), "{\n  \"project\": \"p\"\n}");
}

TEST_F(Projects, SavedProjectIsUsedByAppCommands) {
    login();
    ASSERT_EQ(tavro({"projects", "use", "acme"}).code, 0);
    api.on("GET", "/v1/projects/acme/secrets", Reply::json(200, "[]"));
    RunResult r = tavro({"secrets", "list", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(api.count("GET", "/v1/projects/acme/secrets"), 1u);

    // A blank name is saved as typed; using it is the no-project error.
    ASSERT_EQ(tavro({"projects", "use", " "}).code, 0);
    r = tavro({"secrets", "list", "-a", "web"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(
        r.err,
        "error: no project — pass --project, set it in app.toml, or `tavro projects use <p>`\n");
}

TEST_F(Projects, UseFailures) {
    RunOptions no_home;
    no_home.env["HOME"] = std::nullopt;
    RunResult r = tavro({"projects", "use", "p"}, no_home);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: HOME not set\n");

    write_file(home / ".config", "a file where a folder belongs");
    r = tavro({"projects", "use", "p", "--json"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Json::parse(r.err)["error"]["code"], "failure");
    EXPECT_EQ(r.out, "");
}

TEST_F(Projects, ListWalksEveryOrganisation) {
    login();
    api.on("GET", "/v1/orgs",
           Reply::json(200, R"([{"metadata":{"id":"o1"}},{"metadata":{}},{"id":"x"},
                                                  {"metadata":{"id":"o2"}},{"metadata":{"id":"o3"}}])"));
    api.on("GET", "/v1/orgs/o1/projects",
           Reply::json(200, R"([{"metadata":{"id":"p1"}},{"id":"p2"},{"name":"anon"}])"));
    api.on("GET", "/v1/orgs/o2/projects", Reply::json(200, R"({"not":"a list"})"));
    api.on("GET", "/v1/orgs/o3/projects", Reply::json(200, R"([{"metadata":{"id":"p1"}}])"));
    RunResult r = tavro({"projects", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "p1\np2\n?\np1\n");
    EXPECT_EQ(api.requests().size(), 4u);

    r = tavro({"projects", "list", "--json"});
    EXPECT_EQ(
        r.out,
        R"({"command":"projects","data":[{"metadata":{"id":"p1"}},{"id":"p2"},{"name":"anon"},{"metadata":{"id":"p1"}}],"ok":true})"
        "\n");
}

// The whole listing counts against the document budget of one reply: each reply below
// fits in it, but not once the replies before it are held too, nor once gathered into
// one list beside them. Nothing is listed then. (The replies are slow to read in the
// sanitizer build: one mode each, one shape a test.)
class ProjectsBudget : public TavroTest {
  protected:
    // `orgs` organisations, each answering a list of `count` times `item`.
    void expect_too_large(int orgs, const std::string& item, std::size_t count, bool json) {
        login();
        std::string list = "[" + item;
        list.reserve(count * (item.size() + 1) + 1);
        for (std::size_t i = 1; i < count; ++i) list += "," + item;
        list += "]";
        Json ids = Json::array();
        for (int i = 0; i < orgs; ++i) {
            const std::string id = "o" + std::to_string(i);
            ids.push_back(Json{{"metadata", {{"id", id}}}});
            api.on("GET", "/v1/orgs/" + id + "/projects", Reply::json(200, list));
        }
        api.on("GET", "/v1/orgs", Reply::json(200, ids.dump()));
        std::vector<std::string> args = {"projects", "list"};
        if (json) args.push_back("--json");
        RunOptions o;
        o.limit = std::chrono::seconds(60);
        RunResult r = tavro(args, o);
        const std::string too_large =
            "bad response: document too large to hold in memory (more than 268435456 bytes)";
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, json ? error_envelope("projects", "failure", too_large)
                              : "error: " + too_large + "\n");
        EXPECT_EQ(api.count("GET", "/v1/orgs/o" + std::to_string(orgs - 1) + "/projects"), 1u);
    }
};

// 2M empty objects take about 160 MiB: the second reply is refused as it is read.
TEST_F(ProjectsBudget, AReplyBeyondWhatTheOthersLeaveIsRefused) {
    expect_too_large(2, "{}", 2000000, false);
}

// 2.1M numbers take 64 MiB a reply: all three are read, then their list of 6.3M (100 MiB)
// does not fit beside them.
TEST_F(ProjectsBudget, AListBeyondWhatTheRepliesLeaveIsRefused) {
    expect_too_large(3, "0", 2100000, true);
}

// The listing is gathered as the replies come, each reply freed once its projects moved
// over: twenty replies of 100,000 projects (numbers here, whose whole weight is the list
// itself, 2 MiB a reply) never stand all at once beside the list of 2 million (32 MiB),
// which would take 72 MiB; growing the list takes 48 while it moves. Run by the program
// whose memory is held under 60 MiB.
TEST_F(Projects, ListHoldsOneReplyAtATimeBesideTheGatheredList) {
    login();
    std::string list = "[0";
    for (int i = 1; i < 100000; ++i) list += ",0";
    list += "]";
    Json ids = Json::array();
    for (int i = 0; i < 20; ++i) {
        const std::string id = "o" + std::to_string(i);
        ids.push_back(Json{{"metadata", {{"id", id}}}});
        api.on("GET", "/v1/orgs/" + id + "/projects", Reply::json(200, list));
    }
    api.on("GET", "/v1/orgs", Reply::json(200, ids.dump()));
    RunOptions o;
    o.program = TAVRO_OOM_PROBE_BIN;
    o.argv0 = "tavro";
    o.env["TAVRO_PROBE_HEAP_LIMIT"] = std::to_string(60u << 20);
    o.limit = std::chrono::seconds(60);
    RunResult r = tavro({"projects", "list", "--json"}, o);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string all = "[0";
    for (int i = 1; i < 2000000; ++i) all += ",0";
    all += "]";
    // Compared whole but not printed: 4 MB.
    EXPECT_TRUE(r.out == R"({"command":"projects","data":)" + all +
                             R"(,"ok":true})"
                             "\n");
    EXPECT_EQ(api.requests().size(), 21u);
}

TEST_F(Projects, ListWithoutOrganisations) {
    login();
    for (const char* body : {"[]", "{}", "null"}) {
        api.on("GET", "/v1/orgs", Reply::json(200, body));
        RunResult r = tavro({"projects", "list", "--json"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, R"({"command":"projects","data":[],"ok":true})"
                         "\n")
            << body;
    }
    EXPECT_EQ(api.requests().size(), 3u);
}

TEST_F(Projects, ListStopsAtTheFirstFailure) {
    login();
    api.on("GET", "/v1/orgs",
           Reply::json(200, R"([{"metadata":{"id":"o1"}},{"metadata":{"id":"o2"}},
                                                  {"metadata":{"id":"o3"}}])"));
    api.on("GET", "/v1/orgs/o1/projects", Reply::json(200, R"([{"metadata":{"id":"p1"}}])"));
    api.on("GET", "/v1/orgs/o2/projects", Reply::empty(404));
    RunResult r = tavro({"projects", "list"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: HTTP 404 Not Found\n");
    EXPECT_EQ(api.count("GET", "/v1/orgs/o3/projects"), 0u);

    // Not logged in.
    RunOptions logged_out;
    logged_out.home = cwd.path;
    r = tavro({"projects", "list"}, logged_out);
    EXPECT_EQ(r.code, 3);
}

}  // namespace
}  // namespace tavro::test
