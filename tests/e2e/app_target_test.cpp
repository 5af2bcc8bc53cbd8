// The shared start of the app commands: nothing reaches the network before the project
// and the app are known.
#include <gtest/gtest.h>

#include "harness/harness.h"
#include "session/resolve.h"

namespace {

using namespace tavro::test;  // NOLINT
using tavro::CliError;
using tavro::Exit;
using tavro::cli::GlobalOptions;

// Calls resolve_app_target in process, against the same fake API and temporary HOME.
class AppTarget : public InProcessTest {};

TEST_F(AppTarget, ResolutionErrorsComeBeforeAnyRequest) {
    // Logged in, but with no project in the options, a manifest or a saved context, the project
    // error comes first.
    login();
    GlobalOptions options;
    auto r = tavro::session::resolve_app_target(options);
    EXPECT_EQ(r.error(),
              CliError::usage(
                  "no project — pass --project, set it in app.toml, or `tavro projects use <p>`"));
    // Once a saved project exists, the missing app is reported.
    write_context(home.path, "proj");
    r = tavro::session::resolve_app_target(options);
    EXPECT_EQ(r.error(),
              CliError::usage("no app — pass -a/--app or run inside a directory with an app.toml"));
    // An app name of only blanks is still a usage error, and none of the three calls sends a
    // request.
    options.app = "  ";
    EXPECT_EQ(tavro::session::resolve_app_target(options).error().code, Exit::Usage);
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(AppTarget, NotLoggedInComesBeforeTheLookup) {
    GlobalOptions options;
    options.project = "p";
    options.app = "web";
    // Being logged out is checked before the apps lookup: an auth error, with no request.
    EXPECT_EQ(tavro::session::resolve_app_target(options).error(),
              CliError::auth("not logged in — run `tavro login` or set TAVRO_API_TOKEN"));
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(AppTarget, FindsTheAppAndItsPath) {
    login();
    write_file(cwd / "app.toml", "this is [not toml");  // a broken manifest is ignored
    // The project name "my proj" and the app id "id 1" are percent-encoded in the paths.
    api.on("GET", "/v1/projects/my%20proj/apps",
           Reply::json(200, R"([{"spec":{"name":"web"},"metadata":{"id":"id 1"}}])"));
    GlobalOptions options;
    options.project = "my proj";
    options.app = "web";
    auto t = tavro::session::resolve_app_target(options);
    ASSERT_TRUE(t.ok()) << t.error().message;
    EXPECT_EQ(t->project, "my proj");
    EXPECT_EQ(t->app, "web");
    EXPECT_EQ(t->app_id.text(), "id 1");
    EXPECT_EQ(t->base, "/v1/projects/my%20proj/apps/id%201");
    EXPECT_EQ(t->api.base, api.base());
    EXPECT_EQ(t->api.token, session_token);
    // The broken manifest was ignored rather than loaded. One request, the list, was enough.
    EXPECT_FALSE(t->manifest.has_value());
    EXPECT_EQ(api.requests().size(), 1u);
}

}  // namespace
