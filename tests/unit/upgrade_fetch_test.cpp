/*
 * Tests the upgrade download functions against a fake release site. latest_version fetches
 * /version and returns its trimmed text. download_verified fetches the published sha256 for a
 * version's asset and only then the build, and compares the two digests. ReleaseSite records each
 * requested path, so the tests check which requests were made and in what order, as well as each
 * error message in full.
 */
#include <gtest/gtest.h>

#include <string>

#include "harness/fake_api.h"
#include "platform/sha256.h"
#include "upgrade/fetch.h"

namespace tavro::upgrade {
namespace {

// The release site and package registry: files by path, and 404 for any other.
struct ReleaseSite : test::FakeApi {
    // Every GET under / that serve() has not registered answers 404.
    ReleaseSite() { on_prefix("GET", "/", test::Reply::text(404, "no such file")); }
    std::string url() const { return base(); }
    // Serving a path again replaces its earlier reply, as the tests rely on when changing /version
    // or the checksum.
    void serve(const std::string& path, std::string body, int status = 200) {
        on("GET", path, test::Reply::content(status, "application/octet-stream", std::move(body)));
    }
};

const std::string kBuild = "#!/bin/sh\necho new\n";
const std::string kAsset = "tavro-x86_64-unknown-linux-gnu";
// A build lives at the base, then the version, then the asset name; the checksum is the same path
// plus .sha256.
const std::string kBuildPath = "/pkg/0.3.0/" + kAsset;

TEST(UpgradeLatestVersion, ReturnsTheTrimmedTextWithItsPrefix) {
    ReleaseSite site;
    // The trailing newline is trimmed and the "v" prefix kept.
    site.serve("/version", "v0.3.0\n");
    auto v = latest_version(site.url());
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(*v, "v0.3.0");
    // Whitespace is trimmed at both ends, the carriage return included.
    site.serve("/version", "  1.2.3-rc1 \r\n");
    EXPECT_EQ(*latest_version(site.url()), "1.2.3-rc1");
    EXPECT_EQ(site.targets(), (std::vector<std::string>{"/version", "/version"}));
}

TEST(UpgradeLatestVersion, Failures) {
    ReleaseSite site;
    const std::string url = site.url() + "/version";

    // The message quotes only the first 40 characters, escaping the newline: "<!DOCTYPE html>"
    // (15), "\n" (1), "<html><head><title>" (19) and "Relea" (5).
    site.serve("/version",
               "<!DOCTYPE html>\n<html><head><title>Release \"site\"</title></head></html>");
    auto v = latest_version(site.url());
    ASSERT_FALSE(v);
    EXPECT_EQ(
        v.error(),
        url + R"( did not return a semver (got "<!DOCTYPE html>\n<html><head><title>Relea"))");

    // Any non-success status is reported with its reason phrase, whatever the body holds.
    site.serve("/version", "0.3.0", 503);
    EXPECT_EQ(latest_version(site.url()).error(), url + " returned HTTP 503 Service Unavailable");

    site.serve("/version", "");
    EXPECT_EQ(latest_version(site.url()).error(), url + R"( did not return a semver (got ""))");

    // Bytes that are not UTF-8 are shown as the rest of the program decodes them: one
    // U+FFFD for a character cut short.
    site.serve("/version",
               "1.2\xE2\x82"
               "3");
    EXPECT_EQ(latest_version(site.url()).error(), url +
                                                      " did not return a semver (got \"1.2\uFFFD"
                                                      "3\")");

    // Nothing listens on port 1.
    auto down = latest_version("http://127.0.0.1:1");
    // The rest of the message comes from the transport error.
    ASSERT_FALSE(down);
    EXPECT_TRUE(down.error().starts_with("could not reach http://127.0.0.1:1/version: "))
        << down.error();
}

// The first field of a checksum line in the usual "digest  name" form is used, and upper-case hex
// matches the lower-case digest.
TEST(UpgradeDownloadVerified, AcceptsTheUsualChecksumFileInAnyCase) {
    ReleaseSite site;
    std::string digest = platform::sha256_hex(kBuild).value();
    std::string upper;
    for (char c : digest)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    site.serve(kBuildPath, kBuild);
    site.serve(kBuildPath + ".sha256", upper + "  " + kAsset + "\n");

    auto bytes = download_verified(site.url() + "/pkg", "0.3.0", kAsset);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, kBuild);
    // The checksum first, then the build.
    EXPECT_EQ(site.targets(), (std::vector<std::string>{kBuildPath + ".sha256", kBuildPath}));
}

TEST(UpgradeDownloadVerified, RefusesBadChecksums) {
    ReleaseSite site;
    const std::string url = site.url() + kBuildPath;
    site.serve(kBuildPath, kBuild);

    // Not a digest: refused before the build is fetched.
    site.serve(kBuildPath + ".sha256", "\n");
    auto r = download_verified(site.url() + "/pkg", "0.3.0", kAsset);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "published checksum for " + kAsset + " is not a sha256");
    EXPECT_EQ(site.targets().size(), 1u);

    // 64 characters that are not hexadecimal pass the length test and fail the comparison.
    std::string junk(64, 'z');
    // This time both files are fetched, so the total reaches 3: one from before, then the checksum
    // and the build.
    site.serve(kBuildPath + ".sha256", junk);
    r = download_verified(site.url() + "/pkg", "0.3.0", kAsset);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "checksum mismatch for " + kAsset + " (want " + junk + ", got " +
                             platform::sha256_hex(kBuild).value() + ") — refusing to install");
    EXPECT_EQ(site.targets().size(), 3u);

    // A missing build, after a good checksum.
    site.serve(kBuildPath + ".sha256", platform::sha256_hex(kBuild).value());
    // Replaces the build's reply with a 404 after a checksum that matches.
    site.serve(kBuildPath, "gone", 404);
    EXPECT_EQ(download_verified(site.url() + "/pkg", "0.3.0", kAsset).error(),
              "download failed (" + url + "): HTTP 404 Not Found");
    // A missing checksum file.
    EXPECT_EQ(
        download_verified(site.url() + "/pkg", "9.9.9", kAsset).error(),
        "download failed (" + site.url() + "/pkg/9.9.9/" + kAsset + ".sha256): HTTP 404 Not Found");
}

TEST(UpgradeDownloadVerified, AVersionCannotLeaveItsPathSegment) {
    ReleaseSite site;
    // The slashes and '?' are percent-encoded into a single segment; only the checksum is
    // requested, since it 404s.
    auto r = download_verified(site.url() + "/pkg", "1.0.0-x/../../evil?", kAsset);
    ASSERT_FALSE(r);
    EXPECT_EQ(site.targets(),
              (std::vector<std::string>{"/pkg/1.0.0-x%2F..%2F..%2Fevil%3F/" + kAsset + ".sha256"}));
}

}  // namespace
}  // namespace tavro::upgrade
