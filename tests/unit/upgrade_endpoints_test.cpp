// Where the upgrade looks: the asset name of the build target and the download bases.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "harness/env.h"
#include "upgrade/endpoints.h"

namespace tavro::upgrade {
namespace {

TEST(UpgradeEndpoints, AssetNameFollowsTheTarget) {
    EXPECT_EQ(asset_name(), "tavro-x86_64-unknown-linux-gnu");
    EXPECT_EQ(asset_name_for("x86_64-pc-windows-gnu"), "tavro-x86_64-pc-windows-gnu.exe");
    EXPECT_EQ(asset_name_for("riscv64gc-unknown-linux-gnu"), std::nullopt);
}

TEST(UpgradeEndpoints, OverridesWinAndLoseTrailingSlashes) {
    test::ScopedEnv env;
    env.set("TAVRO_CLI_BASE", "https://example.test/cli//").set("TAVRO_PKG_BASE", "");
    EXPECT_EQ(cli_base(), "https://example.test/cli");
    EXPECT_EQ(pkg_base(), "");                               // set and empty is still used
    env.set("TAVRO_CLI_BASE", "https://example.test/\xff");  // not UTF-8: ignored
    EXPECT_EQ(cli_base(), std::string(TAVRO_DEFAULT_CLI_BASE));
    env.unset("TAVRO_CLI_BASE").unset("TAVRO_PKG_BASE");
    EXPECT_EQ(cli_base(), std::string(TAVRO_DEFAULT_CLI_BASE));
    EXPECT_EQ(pkg_base(), std::string(TAVRO_DEFAULT_PKG_BASE));
    EXPECT_FALSE(cli_base().ends_with("/"));
    // The package registry's default is its generic-package path, not the bare host.
    EXPECT_TRUE(pkg_base().starts_with("https://")) << pkg_base();
    EXPECT_TRUE(pkg_base().ends_with("/api/packages/tavro/generic/tavro-cli")) << pkg_base();
}

}  // namespace
}  // namespace tavro::upgrade
