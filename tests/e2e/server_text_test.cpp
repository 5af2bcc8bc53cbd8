// The platform's texts in human output: a terminal is shown their control characters and
// direction marks escaped, wherever a command prints them; --json carries them unchanged,
// and log rows keep them as the app wrote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace tavro::test {
namespace {

// A text holding an escape sequence, C1 controls (NEL, CSI) as UTF-8, the right-to-left
// override and mark, a tab and a line feed: as the JSON of a reply carries it, and as the
// terminal must be shown it.
constexpr const char* kEvil = R"(a\u001b[31mb\u0085c\u009bd\u202ee\u200ff\tg\nh)";
const std::string kShown = R"(a\u{1b}[31mb\u{85}c\u{9b}d\u{202e}e\u{200f}f\tg\nh)";
const std::string kEvilText = Json::parse(std::string("\"") + kEvil + "\"").get<std::string>();

// `body` with every "E" in a string replaced by the evil text.
std::string with_evil(std::string body) {
    for (std::size_t at; (at = body.find("\"E\"")) != std::string::npos;)
        body.replace(at, 3, std::string("\"") + kEvil + "\"");
    return body;
}

class ServerText : public AppTest {};

TEST_F(ServerText, IsEscapedInEveryHumanListing) {
    struct Route {
        std::string path;
        std::string body;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Route> routes;
        std::string out;
    };
    const std::string& s = kShown;
    const Case cases[] = {
        {{"status", "-a", "web"},
         {{kWeb,
           R"({"spec":{"replicas":1},"status":{"phase":"E","url":"E","message":"E",
               "currentVersion":2,"replicasReady":1}})"}},
         "app:      web\nphase:    " + s + "\nversion:  v2\nreplicas: 1/1\nurl:      " + s +
             "\nmessage:  " + s + "\n"},
        {{"releases", "-a", "web"},
         {{std::string(kWeb) + "/deployments",
           R"([{"version":1,"outcome":"E","image":"E","createdBy":"E"}])"}},
         "v1   " + s + " " + s + "  " + s + "\n"},
        {{"runs", "-a", "web"},
         {{std::string(kWeb) + "/runs", R"([{"name":"E","status":"E"}])"}},
         s + " " + s + "\n"},
        {{"events", "-a", "web"},
         {{std::string(kWeb) + "/events", R"([{"at":1,"kind":"E","message":"E"}])"}},
         s + "  " + s + "\n"},
        {{"open", "-a", "web"}, {{kWeb, R"({"status":{"url":"E"}})"}}, s + "\n"},
        {{"domains", "list", "-a", "web"},
         {{std::string(kWeb) + "/domains", R"([{"hostname":"E","dnsState":"E"}])"}},
         s + "  dns=" + s + " cert=none\n"},
        {{"secrets", "list", "-a", "web"},
         {{"/v1/projects/proj/secrets", R"([{"spec":{"name":"app-web","keys":["E"]}}])"}},
         s + "\n"},
        {{"projects", "list"},
         {{"/v1/orgs", R"([{"metadata":{"id":"o1"}}])"},
          {"/v1/orgs/o1/projects", R"([{"metadata":{"id":"E"}}])"}},
         s + "\n"},
        {{"pg", "list"},
         {{"/v1/projects/proj/service-instances",
           R"([{"metadata":{"id":"i-1"},"spec":{"name":"E"},"status":{"phase":"E"}}])"},
          {"/v1/projects/proj/service-endpoints",
           R"([{"spec":{"instance":"i-1"},"status":{"vip":"E"}}])"}},
         s + " " + s + " " + s + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        for (const Route& route : c.routes)
            api.on("GET", route.path, Reply::json(200, with_evil(route.body)));
        RunResult r = tavro(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Lines that print a text of the platform beside the program's own: a started run, the
// detail of an error (an escaped line feed cannot forge a second line), --json unchanged.
TEST_F(ServerText, IsEscapedBesideTheProgramsOwnText) {
    api.on("POST", std::string(kWeb) + "/runs", Reply::json(200, with_evil(R"({"name":"E"})")));
    RunResult run = tavro({"run", "-a", "web", "--", "true"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "✓ Started run " + kShown + " for web.\n");

    api.on("GET", kWeb, Reply::json(409, with_evil(R"({"detail":"E"})")));
    RunResult err = tavro({"status", "-a", "web"});
    EXPECT_EQ(err.code, 5);
    EXPECT_EQ(err.out, "");
    EXPECT_EQ(err.err, "error: " + kShown + "\n");
    RunResult err_json = tavro({"status", "-a", "web", "--json"});
    EXPECT_EQ(err_json.err, error_envelope("status", "conflict", kEvilText));

    // The account saved at login and the label the platform gives it.
    account = kEvilText;
    save_session(make_jwt(unix_now() + 3030));
    api.on("GET", "/v1/me", Reply::json(200, with_evil(R"({"displayName":"E"})")));
    RunResult who = tavro({"whoami"});
    EXPECT_EQ(who.code, 0) << who.err;
    EXPECT_EQ(who.out.substr(0, who.out.find('\n') + 1),
              "Account:  " + kShown + "  (" + kShown + ")\n");

    const std::string app = with_evil(R"({"status":{"phase":"E"}})");
    api.on("GET", kWeb, Reply::json(200, app));
    RunResult json = tavro({"status", "-a", "web", "--json"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, envelope("status", dump_compact(Json::parse(app))));
}

// Log rows are printed as the app wrote them, escape sequences included (an app's own
// colours reach the terminal).
TEST_F(ServerText, LogRowsKeepTheirControlCharacters) {
    api.on("GET", "/v1/logs",
           Reply::json(
               200, R"([{"id":"a","createdAt":1700000000123456789,"level":"info","process":"web",)"
                    R"("message":"\u001b[32mok\u001b[0m\u202e\u009b"}])"));
    RunResult r = tavro({"logs", "-a", "web", "--since", "2h", "--utc"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2023-11-14T22:13:20.123Z INFO   web" + std::string(12, ' ') +
                         "\x1b[32mok\x1b[0m\u202e\u009b\n");
}

}  // namespace
}  // namespace tavro::test
