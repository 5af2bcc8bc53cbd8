// `tavro upgrade` end to end: a copy of the real binary in a temporary folder upgrades
// itself from a release site and package registry served on 127.0.0.1.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

// The asset name is part of both the build path and the line in its .sha256 file.
const std::string kAsset = "tavro-x86_64-unknown-linux-gnu";
// The new "build": a script, so the upgraded file can be run and recognised.
const std::string kStandIn = "#!/bin/sh\necho \"tavro stand-in $*\"\n";
// {} marks where hint() puts the install folder.
const std::string kHint =
    "If {} is not writable by you, re-run with sudo or reinstall with: curl -fsSL " +
    std::string(TAVRO_DEFAULT_CLI_BASE) + " | sh";

// Hex SHA-256 through OpenSSL EVP_Digest. Each digest byte becomes two lowercase digits, high
// nibble first (0xab gives "ab"), so 32 bytes give 64 characters.
std::string sha256(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        static const char* k = "0123456789abcdef";
        hex += k[d[i] >> 4];
        hex += k[d[i] & 15];
    }
    return hex;
}

// The fake API plays the release site ("/version") and the package registry ("/pkg/...").
class Upgrade : public TavroTest {
  protected:
    // A copy of the real binary goes to install/bin/tavro with mode 0755, and its bytes are kept
    // for expect_unchanged. By default 0.3.0 is announced and published.
    void SetUp() override {
        fs::permissions(install.path, fs::perms(0755));
        bin = fs::path(install.path) / "bin";
        fs::create_directories(bin);
        exe = bin / "tavro";
        fs::copy_file(TAVRO_BIN, exe);
        fs::permissions(exe, fs::perms(0755));
        original = read_file(exe);
        api.on("GET", "/version", Reply::text(200, "0.3.0\n"));
        publish("0.3.0", kStandIn);
    }

    // Serves the build and its checksum file. The default checksum line is "<hex>  <asset>" with
    // two spaces; a non-empty sum replaces it, for example to serve a wrong checksum.
    void publish(const std::string& version, const std::string& build, std::string sum = "") {
        std::string path = "/pkg/" + version + "/" + kAsset;
        api.on("GET", path, Reply::text(200, build));
        api.on("GET", path + ".sha256",
               Reply::text(200, sum.empty() ? sha256(build) + "  " + kAsset + "\n" : sum));
    }
    void announce(const std::string& text) { api.on("GET", "/version", Reply::text(200, text)); }
    std::string build_url(const std::string& version) const {
        return api.base() + "/pkg/" + version + "/" + kAsset;
    }

    // Points the release site and package registry at the fake API, and runs the copy rather than
    // TAVRO_BIN.
    RunOptions env() const {
        RunOptions o =
            options({{"TAVRO_CLI_BASE", api.base()}, {"TAVRO_PKG_BASE", api.base() + "/pkg/"}});
        o.program = exe.string();
        return o;
    }
    RunResult run(const std::vector<std::string>& args) const { return run_tavro(args, env()); }

    // Both the bytes and the mode must match the copy made in SetUp.
    void expect_unchanged() const {
        EXPECT_TRUE(read_file(exe) == original) << "the executable was changed";
        EXPECT_EQ(file_mode(exe.string()), 0755u);
    }
    // Replaces only the first "{}" in kHint with dir.
    static std::string hint(const fs::path& dir) {
        std::string h = kHint;
        h.replace(h.find("{}"), 2, dir.string());
        return h;
    }

    TempDir install;
    fs::path bin, exe;
    std::optional<std::string> original;
};

// The copied binary reports 0.2.1. The checksum is fetched before the build.
TEST_F(Upgrade, InstallsThePublishedBuildWhichThenRuns) {
    RunResult r = run({"upgrade"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "downloading tavro 0.3.0 (" + kAsset + ") ...\n" + "tavro 0.2.1 -> 0.3.0  (" +
                         exe.string() + ")\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(api.targets(),
              (std::vector<std::string>{"/version", "/pkg/0.3.0/" + kAsset + ".sha256",
                                        "/pkg/0.3.0/" + kAsset}));
    // The upgraded file is the served build, keeps its mode, and nothing else is left.
    EXPECT_EQ(read_file(exe), kStandIn);
    EXPECT_EQ(file_mode(exe.string()), 0755u);
    // No temporary or aside file remains next to the upgraded one.
    EXPECT_EQ(folder_names(bin), std::vector<std::string>{"tavro"});
    RunResult after = run({"--version"});
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(after.out, "tavro stand-in --version\n");
}

// A regular-file copy named docker-credential-tavro next to the executable is replaced as well,
// and reported as credentialHelper.
TEST_F(Upgrade, JsonReportsTheRefreshedHelperCopy) {
    fs::path helper = bin / "docker-credential-tavro";
    fs::copy_file(exe, helper);
    RunResult r = run({"--json", "upgrade"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, R"({"command":"upgrade","data":{"changed":true,"credentialHelper":")" +
                         helper.string() + R"(","current":"0.2.1","latest":"0.3.0","path":")" +
                         exe.string() + R"("},"ok":true})" + "\n");
    EXPECT_EQ(read_file(helper), kStandIn);
    EXPECT_EQ(folder_names(bin), (std::vector<std::string>{"docker-credential-tavro", "tavro"}));
}

