#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/env.h"
#include "harness/files.h"
#include "harness/home.h"
#include "session/resolve.h"

namespace {

namespace test = tavro::test;
using tavro::AppToml;
using tavro::Cli;
using tavro::CliError;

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
    test::InProcessEnv env{home.path};
};

TEST_F(Resolution, ProjectComesFromTheFirstPresentSource) {
    context(R"({"project":"saved"})");
    Cli cli;
    AppToml m;
    m.project = "from-toml";
    EXPECT_EQ(*tavro::resolve_project(cli, nullptr), "saved");
    EXPECT_EQ(*tavro::resolve_project(cli, &m), "from-toml");
    cli.project = " flag ";
    EXPECT_EQ(*tavro::resolve_project(cli, &m), " flag ");
    cli.project = " \t";
    EXPECT_EQ(tavro::resolve_project(cli, &m).error(), kNoProject);
    cli.project.reset();
    m.project = "";
    EXPECT_EQ(tavro::resolve_project(cli, &m).error(), kNoProject);
    m.project.reset();
    EXPECT_EQ(*tavro::resolve_project(cli, &m), "saved");
}

TEST_F(Resolution, SavedProjectMustBeAString) {
    Cli cli;
    for (const char* text : {R"({"project":5})", "[]", "nope", R"({"other":"x"})"}) {
        context(text);
        EXPECT_EQ(tavro::saved_project(), std::nullopt) << text;
        EXPECT_EQ(tavro::resolve_project(cli, nullptr).error(), kNoProject) << text;
    }
    context(R"({"project":"p","extra":1})");
    EXPECT_EQ(tavro::saved_project(), "p");
    unsetenv("HOME");
    EXPECT_EQ(tavro::saved_project(), std::nullopt);
    setenv("HOME", "", 1);
    EXPECT_EQ(tavro::context_path(), ".config/tavro/context.json");
}

TEST_F(Resolution, AppComesFromTheFlagElseTheManifest) {
    Cli cli;
    AppToml m;
    m.app = "web";
    EXPECT_EQ(tavro::resolve_app(cli, nullptr).error(), kNoApp);
    EXPECT_EQ(*tavro::resolve_app(cli, &m), "web");
    cli.app = "api ";
    EXPECT_EQ(*tavro::resolve_app(cli, &m), "api ");
    cli.app = "";
    EXPECT_EQ(tavro::resolve_app(cli, &m).error(), kNoApp);
    cli.app.reset();
    m.app = " ";
    EXPECT_EQ(tavro::resolve_app(cli, &m).error(), kNoApp);
}

}  // namespace
