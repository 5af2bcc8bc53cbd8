// A HOME that is unset, empty or relative names no home folder: nothing the program keeps
// under the home is read or written, so a run in a folder where a login was planted (a
// checkout, say) trusts none of it and writes nothing there.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

// Every file under `dir` with its content, by path relative to `dir`.
std::map<std::string, std::string> files_under(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).string()] = read_file(e.path()).value_or("?");
    }
    return files;
}

class NoUsableHome : public TavroTest {
  protected:
    void SetUp() override {
        // A copy of the program in a folder of its own: configure-docker puts its helper
        // copy beside the program it runs.
        write_file(bin / "tavro", *read_file(TAVRO_BIN), 0755);
        api.on("POST", "/v1/auth/cli/pair",
               Reply::json(200, R"({"pairingId":"p-1","secret":"s","verificationUrl":"https://v/x",
                                    "interval":1,"expiresIn":60})"));
        api.on(
            "POST", "/v1/auth/cli/claim",
            Reply::json(200, R"({"status":"ready","token":"tk","refresh":"rf","account":"ac"})"));
        api.on("GET", "/v1/me", Reply::json(200, "{}"));
    }
    TempDir bin;
    FakeApi planted_api;  // where the planted login sends its requests
};

TEST_F(NoUsableHome, NothingUnderTheCurrentFolderIsReadOrWritten) {
    const std::optional<std::string> homes[] = {std::nullopt, "", "rel", "rel/"};
    for (const auto& value : homes) {
        SCOPED_TRACE(value ? "HOME='" + *value + "'" : std::string("HOME unset"));
        TempDir work;
        // A login planted where the value would lead if it were taken as it is.
        const std::string planted_home = value ? work / *value : work.path;
        write_credentials(planted_home, {planted_api.base(), "mallory", "planted-token", "rf"});
        const auto before = files_under(work.path);

        RunOptions o;
        o.cwd = work.path;
        o.env = {{"HOME", value}, {"TAVRO_API", api.base()}};
        auto run = [&](std::vector<std::string> args, std::string program = TAVRO_BIN) {
            o.program = std::move(program);
            return run_tavro(args, o);
        };

        RunResult r = run({"login", "--no-browser"}, TAVRO_QUICK_SLEEP_PROBE_BIN);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: could not save credentials: HOME not set\n");

        r = run(
            {"--project", "p", "-a", "web", "secrets", "set", "DB_PASSWORD=hunter2", "--stage"});
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.err, "error: not logged in — run `tavro login` or set TAVRO_API_TOKEN\n");

        r = run({"logout"});  // neither revokes the planted login nor deletes it
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: could not clear credentials: HOME not set\n");

        r = run({"projects", "use", "p"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: HOME not set\n");

        r = run({"configure-docker", "--registry", "reg.one"}, bin / "tavro");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: HOME not set\n");
        EXPECT_FALSE(file_exists(bin / "docker-credential-tavro"));

        r = run({"skill", "--install"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "error: cannot locate home dir — set HOME or pass --dir\n");

        EXPECT_EQ(files_under(work.path), before);
        EXPECT_TRUE(planted_api.requests().empty());
    }
}

// Without a home to keep a login in, `login` stops before it asks the platform for one:
// no pairing, no browser opened, no session issued only to be lost.
TEST_F(NoUsableHome, LoginAsksThePlatformForNothing) {
    write_script(bin / "xdg-open", "printf '%s' \"$1\" > '" + (bin / "opened") + "'\n");
    const std::optional<std::string> homes[] = {std::nullopt, "", "rel"};
    struct Flow {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        bool json = false;
    };
    const Flow flows[] = {
        {"pairing", {"login", "--no-browser"}, {}},
        {"browser", {"login"}, {}},
        {"over SSH", {"login"}, {{"SSH_CONNECTION", "10.0.0.1 22 10.0.0.2 22"}}},
        {"json", {"login", "--json", "--no-browser"}, {}, true},
    };
    for (const auto& value : homes) {
        for (const Flow& flow : flows) {
            SCOPED_TRACE(std::string(flow.what) + (value ? ", HOME='" + *value + "'" : ", unset"));
            TempDir work;
            RunOptions o;
            o.cwd = work.path;
            o.env = flow.env;
            o.env["HOME"] = value;
            o.env["TAVRO_API"] = api.base();
            o.env["PATH"] = bin.path + ":" + kDefaultPath;
            o.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
            o.limit = std::chrono::seconds(10);
            RunResult r = run_tavro(flow.args, o);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, flow.json
                                 ? R"({"command":"login","error":{"code":"failure","message":)"
                                   R"("could not save credentials: HOME not set"},"ok":false})"
                                   "\n"
                                 : "error: could not save credentials: HOME not set\n");
            EXPECT_TRUE(api.requests().empty());
            EXPECT_FALSE(file_exists(bin / "opened"));
            EXPECT_TRUE(files_under(work.path).empty());
        }
    }
}

// A home where the login cannot be kept (a HOME that is no folder, a file where a folder
// must be made) stops `login` before the platform is asked for a session that would be
// lost; a home that can hold it gets no file but the login itself.
TEST_F(NoUsableHome, LoginChecksThatTheLoginCanBeKeptFirst) {
    write_script(bin / "xdg-open", "printf '%s' \"$1\" > '" + (bin / "opened") + "'\n");
    TempDir homes;
    write_file(homes / "file", "a regular file\n");
    write_file(homes / "config-file/.config", "not a folder\n");
    write_file(homes / "tavro-file/.config/tavro", "not a folder\n");
    const std::string not_a_folder = std::strerror(ENOTDIR);
    const std::string cases[] = {"/dev/null", homes / "file", homes / "config-file",
                                 homes / "tavro-file"};
    struct Flow {
        std::vector<std::string> args;
        bool json;
    };
    const Flow flows[] = {{{"login", "--no-browser"}, false},
                          {{"login"}, false},
                          {{"login", "--json", "--no-browser"}, true}};
    const auto before = files_under(homes.path);
    for (const std::string& home : cases) {
        for (const auto& [args, json] : flows) {
            SCOPED_TRACE(home + " " + args.back());
            RunOptions o;
            o.env = {
                {"HOME", home}, {"TAVRO_API", api.base()}, {"PATH", bin.path + ":" + kDefaultPath}};
            o.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
            o.limit = std::chrono::seconds(10);
            RunResult r = run_tavro(args, o);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            const std::string message = "could not save credentials: " + not_a_folder;
            EXPECT_EQ(r.err, json ? R"({"command":"login","error":{"code":"failure","message":")" +
                                        message + R"("},"ok":false})" + "\n"
                                  : "error: " + message + "\n");
            EXPECT_TRUE(api.requests().empty());
            EXPECT_FALSE(file_exists(bin / "opened"));
        }
    }
    EXPECT_EQ(files_under(homes.path), before);

    TempDir fresh;
    RunOptions o;
    o.env = {{"HOME", fresh.path}, {"TAVRO_API", api.base()}};
    o.program = TAVRO_QUICK_SLEEP_PROBE_BIN;
    RunResult r = run_tavro({"login", "--no-browser"}, o);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(folder_names(fresh / ".config/tavro"), std::vector<std::string>{"credentials.json"});

    // The check takes away the folders it made: a login that fails after it leaves a home
    // as it was, whether none of the folders was there or some were.
    FakeApi refusing;  // knows no route: the pairing is refused
    TempDir bare, with_config;
    write_file(with_config / ".config/other", "kept\n");
    for (const std::string& home : {bare.path, with_config.path}) {
        SCOPED_TRACE(home);
        o.env = {{"HOME", home}, {"TAVRO_API", refusing.base()}};
        r = run_tavro({"login", "--no-browser"}, o);
        EXPECT_EQ(r.code, 8) << r.err;
    }
    EXPECT_EQ(folder_names(bare.path), std::vector<std::string>{});
    EXPECT_EQ(folder_names(with_config / ".config"), std::vector<std::string>{"other"});
}

}  // namespace
}  // namespace tavro::test
