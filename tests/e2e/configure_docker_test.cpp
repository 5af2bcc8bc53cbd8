// `configure-docker`: the Docker client configuration and the helper copy, checked with a
// real container tool (skopeo) against a small registry that demands credentials.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

// A registry that answers only requests carrying the expected Basic credentials.
struct AuthRegistry : FakeApi {
    explicit AuthRegistry(const std::string& expected_auth) {
        on_prefix("*", "/", [expected_auth](const Recorded& req) {
            if (req.header("Authorization").value_or("") != expected_auth) {
                return Reply::empty(401).with_header("WWW-Authenticate", "Basic realm=\"test\"");
            }
            if (req.path == "/v2/") return Reply::json(200, "{}");
            return Reply::content(200, "application/vnd.oci.image.manifest.v1+json", kManifest);
        });
    }
    // The Authorization header of every request ("" when none), in order.
    std::vector<std::string> seen() const {
        std::vector<std::string> out;
        for (const Recorded& r : requests()) out.push_back(r.header("Authorization").value_or(""));
        return out;
    }
    static constexpr const char* kManifest =
        R"({"schemaVersion":2,"mediaType":"application/vnd.oci.image.manifest.v1+json",)"
        R"("config":{"mediaType":"application/vnd.oci.empty.v1+json",)"
        R"("digest":"sha256:44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a","size":2},)"
        R"("layers":[]})";
};

class ConfigureDocker : public TavroTest {
  protected:
    void SetUp() override {
        // A copy of the program in a folder of its own: the helper copy goes beside it.
        write_file(bin / "tavro", *read_file(TAVRO_BIN), 0755);
    }
    RunResult configure(std::vector<std::string> args, RunOptions extra = {}) const {
        args.insert(args.begin(), "configure-docker");
        extra.program = bin / "tavro";
        // Each run copies and flushes the whole executable (hundreds of MB in the
        // sanitizer build), which a busy machine makes slow.
        extra.limit = std::chrono::seconds(120);
        return tavro(args, std::move(extra));
    }
    std::string config_path() const { return home / ".docker/config.json"; }
    std::string shim_path() const { return bin / "docker-credential-tavro"; }
    // skopeo fetching the manifest of `image` (registry/name:tag) with the credentials this
    // program's helper gives it, found on PATH beside the program.
    RunResult skopeo_inspect(const std::string& image) const {
        RunOptions sk;
        sk.program = "/usr/bin/skopeo";
        sk.env["PATH"] = bin.path + ":" + kDefaultPath;
        sk.env["TAVRO_API_TOKEN"] = "sa-key-1";
        return tavro({"inspect", "--raw", "--tls-verify=false", "--authfile", config_path(),
                      "docker://" + image},
                     sk);
    }
    TempDir bin;
};