// A symlink helper is neither rewritten nor reported. Then, with the real binary restored and the
// helper a plain copy, the run ends with the refresh line.
TEST_F(Upgrade, HelperLinkIsLeftAlone) {
    fs::path helper = bin / "docker-credential-tavro";
    fs::create_symlink("tavro", helper);
    RunResult r = run({"upgrade"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("refreshed credential helper"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_symlink(helper));
    EXPECT_EQ(fs::read_symlink(helper), "tavro");

    fs::remove(helper);
    fs::copy_file(TAVRO_BIN, exe, fs::copy_options::overwrite_existing);
    fs::copy_file(TAVRO_BIN, helper);
    r = run({"upgrade"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("refreshed credential helper: " + helper.string() + "\n")) << r.out;
}

// --check only reads /version, once per run. With an explicit --version it makes no request at
// all, and "v9.9.9" is reported as 9.9.9. --force does not change a check.
TEST_F(Upgrade, CheckOnlyReports) {
    struct Case {
        std::string published;
        std::vector<std::string> args;
        std::string out;
        std::size_t requests;
    };
    const Case cases[] = {
        {"0.3.0",
         {"upgrade", "--check"},
         "tavro 0.2.1 — 0.3.0 is available (run: tavro upgrade)\n",
         1},
        {"0.2.1", {"upgrade", "--check"}, "tavro 0.2.1 — up to date\n", 1},
        {"0.2.1", {"upgrade", "--check", "--force"}, "tavro 0.2.1 — up to date\n", 1},
        {"0.3.0",
         {"--json", "upgrade", "--check"},
         R"({"command":"upgrade","data":{"current":"0.2.1","latest":"0.3.0","upgradeAvailable":true},"ok":true})"
         "\n",
         1},
        {"0.3.0",
         {"--json", "upgrade", "--check", "--version", "v9.9.9"},
         R"({"command":"upgrade","data":{"current":"0.2.1","latest":"9.9.9","upgradeAvailable":true},"ok":true})"
         "\n",
         0},
    };
    for (const auto& c : cases) {
        announce(c.published + "\n");
        std::size_t before = api.targets().size();
        RunResult r = run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(api.targets().size() - before, c.requests) << c.out;
    }
    expect_unchanged();
}

TEST_F(Upgrade, NothingToDoUnlessForcedOrNamed) {
    // The same version: nothing is fetched at all.
    RunResult r = run({"upgrade", "--version", " v0.2.1 "});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "tavro 0.2.1 — already up to date\n");
    EXPECT_TRUE(api.targets().empty());

    // An older published version is not installed on its own.
    announce("0.2.0\n");
    r = run({"--json", "upgrade"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        R"({"command":"upgrade","data":{"changed":false,"current":"0.2.1","latest":"0.2.0"},"ok":true})"
        "\n");
    r = run({"upgrade"});
    EXPECT_EQ(r.out,
              "tavro 0.2.1 is newer than the published 0.2.0 — not downgrading (use --force, or "
              "--version 0.2.0)\n");
    // Only the published version was read, once per run; no build was fetched.
    EXPECT_EQ(api.targets(), (std::vector<std::string>{"/version", "/version"}));
    expect_unchanged();
}

TEST_F(Upgrade, ForceReinstallsAndVersionInstallsAnOlderBuild) {
    publish("0.2.1", kStandIn);
    // "vv0.2.1" is also read as 0.2.1. --force installs it even though it is the current version.
    RunResult r = run({"upgrade", "--version", "vv0.2.1", "--force"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "downloading tavro 0.2.1 (" + kAsset + ") ...\ntavro 0.2.1 -> 0.2.1  (" +
                         exe.string() + ")\n");
    EXPECT_EQ(read_file(exe), kStandIn);

    // Restores the real binary so the current version is 0.2.1 again before the older build is
    // named.
    fs::copy_file(TAVRO_BIN, exe, fs::copy_options::overwrite_existing);
    publish("0.2.0", kStandIn);
    r = run({"upgrade", "--version", "0.2.0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "downloading tavro 0.2.0 (" + kAsset + ") ...\ntavro 0.2.1 -> 0.2.0  (" +
                         exe.string() + ")\n");
    EXPECT_EQ(run({}).out, "tavro stand-in \n");
}

TEST_F(Upgrade, NetworkFailuresChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    publish("0.3.0", kStandIn, std::string(64, 'a') + "  " + kAsset + "\n");
    const Case cases[] = {
        {{"upgrade", "--version", "7.7.7"},
         "download failed (" + build_url("7.7.7") + ".sha256): HTTP 404 Not Found"},
        {{"upgrade", "--version", "not-a-version"},
         "download failed (" + build_url("not-a-version") + ".sha256): HTTP 404 Not Found"},
        {{"upgrade"},
         "checksum mismatch for " + kAsset + " (want " + std::string(64, 'a') + ", got " +
             sha256(kStandIn) + ") — refusing to install"},
    };
    // Every case exits 8 after printing the downloading line. A missing checksum file fails before
    // the build is fetched.
    for (const auto& c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.code, 8);
        EXPECT_EQ(r.err, "error: " + c.error + "\n");
        EXPECT_TRUE(r.out.starts_with("downloading tavro ")) << r.out;
    }
    // A /version body that is not a semver is a network error, with the body quoted in the
    // message.
    announce("<html>maintenance</html>");
    RunResult r = run({"--json", "upgrade"});
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        R"({"command":"upgrade","error":{"code":"network","message":")" + api.base() +
            R"x(/version did not return a semver (got \"<html>maintenance</html>\")"},"ok":false})x"
            "\n");
    expect_unchanged();
    EXPECT_EQ(folder_names(bin), std::vector<std::string>{"tavro"});
}

