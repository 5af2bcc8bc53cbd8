// `secrets`: list the key names of an app's secrets, or set, unset and import values.
#include "commands/secrets/secrets.h"

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <variant>

#include "commands/secrets/dotenv.h"
#include "core/utf8.h"
#include "deploy/submit.h"
#include "platform/fd.h"
#include "platform/input_limits.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using deploy::DeployReply;
using deploy::submit_deploy;
using manifest::load_app_toml;
using session::Api;
using session::find_named;
using session::resolve_app_names;
namespace routes = session::routes;

namespace {

struct Target {
    std::string project;
    std::string app;
    Api api;
};

// The project and app names, then the connection. No app id is needed: the secret is
// named after the app.
Result<Target> open_target(const Cli& cli) {
    TAVRO_TRY_ASSIGN(auto names, resolve_app_names(cli));
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    return Target{std::move(names.project), std::move(names.app), std::move(api)};
}

// After a secret change: leave it staged, or redeploy the app of ./app.toml (without
// waiting), and report.
Result<void> finish_secret_change(const Api& api, const std::string& project,
                                  const std::string& app, bool stage, Output& out,
                                  const std::string& description) {
    if (stage) {
        out.line(fmt::format("✓ Secrets {} (staged — deploy to apply).", description));
        out.success(Json{{"app", app}, {"staged", true}});
        return {};
    }
    auto manifest = load_app_toml();
    if (!manifest) {
        out.line(
            fmt::format("✓ Secrets {}. Run `tavro deploy` to roll the change out.", description));
    } else {
        // What a deploy of the manifest sends (no image override), to the project resolved
        // at the start, not the manifest's: the secrets were written there.
        TAVRO_TRY(submit_deploy(api, project, *manifest, std::nullopt, DeployReply::Ignored));
        out.line(fmt::format("✓ Secrets {}; redeploying.", description));
    }
    out.success(Json{{"app", app}, {"applied", true}});
    return {};
}

// The .env text on stdin, bounded: a pipe that never ends must not eat the memory.
Result<std::string> read_stdin_text() {
    auto text = platform::read_all(platform::kStandardInput, platform::kDotenvStdinMaxBytes,
                                   "standard input");
    if (!text && text.error().number == EFBIG)
        return fail(CliError::failure(std::move(text).error().text));
    if (!text) {
        return fail(
            CliError::failure(fmt::format("cannot read standard input: {}", text.error().text)));
    }
    if (!valid_utf8(*text))
        return fail(CliError::failure("standard input is not valid UTF-8 text"));
    return std::move(text).value();
}

Result<void> list(const Target& t, Output& out) {
    TAVRO_TRY_ASSIGN(auto reply, t.api.get(routes::secrets(t.project)));
    // The data holds the reply's keys: it is freed as a document is.
    JsonDocument data(Json{{"app", t.app}, {"keys", Json::array()}});
    Json& keys = (*data)["keys"];
    if (const Json* found = find_named(reply, secret_name_for(t.app))) {
        if (const Json* k = json_at(*found, "/spec/keys")) keys = *k;
    }
    if (keys.is_array()) {
        for (const Json& k : keys) {
            out.line_of(
                {outside_text(k.is_string() ? std::string_view(k.get_ref<const std::string&>())
                                            : std::string_view())});
        }
    }
    out.success(data);
    return {};
}

Result<void> set(const Target& t, const secrets_cmd::Set& c, Output& out) {
    const std::string name = secret_name_for(t.app);
    TAVRO_TRY_ASSIGN(auto map, current_secret_map(t.api, t.project, name));
    for (const std::string& pair : c.pairs) {
        auto eq = pair.find('=');
        if (eq == std::string::npos)
            return fail(CliError::usage(fmt::format("bad KEY=VALUE: '{}'", pair)));
        map[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    TAVRO_TRY(write_secret(t.api, t.project, name, map));
    return finish_secret_change(t.api, t.project, t.app, c.stage, out,
                                fmt::format("set {} key(s)", c.pairs.size()));
}

Result<void> unset(const Target& t, const secrets_cmd::Unset& c, Output& out) {
    const std::string name = secret_name_for(t.app);
    TAVRO_TRY_ASSIGN(auto map, current_secret_map(t.api, t.project, name));
    if (map.erase(c.key) == 0) {
        return fail(CliError::not_found(fmt::format("no such secret key '{}'", c.key)));
    }
    TAVRO_TRY(write_secret(t.api, t.project, name, map));
    return finish_secret_change(t.api, t.project, t.app, c.stage, out,
                                fmt::format("unset '{}'", c.key));
}

Result<void> import(const Target& t, const secrets_cmd::Import& c, Output& out) {
    TAVRO_TRY_ASSIGN(auto text, read_stdin_text());
    const std::string name = secret_name_for(t.app);
    TAVRO_TRY_ASSIGN(auto map, current_secret_map(t.api, t.project, name));
    auto entries = parse_dotenv(text);
    for (auto& e : entries) map[std::move(e.key)] = std::move(e.value);
    TAVRO_TRY(write_secret(t.api, t.project, name, map));
    return finish_secret_change(t.api, t.project, t.app, c.stage, out,
                                fmt::format("imported {} key(s)", entries.size()));
}

// One handler per sub-command: the visit below does not compile while one is missing.
Result<void> run_sub(const Target& t, const secrets_cmd::List&, Output& out) {
    return list(t, out);
}
Result<void> run_sub(const Target& t, const secrets_cmd::Set& c, Output& out) {
    return set(t, c, out);
}
Result<void> run_sub(const Target& t, const secrets_cmd::Unset& c, Output& out) {
    return unset(t, c, out);
}
Result<void> run_sub(const Target& t, const secrets_cmd::Import& c, Output& out) {
    return import(t, c, out);
}

}  // namespace

Result<void> run(const Cli& cli, const cmd::Secrets& secrets, Output& out) {
    TAVRO_TRY_ASSIGN(const Target t, open_target(cli));
    return std::visit([&](const auto& c) { return run_sub(t, c, out); }, secrets.cmd);
}

}  // namespace tavro::commands
