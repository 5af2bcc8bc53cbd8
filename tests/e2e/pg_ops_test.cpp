// The `tavro pg` sub-commands that work on existing databases: failover, list, uri,
// attach and destroy, in both output modes, with their errors.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <string_view>

#include "pg_fixture.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::Json;

const char* kShop = "/v1/projects/proj/service-instances/i-1";
const char* kShopList = R"J([{"metadata":{"id":"i-0"},"spec":{"name":"cache"}},
                             {"metadata":{"id":"i-1"},"spec":{"name":"shop"},"status":{"phase":"Ready"}}])J";

class PgOps : public PgTest {
  protected:
    void SetUp() override {
        PgTest::SetUp();
        api.on("GET", kPgInstances, Reply::json(200, kShopList));
    }
};

// ---- failover ----

TEST_F(PgOps, FailoverOnWithAGracePeriod) {
    api.on("PATCH", kShop, Reply::json(200, R"J({"spec":{"params":{"autoFailover":true,
                                                 "autoFailoverGraceSeconds":30,"topology":"replica"}}})J"));
    RunResult r = tavro({"pg", "failover", "shop", "on", "--after", "30"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ shop: the platform promotes the replica after 30 s of an unreachable primary.\n"
              "  It promotes only when the replica also reports its link down; the unreplicated "
              "tail is discarded.\n");
    EXPECT_EQ(api.calls(),
              (std::vector<std::string>{"GET /v1/projects/proj/service-instances",
                                        "PATCH /v1/projects/proj/service-instances/i-1"}));
    EXPECT_EQ(api.only("PATCH", kShop).json(),
              Json::parse(
                  R"J({"spec":{"params":{"autoFailover":true,"autoFailoverGraceSeconds":30}}})J"));

    r = tavro({"--json", "pg", "failover", "shop", "on", "--after", "30"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"autoFailover", true},
                                   {"name", "shop"},
                                   {"params",
                                    {{"autoFailover", true},
                                     {"autoFailoverGraceSeconds", 30},
                                     {"topology", "replica"}}}}));
}

TEST_F(PgOps, FailoverGraceTextComesFromTheReply) {
    // No --after: null is sent; a reply without an integer grace names the default.
    api.on("PATCH", kShop,
           Reply::json(200, R"J({"spec":{"params":{"autoFailoverGraceSeconds":-1}}})J"));
    RunResult r = tavro({"pg", "failover", "shop", "  Enabled "});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "✓ shop: the platform promotes the replica after the provider's default of an "
              "unreachable primary.");
    EXPECT_EQ(
        api.only("PATCH", kShop).json(),
        Json::parse(
            R"J({"spec":{"params":{"autoFailover":true,"autoFailoverGraceSeconds":null}}})J"));

    // --after 0 is sent as 0 and the echoed 0 is shown.
    api.clear_requests();
    api.on("PATCH", kShop,
           Reply::json(200, R"J({"spec":{"params":{"autoFailoverGraceSeconds":0}}})J"));
    r = tavro({"pg", "failover", "shop", "YES", "--after", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("after 0 s of an unreachable primary."), std::string::npos) << r.out;
    EXPECT_EQ(api.only("PATCH", kShop).json()["spec"]["params"]["autoFailoverGraceSeconds"], 0);

    // A reply without params: the data carries null.
    api.on("PATCH", kShop, Reply::empty(204));
    r = tavro({"--json", "pg", "failover", "shop", "true"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"autoFailover", true}, {"name", "shop"}, {"params", nullptr}}));
}

TEST_F(PgOps, FailoverOff) {
    api.on("PATCH", kShop, Reply::json(200, R"J({"spec":{"params":{"autoFailover":false}}})J"));
    RunResult r = tavro({"pg", "failover", "shop", "off"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ shop: automatic failover off — nothing moves the write address until you promote "
              "the replica "
              "yourself.\n");
    EXPECT_EQ(
        api.only("PATCH", kShop).json(),
        Json::parse(
            R"J({"spec":{"params":{"autoFailover":false,"autoFailoverGraceSeconds":null}}})J"));

    r = tavro({"--json", "pg", "failover", "shop", "Disabled"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"autoFailover", false},
                                   {"name", "shop"},
                                   {"params", {{"autoFailover", false}}}}));
}

