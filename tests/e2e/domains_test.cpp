// `domains`: list, add, remove and check against the fake platform.
#include <string>

#include "harness/harness.h"

namespace tavro::test {
namespace {

// a1 is the id that SetUp's app list gives the app named web.
const char* kDomains = "/v1/projects/proj/apps/a1/domains";

class Domains : public TavroTest {
  protected:
    // -a web is resolved through the project's app list to a1. DELETE on any domain id under
    // kDomains answers 204.
    void SetUp() override {
        login("proj");
        api.on("GET", "/v1/projects/proj/apps",
               Reply::json(200, R"([{"metadata":{"id":"a0"},"spec":{"name":"api"}},
                                    {"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
        api.on("GET", kDomains, Reply::json(200, kList));
        api.on_prefix("DELETE", std::string(kDomains) + "/", Reply::empty(204));
    }
    // The list mixes odd entries to show rendering and matching: isDefault as the string "true",
    // certificate as an object or null, an entry with no id, and Shop.example.com twice (d2 and
    // d5).
    static constexpr const char* kList = R"([
        {"id":"d1","hostname":"web.example.com","isDefault":true,"dnsState":"Verified","certificate":"c-1"},
        {"id":"d2","hostname":"Shop.example.com","dnsState":"Pending","certificate":{"x":1}},
        {"id":"d3","hostname":"old.example.com","isDefault":"true","certificate":null},
        {"hostname":"noid.example.com"},
        {"id":"d5","hostname":"Shop.example.com","dnsState":"Second"}
    ])";
};

TEST_F(Domains, ListShowsStateWords) {
    RunResult r = tavro({"domains", "list", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    // cert=requested appears only for a string certificate, while an object, null or absent one
    // shows none. "(default)" needs the boolean true, and a missing dnsState shows "?".
    EXPECT_EQ(r.out,
              "web.example.com (default)  dns=Verified cert=requested\n"
              "Shop.example.com  dns=Pending cert=none\n"
              "old.example.com  dns=? cert=none\n"
              "noid.example.com  dns=? cert=none\n"
              "Shop.example.com  dns=Second cert=none\n");
    EXPECT_EQ(api.requests().size(), 2u);  // the app id, then the domains

    r = tavro({"domains", "list", "-a", "web", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    // JSON mode returns the domain array exactly as the platform sent it.
    EXPECT_EQ(Json::parse(r.out)["data"], Json::parse(kList));

    api.on("GET", kDomains, Reply::json(200, "[]"));
    r = tavro({"domains", "list", "-a", "web", "--json"});
    EXPECT_EQ(r.out, R"({"command":"domains","data":[],"ok":true})"
                     "\n");
}

TEST_F(Domains, AddSendsTheHostAsTypedAndTellsWhatToPoint) {
    api.on("POST", kDomains,
           Reply::json(201, R"({"id":"d9","hostname":"New.Example.com","dnsState":"Pending"})"));
    RunResult r = tavro({"domains", "add", "New.Example.com", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "✓ Added New.Example.com.\n"
              "  Point an A record for New.Example.com at your project's ingress VIP (the load "
              "balancer's "
              "front-end), then `tavro domains check New.Example.com`.\n");
    auto posts = api.requests("POST", kDomains);
    ASSERT_EQ(posts.size(), 1u);
    // The hostname is sent as typed, with its capitals kept.
    EXPECT_EQ(posts[0].json(), Json::parse(R"({"spec":{"hostname":"New.Example.com"}})"));

    r = tavro({"domains", "add", "New.Example.com", "-a", "web", "--json"});
    EXPECT_EQ(
        r.out,
        R"({"command":"domains","data":{"dnsState":"Pending","hostname":"New.Example.com","id":"d9"},"ok":true})"
        "\n");
}

TEST_F(Domains, AddOfADomainAlreadyPresent) {
    api.on("POST", kDomains, Reply::json(409, R"({"detail":"hostname already attached"})"));
    RunResult r = tavro({"domains", "add", "web.example.com", "-a", "web", "--json"});
    // A 409 maps to exit 5 and the error code "conflict", written to stderr in JSON mode.
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        R"({"command":"domains","error":{"code":"conflict","message":"hostname already attached"},"ok":false})"
        "\n");
}

TEST_F(Domains, RemoveDeletesTheFirstMatch) {
    RunResult r = tavro({"domains", "remove", "Shop.example.com", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Removed Shop.example.com.\n");
    // Two entries share Shop.example.com, and only the first, d2, is deleted.
    EXPECT_EQ(api.count("DELETE", std::string(kDomains) + "/d2"), 1u);
    EXPECT_EQ(api.count("DELETE", std::string(kDomains) + "/d5"), 0u);

    r = tavro({"domains", "remove", "web.example.com", "-a", "web", "--json"});
    EXPECT_EQ(r.out, R"({"command":"domains","data":{"removed":"web.example.com"},"ok":true})"
                     "\n");
}

TEST_F(Domains, RemoveIgnoresTheDeleteReply) {
    // Any DELETE success reply is accepted; its 202 status and text body are not read.
    api.on_prefix("DELETE", std::string(kDomains) + "/", Reply::text(202, "removing"));
    RunResult r = tavro({"domains", "remove", "web.example.com", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "✓ Removed web.example.com.\n");
}

TEST_F(Domains, RemoveOfWhatIsNotAttached) {
    // Hostnames match case-sensitively, so "shop" does not match "Shop". An entry with no id
    // cannot be removed. Each case exits 4 without sending a DELETE.
    for (const char* host : {"shop.example.com", "noid.example.com", "absent.example.com"}) {
        RunResult r = tavro({"domains", "remove", host, "-a", "web"});
        EXPECT_EQ(r.code, 4) << host;
        EXPECT_EQ(r.err, std::string("error: domain '") + host + "' not found\n");
    }
    for (const auto& req : api.requests()) EXPECT_NE(req.method, "DELETE");
}

TEST_F(Domains, CheckShowsOneDomain) {
    RunResult r = tavro({"domains", "check", "web.example.com", "-a", "web"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "web.example.com: dns=Verified cert=requested\n");

    r = tavro({"domains", "check", "Shop.example.com", "-a", "web", "--json"});
    EXPECT_EQ(
        r.out,
        R"({"command":"domains","data":{"certificate":{"x":1},"dnsState":"Pending","hostname":"Shop.example.com","id":"d2"},"ok":true})"
        "\n");

    // check uses the same case-sensitive match as remove.
    r = tavro({"domains", "check", "WEB.example.com", "-a", "web"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: domain 'WEB.example.com' not found\n");
    for (const auto& req : api.requests()) EXPECT_EQ(req.method, "GET");
}

TEST_F(Domains, UnknownAppOrProject) {
    RunResult r = tavro({"domains", "list", "-a", "nope"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: app 'nope' not found in project proj\n");

    // A 404 on the app list surfaces its detail as the error with exit 4, and the domains path is
    // never requested.
    api.on("GET", "/v1/projects/ghost/apps", Reply::json(404, R"({"detail":"no such project"})"));
    r = tavro({"domains", "list", "-a", "web", "--project", "ghost"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "error: no such project\n");
    EXPECT_EQ(api.count("GET", "/v1/projects/ghost/apps/a1/domains"), 0u);
}

}  // namespace
}  // namespace tavro::test
