// The read-only app commands: status, releases, runs, open and events, with their lines.
#include <fmt/format.h>

#include <chrono>
#include <set>

#include "commands/app/app.h"
#include "core/text.h"
#include "platform/clock.h"
#include "platform/fd.h"
#include "platform/open_browser.h"
#include "session/resolve.h"
#include "session/routes.h"

namespace tavro::commands {

using session::resolve_app_target;
namespace routes = session::routes;

namespace views {

void write_status(const Output& out, std::string_view app, const Json& app_object) {
    const Json none = nullptr;
    const Json* status = &none;
    if (app_object.is_object()) {
        if (auto it = app_object.find("status"); it != app_object.end()) status = &*it;
    }
    out.line_of({"app:      ", outside_text(app)});
    out.line_of({"phase:    ", outside_text(json_text(*status, "/phase").value_or("?"))});
    out.line(fmt::format("version:  v{}", json_i64(*status, "/currentVersion").value_or(0)));
    out.line(fmt::format("replicas: {}/{}", json_i64(*status, "/replicasReady").value_or(0),
                         json_i64(app_object, "/spec/replicas").value_or(0)));
    if (auto url = json_text(*status, "/url")) out.line_of({"url:      ", outside_text(*url)});
    if (auto message = json_text(*status, "/message"))
        out.line_of({"message:  ", outside_text(*message)});
}

void write_releases(const Output& out, const Json& reply) {
    if (!reply.is_array()) return;
    for (const Json& rec : reply) {
        const std::string version = std::to_string(json_i64(rec, "/version").value_or(0));
        out.line_of({"v", padded(version, 3), " ",
                     outside_text(json_text(rec, "/outcome").value_or("?"), 10), " ",
                     outside_text(json_text(rec, "/image").value_or("")), "  ",
                     outside_text(json_text(rec, "/createdBy").value_or(""))});
    }
}

void write_runs(const Output& out, const Json& reply) {
    if (!reply.is_array()) return;
    for (const Json& rec : reply) {
        out.line_of({outside_text(json_text(rec, "/name").value_or(""), 28), " ",
                     outside_text(json_text(rec, "/status").value_or("?"))});
    }
}

bool browsable_url(const std::string& url) {
    return starts_with_ci(url, "http://") || starts_with_ci(url, "https://");
}

std::string event_key(const Json& event) {
    return std::to_string(json_i64(event, "/at").value_or(0)) + "-" +
           json_string(event, "/kind").value_or("");
}

void write_event(const Output& out, const Json& event) {
    out.line_of({outside_text(json_text(event, "/kind").value_or("")), "  ",
                 outside_text(json_text(event, "/message").value_or(""))});
}

}  // namespace views

// Phase, version, replicas, URL and message of one app.
Result<void> run(const Cli& cli, const cmd::Status&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto app, target.api.get(target.base));
    if (!out.json) views::write_status(out, target.app, app);
    out.success(app);
    return {};
}

// The app's deployment history, in the server's order.
Result<void> run(const Cli& cli, const cmd::Releases&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply,
                     target.api.get(routes::app_deployments(target.project, target.app_id)));
    if (!out.json) views::write_releases(out, reply);
    out.success(reply);
    return {};
}

// The app's one-off runs, in the server's order.
Result<void> run(const Cli& cli, const cmd::Runs&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply, target.api.get(routes::app_runs(target.project, target.app_id)));
    if (!out.json) views::write_runs(out, reply);
    out.success(reply);
    return {};
}

// Prints the app's URL and hands a web URL to the browser.
Result<void> run(const Cli& cli, const cmd::Open&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto app, target.api.get(target.base));
    auto url = json_string(app, "/status/url");
    if (!url) return fail(CliError::not_found("the app has no URL yet"));
    out.line_of({outside_text(*url)});
    // Only a web address reaches the opener: any other scheme from the server (a file or
    // a custom handler) is shown and left alone.
    if (!out.json && views::browsable_url(*url)) platform::open_browser(*url);
    out.success(Json{{"url", *url}});
    return {};
}

Result<void> pause_following(const Output& out) {
    const auto closed = [] {
        return fail(CliError::failure("stdout is closed; stopped following"));
    };
    if (!out.flush()) {
        // Output that cannot be written (a full disk) says why; a reader gone stops quietly.
        TAVRO_TRY(out.check_written());
        return closed();
    }
    platform::clock().sleep(platform::kPollInterval);
    // A reader gone during the pause is seen before the next request, whether or not that
    // poll would have had anything to write.
    if (platform::reader_gone(platform::kStandardOutput)) return closed();
    return {};
}

// The reconciler's timeline of one app, once or followed (a poll every 2 seconds).
Result<void> run(const Cli& cli, const cmd::Events& c, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    const std::string path = routes::app_events(target.project, target.app_id);
    std::set<std::string> seen;
    for (;;) {
        TAVRO_TRY_ASSIGN(auto reply, target.api.get(path));
        if (reply->is_array()) {
            for (const Json& event : *reply) {
                if (!seen.insert(views::event_key(event)).second) continue;
                if (out.json) {
                    out.json_line(event);
                } else {
                    views::write_event(out, event);
                }
            }
        }
        if (!c.follow) break;
        TAVRO_TRY(pause_following(out));
    }
    out.success(Json{{"app", target.app}, {"count", seen.size()}});
    return {};
}

}  // namespace tavro::commands
