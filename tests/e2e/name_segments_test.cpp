// Names and ids placed in request paths: whatever a project name typed by the user or an
// id given by the server holds (dots alone, slashes, backslashes), every request stays
// under the resource it names, and an id that is empty (which would name the collection)
// is never sent. The registry side of a static deploy is in static_deploy_test.cpp.
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

using Strings = std::vector<std::string>;

// Names that would climb or split a path, and the one segment each must become.
struct Hostile {
    // name is the text as the user types it or as the server returns it. segment is the one path
    // segment that must appear in its place.
    std::string name;
    std::string segment;
};
// Dots alone are fully escaped as %2E, so they cannot act as relative steps. Slashes and
// backslashes become %2F and %5C. Dots next to other text stay as they are, so "a/../b" becomes
// "a%2F..%2Fb".
const Hostile kHostile[] = {
    {".", "%2E"},
    {"..", "%2E%2E"},
    {"...", "%2E%2E%2E"},
    {"a/../b", "a%2F..%2Fb"},
    {"../../q/apps/other", "..%2F..%2Fq%2Fapps%2Fother"},
    {"a\\b", "a%5Cb"},
};

class NameSegments : public TavroTest {
  protected:
    // Each test starts logged in with "proj" as the project.
    void SetUp() override { login("proj"); }

    // "METHOD /path" of every request of one successful run.
    Strings calls_of(const std::vector<std::string>& args) {
        // Requests are cleared first, so calls() returns only the requests of this run.
        api.clear_requests();
        RunResult r = tavro(args);
        // A failing run is reported, but its calls are still returned and compared.
        EXPECT_EQ(r.code, 0) << r.err;
        return api.calls();
    }
};

// Each hostile project name is given with --project. In every command's requests it must show up
// only as the one encoded segment after /v1/projects/.
TEST_F(NameSegments, AProjectNameIsOneSegment) {
    write_file(cwd / "app.toml", "app = \"web\"\n[deploy]\nimage = \"img:1\"\n");
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        const std::string p = "/v1/projects/" + h.segment;
        // Routes are registered only under the encoded prefix. A request that split or climbed the
        // path would miss them, and its call list would differ.
        api.on("GET", p + "/apps",
               Reply::json(200, R"([{"metadata":{"id":"a1"},"spec":{"name":"web"}}])"));
        api.on("POST", p + "/apps", Reply::json(201, R"({"metadata":{"id":"a1"}})"));
        api.on("GET", p + "/apps/a1", Reply::json(200, R"({"status":{"phase":"Running"}})"));
        api.on("DELETE", p + "/apps/a1", Reply::empty(204));
        api.on("GET", p + "/apps/a1/domains", Reply::json(200, "[]"));
        api.on("GET", p + "/secrets", Reply::json(200, "[]"));
        api.on("GET", p + "/service-instances", Reply::json(200, "[]"));
        api.on("GET", p + "/service-endpoints", Reply::json(200, "[]"));
        // The arguments are taken by value, so each command gets its own copy with "--project
        // <name>" put in front.
        auto in_project = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--project", h.name});
            return args;
        };

        // First "web" is resolved to a1 by listing the apps, then the app is read by that id.
        EXPECT_EQ(calls_of(in_project({"status", "-a", "web"})),
                  (Strings{"GET " + p + "/apps", "GET " + p + "/apps/a1"}));
        EXPECT_EQ(calls_of(in_project({"destroy", "-a", "web", "--yes"})),
                  (Strings{"GET " + p + "/apps", "DELETE " + p + "/apps/a1"}));
        // With --detach, deploy sends only the POST and does not read the new app's status.
        EXPECT_EQ(calls_of(in_project({"deploy", "--detach"})), (Strings{"POST " + p + "/apps"}));
        EXPECT_EQ(calls_of(in_project({"domains", "list", "-a", "web"})),
                  (Strings{"GET " + p + "/apps", "GET " + p + "/apps/a1/domains"}));
        EXPECT_EQ(calls_of(in_project({"secrets", "list", "-a", "web"})),
                  (Strings{"GET " + p + "/secrets"}));
        EXPECT_EQ(calls_of(in_project({"pg", "list"})),
                  (Strings{"GET " + p + "/service-instances", "GET " + p + "/service-endpoints"}));
    }
}

