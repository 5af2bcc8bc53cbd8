// The --json envelopes, and the fixture of most e2e tests.
#include "harness/harness.h"

namespace tavro::test {

using session::Credentials;

// The data is spliced in as it stands, so it must already be serialised JSON; the keys come out in
// the order command, data, ok. For example, envelope("whoami", "{}") gives
// {"command":"whoami","data":{},"ok":true} followed by a line feed.
std::string envelope(const std::string& command, const std::string& data) {
    return R"({"command":")" + command + R"(","data":)" + data + R"(,"ok":true})" + "\n";
}

std::string error_envelope(const std::string& command, const std::string& code,
                           const std::string& message) {
    return dump_compact(Json{{"command", command},
                             {"error", {{"code", code}, {"message", message}}},
                             {"ok", false}}) +
           "\n";
}

// Saves a session whose token is built by make_jwt from a time one hour after unix_now().
void TavroTest::login() {
    save_session(make_jwt(unix_now() + 3600));
}

// The credentials are written first, then the project context in the same home.
void TavroTest::login(const std::string& project) {
    login();
    write_context(home.path, project);
}

// An empty base stands for the fake API's own base URL.
void TavroTest::save_session(const std::string& token, const std::string& base) {
    session_token = token;
    write_credentials(home.path,
                      Credentials{base.empty() ? api.base() : base, account, token, refresh_token});
}

RunOptions TavroTest::options(std::map<std::string, std::optional<std::string>> env) const {
    RunOptions o;
    o.home = home.path;
    o.cwd = cwd.path;
    o.env = std::move(env);
    return o;
}

// Only a home or cwd that the caller left unset is filled from the fixture, so an explicit one
// wins.
RunResult TavroTest::tavro(const std::vector<std::string>& args, RunOptions extra) const {
    if (!extra.home) extra.home = home.path;
    if (extra.cwd.empty()) extra.cwd = cwd.path;
    return run_tavro(args, extra);
}

// Gives nullopt when the file is absent or its text is not a JSON object. It also gives nullopt
// when any of the four keys is missing or is not a string.
std::optional<Credentials> TavroTest::saved_credentials() const {
    auto text = read_file(credentials_path(home.path));
    if (!text) return std::nullopt;
    // Parsing with exceptions off yields a discarded value on bad text, which fails the object
    // check below.
    Json doc = Json::parse(*text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    Credentials c;
    auto get = [&](const char* k, std::string& dst) {
        auto it = doc.find(k);
        if (it == doc.end() || !it->is_string()) return false;
        dst = it->get<std::string>();
        return true;
    };
    if (!get("api_base", c.api_base) || !get("account", c.account) ||
        !get("session_token", c.session_token) || !get("refresh_token", c.refresh_token))
        return std::nullopt;
    return c;
}

}  // namespace tavro::test
