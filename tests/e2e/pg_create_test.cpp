// `tavro pg create` run as a whole against a scripted platform: the order of the
// requests, what is reused, the lines and envelopes, and how the wait ends.
#include <gtest/gtest.h>

#include "pg_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

const char* kInstance = "/v1/projects/proj/service-instances/i-1";
const char* kEndpoints = "/v1/projects/proj/service-instances/i-1/endpoints";
const char* kUri = "postgres://shop:s3cr%40t@10.0.0.5:5432/shop";

Reply instance(const Json& status) {
    return Reply::json(
        200, Json{{"metadata", {{"id", "i-1"}}}, {"spec", {{"name", "shop"}}}, {"status", status}});
}

Reply endpoint(const std::string& network, const char* vip = nullptr) {
    Json e{{"spec", {{"network", network}}}};
    if (vip) e["status"] = {{"vip", vip}};
    return Reply::json(200, Json::array({e}));
}

class PgCreate : public PgTest {
  protected:
    void SetUp() override {
        PgTest::SetUp();
        api.on("GET", kPgCatalog,
               Reply::json(200, R"J([{"metadata":{"id":"off-kv"},"spec":{"name":"valkey"}},
                                     {"metadata":{"id":"off-pg"},"spec":{"name":"postgres"}}])J"));
        api.on("GET", kPgInstances,
               Reply::json(200, R"J([{"metadata":{"id":"i-0"},"spec":{"name":"other"}}])J"));
        api.on("POST", kPgInstances, Reply::json(201, R"J({"metadata":{"id":"i-1"}})J"));
        api.on("GET", kPgNetworks,
               Reply::json(200, R"J([{"metadata":{"id":"n-1"},"spec":{"name":"edge"}},
                                     {"metadata":{"id":"n-2"},"spec":{"name":"apps","default":true}}])J"));
        // No endpoint when asked first; the platform gives it a VIP once wired.
        api.on("GET", kEndpoints, {Reply::json(200, "[]"), endpoint("n-2", "10.0.0.5")});
        api.on("POST", kEndpoints, Reply::json(201, "{}"));
        api.on("GET", kInstance, instance({{"phase", "Ready"}}));
    }
};

TEST_F(PgCreate, OrdersWiresWaitsAndMasksThePassword) {
    secret_holds("shop", kUri);
    RunResult r = tavro({"pg", "create", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ Ordered shop (postgres/dev).\n"
              "✓ Wiring private endpoint into your network…\n"
              "✓ shop is ready at 10.0.0.5.\n"
              "  DATABASE_URL = postgres://shop:****@10.0.0.5:5432/shop\n"
              "  reference it in an app:  tavro pg attach shop\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("s3cr"), std::string::npos);
    EXPECT_EQ(api.calls(), (std::vector<std::string>{
                               "GET /v1/projects/proj/service-catalog",
                               "GET /v1/projects/proj/service-instances",
                               "POST /v1/projects/proj/service-instances",
                               "GET /v1/projects/proj/networks",
                               "GET /v1/projects/proj/service-instances/i-1/endpoints",
                               "POST /v1/projects/proj/service-instances/i-1/endpoints",
                               "GET /v1/projects/proj/service-instances/i-1",
                               "GET /v1/projects/proj/service-instances/i-1/endpoints",
                               "GET /v1/projects/proj/secrets",
                               "POST /v1/projects/proj/secrets/sec-1/reveal",
                           }));
    EXPECT_EQ(api.only("POST", kPgInstances).json(),
              Json::parse(R"J({"spec":{"name":"shop","offering":"off-pg","plan":"dev"}})J"));
    EXPECT_EQ(api.only("POST", kEndpoints).json(), Json::parse(R"J({"spec":{"network":"n-2"}})J"));
    EXPECT_EQ(api.only("POST", "/v1/projects/proj/secrets/sec-1/reveal").body, "{}");
    for (const Recorded& req : api.requests())
        EXPECT_EQ(req.header("Authorization"), "Bearer " + session_token);
}

TEST_F(PgCreate, JsonKeepsTheFullUriInOneEnvelope) {
    secret_holds("shop", kUri);
    // Typed through the alias; the envelope still names "pg".
    RunResult r = tavro({"--json", "db", "create", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"instance", "i-1"},
                                   {"name", "shop"},
                                   {"phase", "Ready"},
                                   {"secret", "svc-shop"},
                                   {"uri", kUri},
                                   {"vip", "10.0.0.5"}}));
    EXPECT_EQ(r.err, "");
}

