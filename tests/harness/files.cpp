// Temporary folders, files, test JWTs and the files the program keeps under HOME.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "harness/harness.h"

namespace tavro::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    char tmpl[] = "/tmp/tavro-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

void write_file(const std::string& path, const std::string& content, unsigned mode) {
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("cannot write " + path);
        f << content;
    }
    ::chmod(path.c_str(), mode);
}

std::optional<std::string> read_file(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

unsigned file_mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body, 0755);
}

std::string b64url(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += abc[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += abc[(acc << (6 - bits)) & 63];
    return out;
}

std::string make_jwt_payload(const Json& payload) {
    return b64url(R"({"alg":"none","typ":"JWT"})") + "." + b64url(dump_compact(payload)) + ".c2ln";
}

std::string make_jwt(std::int64_t exp) { return make_jwt_payload(Json{{"exp", exp}, {"sub", "test-user"}}); }

std::int64_t unix_now() {
    // Not time(): it reads a coarse clock that can lag the program's by a second.
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

std::string credentials_path(const std::string& home) { return home + "/.config/tavro/credentials.json"; }

std::string credentials_text(const Credentials& c) {
    auto q = [](const std::string& s) { return dump_compact(Json(s)); };
    return "{\n  \"api_base\": " + q(c.api_base) + ",\n  \"account\": " + q(c.account) + ",\n  \"session_token\": " +
           q(c.session_token) + ",\n  \"refresh_token\": " + q(c.refresh_token) + "\n}";
}

void write_credentials(const std::string& home, const Credentials& c) {
    write_file(credentials_path(home), credentials_text(c), 0600);
}

std::string context_path(const std::string& home) { return home + "/.config/tavro/context.json"; }

void write_context(const std::string& home, const std::string& project) {
    write_file(context_path(home), dump_compact(Json{{"project", project}}));
}

void TavroTest::login() {
    session_token = make_jwt(unix_now() + 3600);
    write_credentials(home.path, Credentials{api.base(), account, session_token, refresh_token});
}

RunOptions TavroTest::options(std::map<std::string, std::optional<std::string>> env) const {
    RunOptions o;
    o.home = home.path;
    o.cwd = cwd.path;
    o.env = std::move(env);
    return o;
}

RunResult TavroTest::tavro(const std::vector<std::string>& args, RunOptions extra) const {
    if (!extra.home) extra.home = home.path;
    if (extra.cwd.empty()) extra.cwd = cwd.path;
    return run_tavro(args, extra);
}

std::optional<Credentials> TavroTest::saved_credentials() const {
    auto text = read_file(credentials_path(home.path));
    if (!text) return std::nullopt;
    Json doc = Json::parse(*text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    Credentials c;
    auto get = [&](const char* k, std::string& dst) {
        auto it = doc.find(k);
        if (it == doc.end() || !it->is_string()) return false;
        dst = it->get<std::string>();
        return true;
    };
    if (!get("api_base", c.api_base) || !get("account", c.account) || !get("session_token", c.session_token) ||
        !get("refresh_token", c.refresh_token))
        return std::nullopt;
    return c;
}

}  // namespace tavro::test
