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

std::vector<std::string> status_lines(const std::string& app, const Json& app_object) {
    const Json none = nullptr;
    const Json* status = &none;
    if (app_object.is_object()) {
        if (auto it = app_object.find("status"); it != app_object.end()) status = &*it;
    }
    std::vector<std::string> lines;
    lines.push_back("app:      " + app);
    lines.push_back("phase:    " + json_string(*status, "/phase").value_or("?"));
    lines.push_back(fmt::format("version:  v{}", json_i64(*status, "/currentVersion").value_or(0)));
    lines.push_back(fmt::format("replicas: {}/{}", json_i64(*status, "/replicasReady").value_or(0),
                                json_i64(app_object, "/spec/replicas").value_or(0)));
    if (auto url = json_string(*status, "/url")) lines.push_back("url:      " + *url);
    if (auto message = json_string(*status, "/message")) lines.push_back("message:  " + *message);
    return lines;
}

std::vector<std::string> release_lines(const Json& reply) {
    std::vector<std::string> lines;
    if (!reply.is_array()) return lines;
    for (const Json& rec : reply) {
        std::string version = std::to_string(json_i64(rec, "/version").value_or(0));
        lines.push_back("v" + pad_right(version, 3) + " " +
                        pad_right(json_string(rec, "/outcome").value_or("?"), 10) + " " +
                        json_string(rec, "/image").value_or("") + "  " +
                        json_string(rec, "/createdBy").value_or(""));
    }
    return lines;
}

std::vector<std::string> run_lines(const Json& reply) {
    std::vector<std::string> lines;
    if (!reply.is_array()) return lines;
    for (const Json& rec : reply) {
        lines.push_back(pad_right(json_string(rec, "/name").value_or(""), 28) + " " +
                        json_string(rec, "/status").value_or("?"));
    }
    return lines;
}

bool browsable_url(const std::string& url) {
    return starts_with_ci(url, "http://") || starts_with_ci(url, "https://");
}

std::string event_key(const Json& event) {
    return std::to_string(json_i64(event, "/at").value_or(0)) + "-" +
           json_string(event, "/kind").value_or("");
}

std::string event_line(const Json& event) {
    return json_string(event, "/kind").value_or("") + "  " +
           json_string(event, "/message").value_or("");
}

}  // namespace views

// Phase, version, replicas, URL and message of one app.
Result<void> run(const Cli& cli, const cmd::Status&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto app, target.api.get(target.base));
    for (const std::string& line : views::status_lines(target.app, app)) out.line(line);
    out.success(app);
    return {};
}

// The app's deployment history, in the server's order.
Result<void> run(const Cli& cli, const cmd::Releases&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply,
                     target.api.get(routes::app_deployments(target.project, target.app_id)));
    if (!out.json) {
        for (const std::string& line : views::release_lines(reply)) out.line(line);
    }
    out.success(reply);
    return {};
}

// The app's one-off runs, in the server's order.
Result<void> run(const Cli& cli, const cmd::Runs&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply, target.api.get(routes::app_runs(target.project, target.app_id)));
    if (!out.json) {
        for (const std::string& line : views::run_lines(reply)) out.line(line);
    }
    out.success(reply);
    return {};
}

// Prints the app's URL and hands a web URL to the browser.
Result<void> run(const Cli& cli, const cmd::Open&, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto app, target.api.get(target.base));
    auto url = json_string(app, "/status/url");
    if (!url) return fail(CliError::not_found("the app has no URL yet"));
    out.line(*url);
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
    if (!out.flush()) return closed();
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
                    out.raw_out(dump_compact(event) + "\n");
                } else {
                    out.line(views::event_line(event));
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
