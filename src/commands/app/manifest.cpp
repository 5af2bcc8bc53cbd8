// `validate` lints app.toml offline; `diff` compares its image and replica count with
// the platform's desired state.
#include "commands/app/app.h"
#include "core/text.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using manifest::AppToml;
using manifest::load_app_toml;
using session::Api;
using session::app_id_by_name;
using session::resolve_project;
namespace routes = session::routes;

namespace views {

// Collects every problem instead of stopping at the first. A missing image and a blank image are
// both reported.
std::vector<std::string> manifest_problems(const AppToml& m) {
    std::vector<std::string> problems;
    if (is_blank(m.app)) problems.push_back("`app` is required");
    if (!m.deploy.image || is_blank(*m.deploy.image)) {
        problems.push_back("[deploy].image is required (or pass --image at deploy)");
    }
    // The port is checked only for "web" and the schedule only for "cron". Other kinds need
    // neither.
    if (m.kind == "web" && !m.http.port)
        problems.push_back("[http].port is required for a web app");
    if (m.kind == "cron" && (!m.cron.schedule || is_blank(*m.cron.schedule))) {
        problems.push_back("[cron].schedule is required for a cron app");
    }
    return problems;
}

// The image is compared only when the manifest sets a non-empty one, and a server without one
// shows "". Replicas default to 1 locally but 0 on the server, so if both lack a count, local=1
// server=0 is reported.
Json manifest_diff(const AppToml& m, const Json& app_object) {
    Json diff = Json::array();
    std::string local_image = m.deploy.image.value_or("");
    if (!local_image.empty()) {
        std::string server_image = json_string(app_object, "/spec/image").value_or("");
        if (local_image != server_image) {
            diff.push_back(
                Json{{"field", "image"}, {"local", local_image}, {"server", server_image}});
        }
    }
    std::int64_t local_replicas = m.scale.replicas.value_or(1);
    std::int64_t server_replicas = json_i64(app_object, "/spec/replicas").value_or(0);
    if (local_replicas != server_replicas) {
        diff.push_back(
            Json{{"field", "replicas"}, {"local", local_replicas}, {"server", server_replicas}});
    }
    return diff;
}

// {"field":"replicas","local":1,"server":3} gives "~ replicas: local=1 server=3". Image values
// keep their JSON quotes, and a missing side prints null.
std::string diff_line(const Json& difference) {
    const Json* local = json_at(difference, "/local");
    const Json* server = json_at(difference, "/server");
    return "~ " + json_string(difference, "/field").value_or("") +
           ": local=" + dump_compact(local ? *local : Json()) +
           " server=" + dump_compact(server ? *server : Json());
}

}  // namespace views

Result<void> run(const Cli& cli, const cmd::Validate&, Output& out) {
    TAVRO_TRY_ASSIGN(auto manifest, load_app_toml());
    std::vector<std::string> problems = views::manifest_problems(manifest);
    // Project resolution runs even when problems were found. Its failure is returned before any
    // problem is printed.
    TAVRO_TRY(resolve_project(cli, &manifest));
    if (problems.empty()) {
        out.line("✓ app.toml is valid.");
        out.success(Json{{"valid", true}});
        return {};
    }
    // Each problem prints on its own line, and the usage error carries them joined with "; ".
    std::string message;
    for (const std::string& p : problems) {
        out.line("✗ " + p);
        if (!message.empty()) message += "; ";
        message += p;
    }
    return fail(CliError::usage(message));
}

Result<void> run(const Cli& cli, const cmd::Diff&, Output& out) {
    TAVRO_TRY_ASSIGN(auto manifest, load_app_toml());
    TAVRO_TRY_ASSIGN(auto project, resolve_project(cli, &manifest));
    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    // The manifest names the app; -a/--app does not apply here.
    TAVRO_TRY_ASSIGN(auto id, app_id_by_name(api, project, manifest.app));
    TAVRO_TRY_ASSIGN(auto app, api.get(routes::app(project, id)));

    Json diff = views::manifest_diff(manifest, app);
    if (diff.empty()) {
        out.line("✓ app.toml matches the server's desired state.");
    } else {
        // The values are JSON texts, whose escapes leave the C1 controls and the direction
        // marks as they are.
        for (const Json& d : diff) out.line_of({outside_text(views::diff_line(d))});
    }
    // Taken before `diff` is moved into the envelope.
    bool in_sync = diff.empty();
    out.success(Json{{"diff", std::move(diff)}, {"inSync", in_sync}});
    return {};
}

}  // namespace tavro::commands
