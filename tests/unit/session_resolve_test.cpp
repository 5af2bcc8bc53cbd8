/*
 * Tests how the project and app for a command are resolved. The project comes from the flag, then
 * the manifest, then the saved context file. The app comes from the flag, then the manifest. A
 * value that is set stops the search even when it is blank, and then resolution fails instead of
 * moving on. Values that are used come back untrimmed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/env.h"
#include "harness/files.h"
#include "harness/home.h"
#include "session/resolve.h"

namespace {

namespace test = tavro::test;
using tavro::CliError;
using tavro::cli::GlobalOptions;
using tavro::manifest::AppToml;

// The expected errors, compared whole: kind and message.
const CliError kNoProject =
    CliError::usage("no project — pass --project, set it in app.toml, or `tavro projects use <p>`");
const CliError kNoApp =
    CliError::usage("no app — pass -a/--app or run inside a directory with an app.toml");

class Resolution : public ::testing::Test {
  protected:
    void context(const std::string& text) const {
        test::write_file(test::context_path(home.path), text);
    }
    test::TempDir home;
    // Declared after home so that it is built from an existing home path; swapping the two members
    // would hand it an unset path.
    test::InProcessEnv env{home.path};
};

TEST_F(Resolution, ProjectComesFromTheFirstPresentSource) {
    context(R"({"project":"saved"})");
    GlobalOptions options;
    AppToml m;
    m.project = "from-toml";
    EXPECT_EQ(*tavro::session::resolve_project(options, nullptr), "saved");
    EXPECT_EQ(*tavro::session::resolve_project(options, &m), "from-toml");
    options.project = " flag ";
    EXPECT_EQ(*tavro::session::resolve_project(options, &m), " flag ");
    // A blank flag fails, although both the manifest and the saved file hold a project.
    options.project = " \t";
    EXPECT_EQ(tavro::session::resolve_project(options, &m).error(), kNoProject);
    options.project.reset();
    // An empty manifest project fails the same way and does not reach the saved project.
    m.project = "";
    EXPECT_EQ(tavro::session::resolve_project(options, &m).error(), kNoProject);
    m.project.reset();
    EXPECT_EQ(*tavro::session::resolve_project(options, &m), "saved");
}

TEST_F(Resolution, SavedProjectMustBeAString) {
    GlobalOptions options;
    // A wrong value type, a non-object, invalid JSON and a missing key each count as no saved
    // project.
    for (const char* text : {R"({"project":5})", "[]", "nope", R"({"other":"x"})"}) {
        context(text);
        EXPECT_EQ(tavro::session::saved_project(), std::nullopt) << text;
        EXPECT_EQ(tavro::session::resolve_project(options, nullptr).error(), kNoProject) << text;
    }
    context(R"({"project":"p","extra":1})");
    EXPECT_EQ(tavro::session::saved_project(), "p");
    unsetenv("HOME");
    EXPECT_EQ(tavro::session::saved_project(), std::nullopt);
    // An empty HOME gives no context path rather than one relative to the working directory.
    setenv("HOME", "", 1);  // not the current folder
    EXPECT_EQ(tavro::session::context_path(), std::nullopt);
}

TEST_F(Resolution, AppComesFromTheFlagElseTheManifest) {
    GlobalOptions options;
    AppToml m;
    m.app = "web";
    EXPECT_EQ(tavro::session::resolve_app(options, nullptr).error(), kNoApp);
    EXPECT_EQ(*tavro::session::resolve_app(options, &m), "web");
    options.app = "api ";
    EXPECT_EQ(*tavro::session::resolve_app(options, &m), "api ");
    options.app = "";
    EXPECT_EQ(tavro::session::resolve_app(options, &m).error(), kNoApp);
    options.app.reset();
    // A whitespace-only manifest app fails like the empty flag above.
    m.app = " ";
    EXPECT_EQ(tavro::session::resolve_app(options, &m).error(), kNoApp);
}

}  // namespace