TEST_F(ConfigureDocker, SkopeoObtainsCredentialsFromTheHelperCopy) {
    AuthRegistry registry("Basic X2FwaWtleTpzYS1rZXktMQ==");  // _apikey:sa-key-1
    const std::string before =
        R"({"auths":{"other.io":{"auth":"dXNlcjpwdw=="}},"credHelpers":{"gcr.io":"gcloud"},"currentContext":"x"})";
    write_file(config_path(), before, 0640);

    RunResult r = configure({"--registry", registry.host(), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Json::parse(r.out), (Json{{"command", "configure-docker"},
                                        {"data",
                                         {{"config", config_path()},
                                          {"helper", "tavro"},
                                          {"registry", registry.host()},
                                          {"shim", shim_path()}}},
                                        {"ok", true}}));
    // Every unrelated entry is kept; pretty form, no final line end; the mode is kept.
    EXPECT_EQ(read_file(config_path()),
              "{\n"
              "  \"auths\": {\n"
              "    \"other.io\": {\n"
              "      \"auth\": \"dXNlcjpwdw==\"\n"
              "    }\n"
              "  },\n"
              "  \"credHelpers\": {\n"
              "    \"" +
                  registry.host() +
                  "\": \"tavro\",\n"
                  "    \"gcr.io\": \"gcloud\"\n"
                  "  },\n"
                  "  \"currentContext\": \"x\"\n"
                  "}");
    EXPECT_EQ(file_mode(config_path()), 0640u);
    EXPECT_EQ(read_file(shim_path()), read_file(TAVRO_BIN));
    EXPECT_EQ(file_mode(shim_path()), 0755u);

    RunResult s = skopeo_inspect(registry.host() + "/app:latest");
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_EQ(s.out, AuthRegistry::kManifest);
    auto seen = registry.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Basic X2FwaWtleTpzYS1rZXktMQ==");
}

TEST_F(ConfigureDocker, HumanMessageNewFileAndSecondRegistry) {
    RunResult r = configure({"--registry", "reg.one"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "✓ Configured docker/podman to use the tavro credential helper for reg.one.\n  helper: " +
            shim_path() + "\n");
    EXPECT_EQ(read_file(config_path()),
              "{\n  \"credHelpers\": {\n    \"reg.one\": \"tavro\"\n  }\n}");
    EXPECT_EQ(file_mode(config_path()), 0600u);

    write_file(shim_path(), "stale", 0700);  // an old copy is replaced, keeping its mode
    r = configure({"--registry", "reg.two"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(*read_file(config_path()))["credHelpers"],
              (Json{{"reg.one", "tavro"}, {"reg.two", "tavro"}}));
    EXPECT_EQ(read_file(shim_path()), read_file(TAVRO_BIN));
    EXPECT_EQ(file_mode(shim_path()), 0700u);
    // Nothing but the configuration in the folder: no temporary files left behind.
    EXPECT_EQ(folder_names(home / ".docker"), std::vector<std::string>{"config.json"});
}

// The configuration keeps every mode bit of the file it replaces; the helper copy, an
// executable, never inherits set-id bits.
TEST_F(ConfigureDocker, ReplacedConfigKeepsEveryModeBit) {
    for (unsigned mode : {02640u, 01600u, 04600u, 0644u}) {
        write_file(config_path(), "{}", mode);
        write_file(shim_path(), "stale", 06755);
        RunResult r = configure({"--registry", "reg.one"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(file_mode(config_path()), mode) << std::oct << mode;
        EXPECT_EQ(file_mode(shim_path()), 0755u);
    }
}

TEST_F(ConfigureDocker, ConfigThatIsNotAnObjectIsLeftUntouched) {
    for (const char* content :
         {"[1,2]", "\"text\"", "{\"auths\": {\"x\": {\"auth\": \"c2VjcmV0\"}", "garbage"}) {
        write_file(config_path(), content, 0600);
        RunResult r = configure({"--registry", "reg.one"});
        EXPECT_EQ(r.code, 1) << content;
        EXPECT_EQ(read_file(config_path()), content);
        EXPECT_EQ(r.err.rfind("error: cannot update " + config_path() + ": ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("c2VjcmV0"), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(shim_path()));
    }
    fs::remove(config_path());
    fs::create_directories(config_path() + "/x");  // a folder where the file belongs
    RunResult r = configure({"--registry", "reg.one", "--json"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Json::parse(r.err)["error"]["code"], "failure");
}

TEST_F(ConfigureDocker, ConfigThatCouldNotBeWrittenBackWholeIsLeftUntouched) {
    using namespace std::string_literals;
    struct Case {
        std::string content;
        std::string why;
    };
    const Case cases[] = {
        {R"({"auths":{},"x":12345678901234567890123})",
         "the number at line 1, column 17 would not be written back exactly"},
        {"{\n  \"auths\": {},\n  \"ratio\": 1.10\n}",
         "the number at line 3, column 12 would not be written back exactly"},
        // The tail after a NUL byte would be lost.
        {"{\"auths\":{\"x\":{\"auth\":\"c2VjcmV0\"}}}\0{\"more\":\"stuff\"}"s,
         "it is not valid JSON"},
    };
    for (const Case& c : cases) {
        write_file(config_path(), c.content, 0600);
        RunResult r = configure({"--registry", "reg.one"});
        EXPECT_EQ(r.code, 1) << c.why;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: cannot update " + config_path() + ": " + c.why +
                             " (the file was left unchanged)\n");
        EXPECT_EQ(read_file(config_path()), c.content);
        EXPECT_FALSE(file_exists(shim_path()));
    }
}

TEST_F(ConfigureDocker, DanglingLinksGetTheirFileCreated) {
    fs::create_directories(home / ".docker");
    fs::create_directories(home / "dotfiles");
    struct Case {
        const char* name;
        std::string link_target;  // as stored in the link
        std::string file;         // the file that must appear
    };
    const Case cases[] = {
        {"relative", "../dotfiles/docker.json", home / "dotfiles/docker.json"},
        {"absolute", home / "dotfiles/abs.json", home / "dotfiles/abs.json"},
    };
    for (const Case& c : cases) {
        fs::remove(config_path());
        fs::create_symlink(c.link_target, config_path());
        RunResult r = configure({"--registry", "reg.one", "--json"});
        ASSERT_EQ(r.code, 0) << c.name << r.err;
        EXPECT_TRUE(fs::is_symlink(config_path())) << c.name;
        EXPECT_EQ(fs::read_symlink(config_path()), c.link_target) << c.name;
        EXPECT_EQ(read_file(c.file), "{\n  \"credHelpers\": {\n    \"reg.one\": \"tavro\"\n  }\n}")
            << c.name;
        EXPECT_EQ(file_mode(c.file), 0600u) << c.name;
    }
    // A chain of links ending in a missing file: the chain stays, the file appears.
    fs::remove(config_path());
    fs::create_symlink("hop.json", config_path());
    fs::create_symlink("../dotfiles/chained.json", home / ".docker/hop.json");
    RunResult r = configure({"--registry", "reg.one"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(home / ".docker/hop.json"));
    EXPECT_EQ(Json::parse(*read_file(home / "dotfiles/chained.json"))["credHelpers"],
              (Json{{"reg.one", "tavro"}}));

    // A loop ends with an error, and the links stay as they were.
    fs::remove(config_path());
    fs::remove(home / ".docker/hop.json");
    fs::create_symlink("hop.json", config_path());
    fs::create_symlink("config.json", home / ".docker/hop.json");
    r = configure({"--registry", "reg.one"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: cannot read " + config_path() + ": " + std::strerror(ELOOP) +
                         " (the file was left unchanged)\n");
    EXPECT_EQ(fs::read_symlink(config_path()), "hop.json");
    EXPECT_EQ(fs::read_symlink(home / ".docker/hop.json"), "config.json");
}

TEST_F(ConfigureDocker, HomeUnset) {
    RunOptions o;
    o.env["HOME"] = std::nullopt;
    o.env["USERPROFILE"] = home.path;
    RunResult r = configure({"--registry", "reg.one"}, o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: HOME not set\n");
    EXPECT_FALSE(file_exists(shim_path()));
}

TEST_F(ConfigureDocker, FailedCopyStillConfigures) {
    fs::create_directories(shim_path() + "/inside");  // cannot be replaced by a file
    RunResult r = configure({"--registry", "reg.one"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("✓ Configured credHelpers for reg.one, but could not create the "
                          "docker-credential-tavro "
                          "shim (",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find(
                  ").\n  Create it by hand next to tavro: ln -sfn tavro docker-credential-tavro\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Json::parse(*read_file(config_path()))["credHelpers"], (Json{{"reg.one", "tavro"}}));

    r = configure({"--registry", "reg.one", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["data"]["shim"], nullptr);
    EXPECT_EQ(folder_names(bin.path),
              (std::vector<std::string>{"docker-credential-tavro", "tavro"}));
}

TEST_F(ConfigureDocker, LinksStayLinks) {
    // A helper made by hand as a link, and a configuration kept elsewhere through a link.
    fs::create_symlink("tavro", shim_path());
    write_file(home / "dotfiles/docker.json", R"({"auths":{}})", 0644);
    fs::create_directories(home / ".docker");
    fs::create_symlink(home / "dotfiles/docker.json", config_path());

    RunResult r = configure({"--registry", "reg.one", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["data"]["shim"], shim_path());
    EXPECT_TRUE(fs::is_symlink(shim_path()));
    EXPECT_EQ(fs::read_symlink(shim_path()), "tavro");
    EXPECT_TRUE(fs::is_symlink(config_path()));
    EXPECT_EQ(Json::parse(*read_file(home / "dotfiles/docker.json")),
              Json::parse(R"({"auths":{},"credHelpers":{"reg.one":"tavro"}})"));
    EXPECT_EQ(file_mode(home / "dotfiles/docker.json"), 0644u);
}

// A helper link made by hand stays as it is, and the message says whether it serves: only
// a link that leads to this program is reported as the helper. skopeo, run through the
// link, agrees with the message each time. Where it does not serve, the message's advice
// replaces it with one that does.
TEST_F(ConfigureDocker, AHelperLinkIsTheHelperOnlyWhenItLeadsToThisProgram) {
    const std::string kAdvice = "ln -sfn tavro docker-credential-tavro";
    AuthRegistry registry("Basic X2FwaWtleTpzYS1rZXktMQ==");  // _apikey:sa-key-1
    const std::string dest = shim_path();
    struct Case {
        std::string target;  // as stored in the link
        std::string why;     // the shim error; empty when the link serves
    };
    const Case cases[] = {
        {"tavro", ""},
        {bin / "tavro", ""},
        {"hop", ""},  // a chain: hop -> tavro
        {"/nonexistent", dest + " is a symbolic link to /nonexistent, which does not exist"},
        {"gone", dest + " is a symbolic link to " + (bin / "gone") + ", which does not exist"},
        {"/bin/true", dest + " is a symbolic link to /bin/true, which is not this program"},
        {TAVRO_BIN, ""},  // another copy of the same build
        {"tavro-old",
         dest + " is a symbolic link to " + (bin / "tavro-old") + ", which is not this program"},
        {"docker-credential-tavro",
         dest + " is a symbolic link that cannot be followed: " + std::strerror(ELOOP)},
        {"folder",
         dest + " is a symbolic link to " + (bin / "folder") + ", which is not this program"},
    };
    fs::create_symlink("tavro", bin / "hop");
    fs::create_directory(bin / "folder");
    // Another program exactly as long as this one: the same size is not the same program.
    std::string other = "#!/bin/sh\nexit 1\n";
    other.resize(fs::file_size(TAVRO_BIN), '#');
    write_file(bin / "tavro-old", other, 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove(dest);
        fs::create_symlink(c.target, dest);
        RunResult r = configure({"--registry", registry.host()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  c.why.empty()
                      ? "✓ Configured docker/podman to use the tavro credential helper for " +
                            registry.host() + ".\n  helper: " + dest + "\n"
                      : "✓ Configured credHelpers for " + registry.host() +
                            ", but could not create the docker-credential-tavro shim (" + c.why +
                            ").\n  Create it by hand next to tavro: " + kAdvice + "\n");
        RunResult j = configure({"--registry", registry.host(), "--json"});
        ASSERT_EQ(j.code, 0) << j.err;
        EXPECT_EQ(Json::parse(j.out)["data"]["shim"], c.why.empty() ? Json(dest) : Json(nullptr));
        EXPECT_EQ(fs::read_symlink(dest), c.target);  // the link is the user's: never replaced
        EXPECT_EQ(Json::parse(*read_file(config_path()))["credHelpers"],
                  (Json{{registry.host(), "tavro"}}));

        RunResult s = skopeo_inspect(registry.host() + "/app:latest");
        EXPECT_EQ(s.code == 0, c.why.empty()) << s.err;
        if (c.why.empty()) continue;

        // The advice, followed where it says, gives a helper that serves.
        RunOptions sh;
        sh.program = "/bin/sh";
        sh.cwd = bin.path;
        RunResult fixed = tavro({"-c", kAdvice}, sh);
        ASSERT_EQ(fixed.code, 0) << fixed.err;
        EXPECT_EQ(fs::read_symlink(dest), "tavro");
        r = configure({"--registry", registry.host()});
        EXPECT_EQ(r.out, "✓ Configured docker/podman to use the tavro credential helper for " +
                             registry.host() + ".\n  helper: " + dest + "\n");
        EXPECT_EQ(skopeo_inspect(registry.host() + "/app:latest").code, 0);
    }
    EXPECT_EQ(folder_names(bin / "folder"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavro::test