// Here the project name is ordinary, and the hostile text arrives as ids in the server's
// responses. Each id must then be placed in a later request path as one encoded segment.
TEST_F(NameSegments, AnIdFromTheServerIsOneSegment) {
    const std::string p = "/v1/projects/proj";
    // The catalog and network have ordinary ids, so `pg create` gets as far as the instance's
    // endpoints.
    api.on("GET", p + "/service-catalog",
           Reply::json(200, R"([{"metadata":{"id":"off"},"spec":{"name":"postgres"}}])"));
    api.on("GET", p + "/networks",
           Reply::json(200, R"([{"metadata":{"id":"n-1"},"spec":{"default":true}}])"));
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        // Every object the server lists has the hostile id.
        auto one = [&](const char* name) {
            return Reply::json(
                200,
                Json::array({Json{{"metadata", {{"id", h.name}}}, {"spec", {{"name", name}}}}}));
        };
        const std::string app = p + "/apps/" + h.segment;
        const std::string secret = p + "/secrets/" + h.segment;
        const std::string db = p + "/service-instances/" + h.segment;
        const std::string org = "/v1/orgs/" + h.segment;
        api.on("GET", p + "/apps", one("web"));
        api.on("GET", app, Reply::json(200, R"({"status":{"phase":"Running"}})"));
        api.on("DELETE", app, Reply::empty(204));
        // Domains carry their id in a top-level "id" member rather than under metadata.
        api.on("GET", app + "/domains",
               Reply::json(200, Json::array({Json{{"id", h.name}, {"hostname", "x.example"}}})));
        api.on("DELETE", app + "/domains/" + h.segment, Reply::empty(204));
        // Both secrets share the hostile id. "app-web" is the one `secrets set -a web` uses, and
        // "svc-shop" is the one `pg uri shop` uses.
        api.on("GET", p + "/secrets",
               Reply::json(
                   200,
                   Json::array(
                       {Json{{"metadata", {{"id", h.name}}}, {"spec", {{"name", "app-web"}}}},
                        Json{{"metadata", {{"id", h.name}}}, {"spec", {{"name", "svc-shop"}}}}})));
        api.on("POST", secret + "/reveal", Reply::json(200, R"({"data":{"uri":"postgres://x"}})"));
        api.on("PATCH", secret, Reply::json(200, "{}"));
        api.on("GET", p + "/service-instances", one("shop"));
        api.on("DELETE", db, Reply::empty(204));
        api.on("GET", db + "/endpoints", Reply::json(200, "[]"));
        api.on("POST", db + "/endpoints", Reply::json(201, "{}"));
        api.on("GET", "/v1/orgs",
               Reply::json(200, Json::array({Json{{"metadata", {{"id", h.name}}}}})));
        api.on("GET", org + "/projects", Reply::json(200, "[]"));

        EXPECT_EQ(calls_of({"destroy", "-a", "web", "--yes"}),
                  (Strings{"GET " + p + "/apps", "DELETE " + app}));
        EXPECT_EQ(calls_of({"status", "-a", "web"}), (Strings{"GET " + p + "/apps", "GET " + app}));
        EXPECT_EQ(calls_of({"domains", "remove", "x.example", "-a", "web"}),
                  (Strings{"GET " + p + "/apps", "GET " + app + "/domains",
                           "DELETE " + app + "/domains/" + h.segment}));
        // With --stage, the expected calls list the secrets, reveal the app's secret, list again,
        // and then patch the same secret.
        EXPECT_EQ(calls_of({"secrets", "set", "A=1", "-a", "web", "--stage"}),
                  (Strings{"GET " + p + "/secrets", "POST " + secret + "/reveal",
                           "GET " + p + "/secrets", "PATCH " + secret}));
        EXPECT_EQ(calls_of({"pg", "uri", "shop"}),
                  (Strings{"GET " + p + "/secrets", "POST " + secret + "/reveal"}));
        // "shop" already exists in the listing, so no instance is posted. The run goes on to list
        // and then create the instance's endpoints under its encoded id.
        EXPECT_EQ(calls_of({"pg", "create", "shop", "--detach"}),
                  (Strings{"GET " + p + "/service-catalog", "GET " + p + "/service-instances",
                           "GET " + p + "/networks", "GET " + db + "/endpoints",
                           "POST " + db + "/endpoints"}));
        EXPECT_EQ(calls_of({"pg", "destroy", "shop", "--yes"}),
                  (Strings{"GET " + p + "/service-instances", "DELETE " + db}));
        // The projects of each organisation are read under the organisation's encoded id.
        EXPECT_EQ(calls_of({"projects", "list"}),
                  (Strings{"GET /v1/orgs", "GET " + org + "/projects"}));
    }
}

// An empty id would turn a path such as /apps/<id> into the collection itself. Each command must
// stop with code 1 and "bad response: the <what> has no id" before sending that request.
TEST_F(NameSegments, AnEmptyIdFromTheServerIsNeverSent) {
    const std::string p = "/v1/projects/proj";
    write_file(cwd / "app.toml", "app = \"web\"\n[deploy]\nimage = \"img:1\"\n");
    // "web" and every secret, domain and database have the empty id (or, for
    // the database "bare" and the ordered one, none, which counts as the empty id there).
    api.on("GET", p + "/apps", Reply::json(200, R"([{"metadata":{"id":""},"spec":{"name":"web"}},
                                {"metadata":{"id":"a1"},"spec":{"name":"shop"}}])"));
    api.on("POST", p + "/apps", Reply::json(201, R"({"metadata":{"id":""}})"));
    api.on("GET", p + "/apps/a1/domains",
           Reply::json(200, R"([{"id":"","hostname":"x.example"}])"));
    api.on("GET", p + "/secrets",
           Reply::json(200, R"([{"metadata":{"id":""},"spec":{"name":"app-web"}},
                                {"metadata":{"id":""},"spec":{"name":"svc-shop"}}])"));
    api.on("GET", p + "/service-catalog",
           Reply::json(200, R"([{"metadata":{"id":"off"},"spec":{"name":"postgres"}}])"));
    // "shop" has an empty id, and "bare" has no metadata at all.
    api.on("GET", p + "/service-instances",
           Reply::json(200, R"([{"metadata":{"id":""},"spec":{"name":"shop"}},
                                {"spec":{"name":"bare"}}])"));
    api.on("POST", p + "/service-instances", Reply::json(201, "{}"));
    api.on("GET", p + "/networks",
           Reply::json(200, R"([{"metadata":{"id":"n-1"},"spec":{"default":true}}])"));
    api.on("GET", "/v1/orgs",
           Reply::json(200, R"([{"metadata":{"id":""}},{"metadata":{"id":"o1"}}])"));
    api.on("GET", "/v1/orgs/o1/projects", Reply::json(200, R"([{"metadata":{"id":"p1"}}])"));

    const std::string apps = "GET " + p + "/apps";
    const std::string instances = "GET " + p + "/service-instances";
    const std::string order_steps[] = {"GET " + p + "/service-catalog", instances};
    // calls holds every request expected before the run stops. what is the noun the error message
    // must name.
    struct Case {
        Strings args;
        Strings calls;
        std::string what;
    } cases[] = {
        {{"status", "-a", "web"}, {apps}, "app"},
        {{"destroy", "-a", "web", "--yes"}, {apps}, "app"},
        {{"diff"}, {apps}, "app"},
        {{"deploy"}, {"POST " + p + "/apps"}, "app"},
        {{"domains", "remove", "x.example", "-a", "shop"},
         {apps, "GET " + p + "/apps/a1/domains"},
         "domain"},
        {{"secrets", "set", "A=1", "-a", "web", "--stage"}, {"GET " + p + "/secrets"}, "secret"},
        {{"pg", "uri", "shop"}, {"GET " + p + "/secrets"}, "secret"},
        {{"pg", "destroy", "shop", "--yes"}, {instances}, "database"},
        {{"pg", "destroy", "bare", "--yes"}, {instances}, "database"},
        {{"pg", "failover", "shop", "on"}, {instances}, "database"},
        {{"pg", "create", "shop", "--detach"},
         {order_steps[0], order_steps[1], "GET " + p + "/networks"},
         "database"},
        {{"pg", "create", "fresh"},
         {order_steps[0], order_steps[1], "POST " + p + "/service-instances",
          "GET " + p + "/networks"},
         "database"},
    };
    // The command line is traced so a failing case can be told apart. Each run must exit 1, print
    // the expected message and make exactly the listed requests.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        api.clear_requests();
        RunResult r = tavro(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: bad response: the " + c.what + " has no id\n");
        EXPECT_EQ(api.calls(), c.calls);
    }

    // An organisation without an id is passed over, as one without the member is.
    api.clear_requests();
    // In `projects list`, an organisation whose id is empty is skipped rather than treated as an
    // error. Only o1 is queried, and its project p1 is printed.
    RunResult r = tavro({"projects", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "p1\n");
    EXPECT_EQ(api.calls(), (Strings{"GET /v1/orgs", "GET /v1/orgs/o1/projects"}));
}

}  // namespace
}  // namespace tavro::test