TEST_F(PgCreate, ReadyBeforeTheCredentialSecretExists) {
    api.on("GET", kPgSecrets, Reply::json(200, "[]"));
    RunResult r = tavro({"pg", "create", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ Ordered shop (postgres/dev).\n"
              "✓ Wiring private endpoint into your network…\n"
              "✓ shop is ready at 10.0.0.5.\n");

    // A reveal that fails is no failure either; the URI is simply empty.
    secret_holds("shop", kUri);
    api.on("POST", "/v1/projects/proj/secrets/sec-1/reveal",
           Reply::json(500, R"J({"detail":"vault sealed"})J"));
    api.on("GET", kEndpoints, endpoint("n-2", "10.0.0.5"));
    r = tavro({"--json", "pg", "create", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"instance", "i-1"},
                                   {"name", "shop"},
                                   {"phase", "Ready"},
                                   {"secret", "svc-shop"},
                                   {"uri", ""},
                                   {"vip", "10.0.0.5"}}));
}

TEST_F(PgCreate, DetachedOrderCarriesEveryOption) {
    api.on("GET", kEndpoints, Reply::json(200, "[]"));
    const std::vector<std::string> args{"pg",
                                        "create",
                                        "kv",
                                        "--offering",
                                        "valkey",
                                        "--plan",
                                        "ha",
                                        "--network",
                                        "edge",
                                        "--topology",
                                        "replica",
                                        "--persistence",
                                        "aof",
                                        "--fsync",
                                        "everysec",
                                        "--auto-failover",
                                        "--failover-after",
                                        "30",
                                        "--security-group",
                                        "sg-b",
                                        "--security-group",
                                        "sg-a",
                                        "--detach"};
    RunResult r = tavro(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Ordered kv (valkey/ha).\n✓ Wiring private endpoint into your network…\n");
    EXPECT_EQ(
        api.only("POST", kPgInstances).json(),
        Json::parse(
            R"J({"spec":{"name":"kv","offering":"off-kv","plan":"ha","params":{"autoFailover":true,
                  "autoFailoverGraceSeconds":30,"persistence":{"fsync":"everysec","mode":"aof"},"topology":"replica"}}})J"));
    // --network matched by name; the security groups keep their order.
    EXPECT_EQ(api.only("POST", kEndpoints).json(),
              Json::parse(R"J({"spec":{"network":"n-1","securityGroups":["sg-b","sg-a"]}})J"));
    EXPECT_EQ(api.count("GET", kInstance), 0u);
    EXPECT_EQ(api.count("GET", kPgSecrets), 0u);

    std::vector<std::string> json_args = args;
    json_args.insert(json_args.begin(), "--json");
    r = tavro(json_args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"detached", true}, {"instance", "i-1"}, {"name", "kv"}}));
}

