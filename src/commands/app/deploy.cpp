// `tavro deploy`: sends the manifest's deploy spec and follows the app until it runs,
// fails or runs out of time. `tavro launch` is `init` followed by `deploy`.
#include <fmt/format.h>

#include <algorithm>

#include "commands/app/app.h"
#include "deploy/converge.h"
#include "deploy/spec.h"
#include "deploy/static_site.h"
#include "deploy/submit.h"
#include "manifest/app_toml.h"
#include "platform/clock.h"
#include "session/api.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using deploy::deadline_after;
using deploy::DeployReply;
using deploy::parse_duration_secs;
using deploy::static_site_step;
using deploy::submit_deploy;
using deploy::wait_for_converge;
using manifest::AppToml;
using manifest::load_app_toml;
using session::Api;
using session::resolve_project;

namespace {

// Used when --timeout is not given or does not parse.
constexpr std::int64_t kDefaultTimeoutSecs = 300;

}  // namespace

Result<void> run(const Cli& cli, const cmd::Deploy& c, Output& out) {
    // The manifest is loaded first because the project may be resolved from it.
    TAVRO_TRY_ASSIGN(const AppToml t, load_app_toml());

    TAVRO_TRY_ASSIGN(auto project, resolve_project(cli, &t));

    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));

    OptText override_image = c.image;
    // For a static site, the image returned by static_site_step replaces any --image given on the
    // command line.
    if (t.kind == "static") {
        TAVRO_TRY_ASSIGN(override_image, static_site_step(api, project, t, out));
    }

    TAVRO_TRY_ASSIGN(auto reply, submit_deploy(api, project, t, override_image, DeployReply::Read));

    auto id = json_string(reply, "/metadata/id");
    // The id is needed both for the detached result and for asking after the app while waiting.
    if (!id) return fail(CliError::failure("deploy response missing id"));
    // A reply without a current version is shown as v0.
    std::int64_t version = json_i64(reply, "/status/currentVersion").value_or(0);

    out.event(fmt::format("→ deploying {} v{} …", t.app, version),
              Json{{"app", t.app}, {"phase", "deploying"}, {"version", version}});

    // Detached deploys return straight after the submit, reporting the id and version without
    // waiting.
    if (c.detach) {
        out.success(Json{{"app", t.app}, {"detached", true}, {"id", *id}, {"version", version}});
        return {};
    }

    auto secs = parse_duration_secs(c.timeout);
    // A parsed value below 1 is raised to 1 second; a missing or unparseable value gives 300
    // seconds.
    std::int64_t wait_secs = secs ? std::max<std::int64_t>(*secs, 1) : kDefaultTimeoutSecs;
    auto deadline = deadline_after(platform::clock().monotonic(), wait_secs);

    // The wait asks for the app by its id.
    TAVRO_TRY_ASSIGN(auto app_id, session::ServerId::check(*id, "app"));
    TAVRO_TRY_ASSIGN(auto final_app, wait_for_converge(api, project, app_id, deadline, out));

    // Only "Running" and "Failed" are final outcomes here; any other phase after the wait,
    // including a missing one shown as "Unknown", is reported as a timeout.
    std::string phase = json_string(final_app, "/status/phase").value_or("Unknown");
    if (phase == "Running") {
        auto url = json_string(final_app, "/status/url");
        if (url) {
            out.line_of({"✓ ", t.app, " is Running. URL: ", outside_text(*url)});
        } else {
            out.line(fmt::format("✓ {} is Running.", t.app));
        }
        out.success(Json{{"app", t.app},
                         {"id", *id},
                         {"phase", "Running"},
                         {"url", url ? Json(*url) : Json(nullptr)},
                         {"version", version}});
        return {};
    }
    if (phase == "Failed") {
        // The server's status message becomes the error text when it is there.
        return fail(
            CliError::make(Exit::DeployFailed,
                           json_string(final_app, "/status/message").value_or("deploy failed")));
    }
    return fail(
        CliError::make(Exit::Timeout, fmt::format("app did not converge (last phase: {})", phase)));
}

Result<void> run(const Cli& cli, const cmd::Launch& c, Output& out) {
    // Deploy runs only after init succeeds, and it gets the same image, detach and timeout as
    // launch.
    TAVRO_TRY(run(cli, cmd::Init{c.name, c.image, c.port, c.kind}, out));
    return run(cli, cmd::Deploy{c.image, c.detach, c.timeout}, out);
}

}  // namespace tavro::commands