TEST_F(PgOps, FailoverErrors) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string slug, message;
        std::size_t requests;
    };
    const std::vector<Case> cases{
        {{"shop", "On-ish"}, 2, "usage", "expected `on` or `off`, got 'on-ish'", 0},
        {{"ghost", "off", "--after", "10"},
         2,
         "usage",
         "--after only means something with `on`",
         0},
        {{"ghost", "on"}, 4, "not_found", "no database 'ghost'", 1},
        {{"shop", "on"}, 5, "conflict", "no replica to promote", 2},
    };
    api.on("PATCH", kShop, Reply::json(409, R"J({"detail":"no replica to promote"})J"));
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(c.message + (json ? " (json)" : ""));
            api.clear_requests();
            std::vector<std::string> args{"pg", "failover"};
            if (json) args.insert(args.begin(), "--json");
            args.insert(args.end(), c.args.begin(), c.args.end());
            RunResult r = tavro(args);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, json ? json_error(c.slug, c.message) : "error: " + c.message + "\n");
            EXPECT_EQ(api.requests().size(), c.requests);
        }
    }
}

// ---- list ----

TEST_F(PgOps, ListShowsPhaseAndVip) {
    const char* instances =
        R"J([{"metadata":{"id":"i-1"},"spec":{"name":"shop"},"status":{"phase":"Ready"}},
             {"metadata":{"id":"i-2"},"spec":{"name":"a-database-name-longer-than-twenty"},"status":{"phase":"Provisioning"}},
             {"metadata":{"id":7},"spec":{},"status":{"phase":"Ordered"}},
             {"metadata":{"id":"i-4"},"spec":{"name":"ünïcode"}}])J";
    api.on("GET", kPgInstances, Reply::json(200, instances));
    api.on("GET", "/v1/projects/proj/service-endpoints",
           Reply::json(200, R"J([{"spec":{"instance":"i-9"},"status":{"vip":"10.9.9.9"}},
                                 {"spec":{"instance":"i-1"},"status":{"vip":"10.0.0.5"}},
                                 {"spec":{"instance":"i-1"},"status":{"vip":"10.0.0.6"}},
                                 {"spec":{"instance":"i-4"}}])J"));
    RunResult r = tavro({"pg", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "shop                 Ready        10.0.0.5\n"
              "a-database-name-longer-than-twenty Provisioning -\n"
              "?                    Ordered      -\n"
              "ünïcode              ?            -\n");
    EXPECT_EQ(api.calls(), (std::vector<std::string>{"GET /v1/projects/proj/service-instances",
                                                     "GET /v1/projects/proj/service-endpoints"}));

    // JSON: the instance list as given, both requests still sent.
    api.clear_requests();
    r = tavro({"--json", "pg", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success(Json::parse(instances)));
    EXPECT_EQ(api.requests().size(), 2u);
}

// Each instance takes the first endpoint that names it, whatever follows: a first
// endpoint without a VIP shows "-" even when a later one has one. Endpoints whose
// instance is not a string match nothing; an instance without an id matches an
// endpoint whose instance is the empty text.
TEST_F(PgOps, ListTakesTheFirstEndpointOfEachInstance) {
    api.on("GET", kPgInstances,
           Reply::json(
               200, R"J([{"metadata":{"id":"i-1"},"spec":{"name":"a"},"status":{"phase":"Ready"}},
                                 {"metadata":{"id":"i-2"},"spec":{"name":"b"},"status":{"phase":"Ready"}},
                                 {"metadata":{"id":"i-3"},"spec":{"name":"c"},"status":{"phase":"Ready"}},
                                 {"metadata":{},"spec":{"name":"d"},"status":{"phase":"Ready"}},
                                 {"metadata":{"id":"i-1"},"spec":{"name":"a-again"}}])J"));
    api.on("GET", "/v1/projects/proj/service-endpoints",
           Reply::json(200, R"J([{"spec":{"instance":"i-2"},"status":{"vip":7}},
                                 {"spec":{"instance":"i-2"},"status":{"vip":"10.0.0.2"}},
                                 {"spec":{"instance":3},"status":{"vip":"10.0.0.3"}},
                                 {"spec":{"instance":"i-1"},"status":{"vip":"10.0.0.1"}},
                                 {"spec":{},"status":{"vip":"10.0.0.8"}},
                                 {"spec":{"instance":""},"status":{"vip":"10.0.0.9"}},
                                 {"spec":{"instance":"i-3"},"status":{"vip":"10.0.0.33"}},
                                 {"spec":{"instance":"i-1"},"status":{"vip":"10.0.0.11"}}])J"));
    RunResult r = tavro({"pg", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "a                    Ready        10.0.0.1\n"
              "b                    Ready        -\n"
              "c                    Ready        10.0.0.33\n"
              "d                    Ready        10.0.0.9\n"
              "a-again              ?            10.0.0.1\n");
}

TEST_F(PgOps, ListWithoutEndpointsAndItsErrors) {
    api.on("GET", "/v1/projects/proj/service-endpoints", Reply::json(200, R"J({"items":[]})J"));
    RunResult r = tavro({"pg", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "cache                ?            -\nshop                 Ready        -\n");

    // A reply that is not a list prints nothing and is handed on as it came.
    api.on("GET", kPgInstances, Reply::json(200, R"J({"odd":true})J"));
    r = tavro({"pg", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = tavro({"--json", "pg", "list"});
    EXPECT_EQ(r.out, json_success({{"odd", true}}));

    api.on("GET", "/v1/projects/proj/service-endpoints",
           Reply::json(401, R"J({"detail":"token revoked"})J"));
    r = tavro({"pg", "list"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: token revoked\n");
    r = tavro({"--json", "pg", "list"});
    EXPECT_EQ(r.err, json_error("auth", "token revoked"));
}

TEST_F(PgOps, ProjectNamesAreMadeSafeForThePath) {
    api.on("GET", "/v1/projects/my%20proj%3F/service-instances", Reply::json(200, "[]"));
    api.on("GET", "/v1/projects/my%20proj%3F/service-endpoints", Reply::json(200, "[]"));
    RunResult r = tavro({"--project", "my proj?", "pg", "list", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success(Json::array()));
}

// ---- uri and attach ----

TEST_F(PgOps, UriRevealsTheConnectionString) {
    secret_holds("shop", "postgres://shop:pw@10.0.0.5/shop");
    RunResult r = tavro({"pg", "uri", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "postgres://shop:pw@10.0.0.5/shop\n");
    EXPECT_EQ(api.calls(),
              (std::vector<std::string>{"GET /v1/projects/proj/secrets",
                                        "POST /v1/projects/proj/secrets/sec-1/reveal"}));
    EXPECT_EQ(api.only("POST", "/v1/projects/proj/secrets/sec-1/reveal").body, "{}");

    r = tavro({"--json", "pg", "uri", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"name", "shop"}, {"uri", "postgres://shop:pw@10.0.0.5/shop"}}));

    // A reveal without a text URI prints an empty line.
    api.on("POST", "/v1/projects/proj/secrets/sec-1/reveal", Reply::json(200, R"J({"data":{}})J"));
    r = tavro({"pg", "uri", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\n");
}

TEST_F(PgOps, AttachNamesTheSecret) {
    secret_holds("shop", "postgres://shop:pw@10.0.0.5/shop");
    RunResult r = tavro({"pg", "attach", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "Reference the database from an app via secretKeyRef:\n"
              "  env:  DATABASE_URL  ←  secret 'svc-shop' key 'uri'\n"
              "  app.toml:  [env]\n"
              "  DATABASE_URL = { secret = \"svc-shop\", key = \"uri\" }\n");
    EXPECT_EQ(r.out.find("pw@"), std::string::npos);
    EXPECT_EQ(api.requests().size(), 2u);

    r = tavro({"--json", "pg", "attach", "shop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        json_success(
            {{"env", "DATABASE_URL"}, {"key", "uri"}, {"name", "shop"}, {"secret", "svc-shop"}}));
}

TEST_F(PgOps, AttachLineIsTomlWhateverTheName) {
    // The printed line, pasted under [env], reads back as the secret's name.
    for (std::string name : {"we\"ird", "back\\slash\\", "tab\there", "line\nbreak",
                             "bell\adel\177", "café", "q'uote", "\x1f\b\f\r"}) {
        SCOPED_TRACE(name);
        secret_holds(name, "postgres://x");
        RunResult r = tavro({"pg", "attach", name});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string marker = "  app.toml:  [env]\n";
        auto at = r.out.find(marker);
        ASSERT_NE(at, std::string::npos) << r.out;
        std::string line = r.out.substr(at + marker.size());
        ASSERT_EQ(line.find('\n'), line.size() - 1) << line;  // one line
        ASSERT_EQ(line.rfind("  DATABASE_URL = { secret = \"", 0), 0u) << line;
        std::string doc = "[env]\n" + line;
        toml::table parsed;
        try {
            parsed = toml::parse(std::string_view(doc), std::string_view("app.toml"));
        } catch (const toml::parse_error& e) {
            FAIL() << line << ": " << e.description();
        }
        EXPECT_EQ(parsed["env"]["DATABASE_URL"]["secret"].value<std::string>(), "svc-" + name)
            << line;
        EXPECT_EQ(parsed["env"]["DATABASE_URL"]["key"].value<std::string>(), "uri") << line;
    }
}

TEST_F(PgOps, UriAndAttachBeforeTheSecretExists) {
    struct Case {
        const char* what;
        Reply secrets;
    };
    const std::vector<Case> cases{
        {"no secret",
         Reply::json(200, R"J([{"metadata":{"id":"s"},"spec":{"name":"svc-shopx"}}])J")},
        {"no text id", Reply::json(200, R"J([{"metadata":{"id":5},"spec":{"name":"svc-shop"}}])J")},
        {"not a list", Reply::json(200, R"J({"spec":{"name":"svc-shop"}})J")},
    };
    for (const Case& c : cases) {
        api.on("GET", kPgSecrets, c.secrets);
        for (const char* sub : {"uri", "attach"}) {
            SCOPED_TRACE(std::string(c.what) + " / " + sub);
            api.clear_requests();
            RunResult r = tavro({"pg", sub, "shop"});
            EXPECT_EQ(r.code, 4);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "error: credential secret for 'shop' not ready yet\n");
            r = tavro({"--json", "pg", sub, "shop"});
            EXPECT_EQ(r.code, 4);
            EXPECT_EQ(r.err, json_error("not_found", "credential secret for 'shop' not ready yet"));
            EXPECT_EQ(api.requests().size(), 2u);  // no reveal
        }
    }

    // A refused reveal is the API client's error.
    secret_holds("shop", "x");
    api.on("POST", "/v1/projects/proj/secrets/sec-1/reveal",
           Reply::json(403, R"J({"detail":"forbidden"})J"));
    RunResult r = tavro({"--json", "pg", "attach", "shop"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, json_error("auth", "forbidden"));
}

// ---- destroy ----

TEST_F(PgOps, DestroyRefusesWithoutYesInBothModes) {
    RunResult r = tavro({"pg", "destroy", "shop"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: refusing to destroy 'shop' without --yes\n");
    r = tavro({"--json", "pg", "destroy", "shop"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, json_error("usage", "refusing to destroy 'shop' without --yes"));
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(PgOps, DestroyWithYes) {
    api.on("DELETE", kShop, Reply::empty(204));
    RunResult r = tavro({"pg", "destroy", "shop", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Destroyed shop.\n");
    EXPECT_EQ(api.calls(),
              (std::vector<std::string>{"GET /v1/projects/proj/service-instances",
                                        "DELETE /v1/projects/proj/service-instances/i-1"}));

    r = tavro({"--json", "db", "destroy", "shop", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, json_success({{"destroyed", true}, {"name", "shop"}}));
}

TEST_F(PgOps, DestroyTakesAnySuccessfulReplyUnread) {
    // The platform accepts the deletion; whatever its reply says is not read.
    for (Reply reply : {Reply::text(202, "accepted"), Reply::json(200, R"J({"x":)J"),
                        Reply::json(200, std::string("{}\0tail", 7))}) {
        api.on("DELETE", kShop, reply);
        RunResult r = tavro({"--json", "pg", "destroy", "shop", "--yes"});
        EXPECT_EQ(r.code, 0) << reply.body << r.err;
        EXPECT_EQ(r.out, json_success({{"destroyed", true}, {"name", "shop"}})) << reply.body;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(PgOps, DestroyErrors) {
    RunResult r = tavro({"pg", "destroy", "ghost", "--yes"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no database 'ghost'\n");
    r = tavro({"--json", "pg", "destroy", "ghost", "--yes"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, json_error("not_found", "no database 'ghost'"));
    EXPECT_EQ(api.count("DELETE", kShop), 0u);

    api.on("DELETE", kShop, Reply::json(409, R"J({"detail":"database has attached apps"})J"));
    r = tavro({"pg", "destroy", "shop", "--yes"});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: database has attached apps\n");
    r = tavro({"--json", "pg", "destroy", "shop", "--yes"});
    EXPECT_EQ(r.err, json_error("conflict", "database has attached apps"));

    // Ids from the platform are made safe for the path too.
    api.on("GET", kPgInstances,
           Reply::json(200, R"J([{"metadata":{"id":"i 1?x"},"spec":{"name":"shop"}}])J"));
    api.on("DELETE", "/v1/projects/proj/service-instances/i%201%3Fx", Reply::empty(204));
    r = tavro({"pg", "destroy", "shop", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