// The published checksum comes chunked, followed by trailer lines without end: they are
// read no further than the header lines' bound.
TEST_F(Upgrade, ChecksumTrailersWithoutEndAreBounded) {
    // One 0x40 = 64-byte chunk, then the terminating 0 chunk, then trailer lines of about 1013
    // bytes each until the reply reaches 64 MiB (64u << 20).
    std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" +
                        std::string(64, 'a') + "\r\n0\r\n";
    const std::string line = "X-Trailer: " + std::string(1000, 't') + "\r\n";
    while (reply.size() < (64u << 20)) reply += line;
    RawServer server({reply});
    RunOptions o = env();
    o.env["TAVRO_PKG_BASE"] = server.base() + "/pkg/";
    RunResult r = run_tavro({"upgrade", "--version", "0.3.0"}, o);
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.err, "error: bad checksum response: response header too large\n");
    expect_unchanged();
}

TEST_F(Upgrade, ReplaceThatCannotMoveTheOldFileAsideLeavesItInPlace) {
    // A non-empty directory where the aside copy goes: the rename fails, also for root.
    fs::create_directories(bin / "tavro.old" / "keep");
    RunResult r = run({"upgrade"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: could not move the running executable aside: Is a directory\n  " +
                         hint(bin) + "\n");
    expect_unchanged();
    EXPECT_EQ(folder_names(bin), (std::vector<std::string>{"tavro", "tavro.old"}));
    RunResult again = run({"--version"});
    EXPECT_EQ(again.out, "tavro 0.2.1\n");
}

TEST_F(Upgrade, FolderNotWritableEndsWithTheHint) {
    // Root writes anywhere, so the run drops to an unprivileged user instead.
    std::vector<std::string> args{"upgrade"};
    RunOptions o = env();
    // As root, setpriv drops to uid and gid 65534 with no supplementary groups; otherwise the
    // folder is made read-only with 0555.
    if (::geteuid() == 0) {
        args = {"--reuid=65534", "--regid=65534", "--clear-groups", exe.string(), "upgrade"};
        o.program = "/usr/bin/setpriv";
    } else {
        fs::permissions(bin, fs::perms(0555));
    }
    RunResult r = run_tavro(args, o);
    // The folder is made writable again right after the run, before the checks.
    fs::permissions(bin, fs::perms(0755));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: could not write to " + bin.string() + ": Permission denied\n  " +
                         hint(bin) + "\n");
    expect_unchanged();
    EXPECT_EQ(folder_names(bin), std::vector<std::string>{"tavro"});
}

}  // namespace
}  // namespace tavro::test