TEST_F(PgCreate, ReusesWhatExistsAndLeavesAnEndpointWhereItIs) {
    api.on("GET", kPgInstances,
           Reply::json(200, R"J([{"metadata":{"id":"i-1"},"spec":{"name":"shop"}}])J"));
    api.on("GET", kEndpoints, endpoint("n-9", "10.0.0.5"));
    api.on("GET", kPgSecrets, Reply::json(200, "[]"));
    RunResult r = tavro({"pg", "create", "shop", "--plan", "large"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ Ordered shop (postgres/large).\n"
              "• shop is already reachable in network n-9; leaving it there.\n"
              "✓ shop is ready at 10.0.0.5.\n");
    EXPECT_EQ(api.count("POST", kPgInstances), 0u);
    EXPECT_EQ(api.count("POST", kEndpoints), 0u);
    EXPECT_EQ(api.count("GET", kPgNetworks), 1u);  // still resolved, though nothing is wired

    // In the chosen network already: neither endpoint line.
    api.on("GET", kEndpoints, endpoint("n-2", "10.0.0.5"));
    r = tavro({"pg", "create", "shop", "--detach"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Ordered shop (postgres/dev).\n");
}

TEST_F(PgCreate, TheWiringReplyIsNotRead) {
    // Any successful reply wires the endpoint, whatever its body holds.
    api.on("POST", kEndpoints, Reply::text(201, "created"));
    secret_holds("shop", kUri);
    RunResult r = tavro({"--json", "pg", "create", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"instance", "i-1"},
                                   {"name", "shop"},
                                   {"phase", "Ready"},
                                   {"secret", "svc-shop"},
                                   {"uri", kUri},
                                   {"vip", "10.0.0.5"}}));
    EXPECT_EQ(api.count("POST", kEndpoints), 1u);
    EXPECT_EQ(api.count("GET", kInstance), 1u);  // the wait went on after the wiring
}

TEST_F(PgCreate, ProvisioningFailure) {
    api.on("GET", kInstance,
           instance({{"phase", "Failed"}, {"status_message", "no capacity in zone"}}));
    RunResult r = tavro({"pg", "create", "shop"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "✓ Ordered shop (postgres/dev).\n✓ Wiring private endpoint into your network…\n");
    EXPECT_EQ(r.err, "error: provisioning failed: no capacity in zone\n");
    EXPECT_EQ(api.count("GET", kPgSecrets), 0u);

    api.on("GET", kInstance, instance({{"phase", "Failed"}, {"status_message", 42}}));
    r = tavro({"--json", "pg", "create", "shop"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, json_error("failure", "provisioning failed: unknown"));
}

TEST_F(PgCreate, RefusesAReplicaThatForgets) {
    const std::string text =
        "--topology replica needs a persistence mode: a restarted non-persistent primary comes "
        "back empty and its "
        "replica resyncs the void over the last surviving copy. Use --topology single for a pure "
        "cache, or give the "
        "pair a persistence mode.";
    ASSERT_EQ(text.size(), 236u);
    RunResult r = tavro({"pg", "create", "shop", "--topology", "replica", "--persistence", "none"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: " + text + "\n");
    r = tavro({"--json", "pg", "create", "shop", "--topology", "replica", "--persistence", "none"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, json_error("usage", text));
    EXPECT_TRUE(api.requests().empty());

    // Only the exact words are refused.
    r = tavro(
        {"pg", "create", "shop", "--topology", "Replica", "--persistence", "none", "--detach"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(api.only("POST", kPgInstances).json()["spec"]["params"],
              Json::parse(R"J({"persistence":{"mode":"none"},"topology":"Replica"})J"));
}

struct CreateError {
    const char* name;
    std::vector<std::string> args;
    std::function<void(FakeApi&)> script;
    int code;
    std::string slug;
    std::string message;
    std::size_t requests;
};

TEST_F(PgCreate, ErrorsInBothModes) {
    const std::vector<CreateError> cases{
        {"offering missing (before the instance list)",
         {"--offering", "mysql"},
         [](FakeApi&) {},
         4,
         "not_found",
         "no offering 'mysql' in the catalog — ask an operator to publish one",
         1},
        {"catalog not an array",
         {},
         [](FakeApi& a) { a.on("GET", kPgCatalog, Reply::json(200, "{}")); },
         4,
         "not_found",
         "no offering 'postgres' in the catalog — ask an operator to publish one",
         1},
        {"order refused",
         {},
         [](FakeApi& a) {
             a.on("POST", kPgInstances, Reply::json(409, R"J({"detail":"quota reached"})J"));
         },
         5,
         "conflict",
         "quota reached",
         3},
        {"unknown network",
         {"--network", "nope"},
         [](FakeApi&) {},
         4,
         "not_found",
         "network 'nope' not found in proj",
         4},
        {"no network",
         {},
         [](FakeApi& a) { a.on("GET", kPgNetworks, Reply::json(200, "[]")); },
         2,
         "usage",
         "no network in this project — create one first or pass --network",
         4},
        {"two networks, none chosen",
         {},
         [](FakeApi& a) {
             a.on("GET", kPgNetworks,
                  Reply::json(200, R"J([{"metadata":{"id":"a"}},{"metadata":{"id":"b"}}])J"));
         },
         2,
         "usage",
         "multiple networks — pass --network",
         4},
        {"wiring refused",
         {},
         [](FakeApi& a) {
             a.on("POST", kEndpoints, Reply::json(403, R"J({"detail":"not your network"})J"));
         },
         3,
         "auth",
         "not your network",
         6},
        {"a poll fails",
         {},
         [](FakeApi& a) { a.on("GET", kInstance, Reply::empty(502)); },
         1,
         "failure",
         "HTTP 502 Bad Gateway",
         7},
    };
    for (const CreateError& c : cases) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (json ? " (json)" : ""));
            SetUp();
            api.clear_requests();
            c.script(api);
            std::vector<std::string> args{"pg", "create", "shop"};
            if (json) args.insert(args.begin(), "--json");
            args.insert(args.end(), c.args.begin(), c.args.end());
            RunResult r = tavro(args);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.err, json ? json_error(c.slug, c.message) : "error: " + c.message + "\n");
            EXPECT_EQ(api.requests().size(), c.requests);
            if (json) {
                EXPECT_EQ(r.out, "");
            }
        }
    }
}

TEST_F(PgCreate, NeedsAProjectAndALogin) {
    std::remove(context_path(home.path).c_str());
    RunResult r = tavro({"pg", "create", "shop"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(
        r.err,
        "error: no project — pass --project, set it in app.toml, or `tavro projects use <p>`\n");

    // The manifest's project counts; its app plays no part, and a broken one is ignored.
    write_file(cwd / "app.toml", "app = \"web\"\nproject = \"proj\"\n");
    api.on("GET", kEndpoints, endpoint("n-2"));
    r = tavro({"pg", "create", "shop", "--detach"});
    EXPECT_EQ(r.code, 0) << r.err;
    write_file(cwd / "app.toml", "app = [\n");
    r = tavro({"--json", "pg", "create", "shop", "--detach", "--project", "proj"});
    EXPECT_EQ(r.code, 0) << r.err;

    api.clear_requests();
    std::remove(credentials_path(home.path).c_str());
    r = tavro({"--json", "pg", "create", "shop", "--project", "proj"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err,
              json_error("auth", "not logged in — run `tavro login` or set TAVRO_API_TOKEN"));
    EXPECT_TRUE(api.requests().empty());
}

}  // namespace
