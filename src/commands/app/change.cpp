// The commands that change an app: rollback, scale (with the size catalog of `sizes`),
// run and destroy, with their request bodies.
#include <fmt/format.h>

#include "commands/app/app.h"
#include "commands/prompt.h"
#include "core/text.h"
#include "session/resolve.h"
#include "session/routes.h"
#include "session/sizes.h"

namespace tavro::commands {

using session::Api;
using session::app_id_by_name;
using session::kSizeCatalog;
using session::resolve_app_names;
using session::resolve_app_target;
using session::resolve_size;
using session::SizeRow;
namespace routes = session::routes;

namespace {

// `scale`: {"spec": {...}} with only what was asked for.
Json scale_body(const OptI64& replicas, const OptText& size) {
    Json spec = Json::object();
    if (replicas) spec["replicas"] = *replicas;
    if (size) {
        spec["size"] = *size;
        auto [cpu, mem] = resolve_size(size);
        if (cpu > 0) {
            spec["cpuMillis"] = cpu;
            spec["memoryMb"] = mem;
        }
    }
    return Json{{"spec", spec}};
}

}  // namespace

namespace views {

Texts run_words(const Texts& command) {
    std::size_t first = 0;
    while (first < command.size() && command[first] == "--") ++first;
    return Texts(command.begin() + static_cast<std::ptrdiff_t>(first), command.end());
}

Json run_body(const Texts& words, const OptText& image) {
    Json spec = Json::object();
    spec["command"] = Json::array();
    for (const std::string& w : words) spec["command"].push_back(w);
    if (image) spec["image"] = *image;
    return Json{{"spec", spec}};
}

Json rollback_body(const OptI64& to) {
    Json spec = Json::object();
    spec["toVersion"] = to ? Json(*to) : Json(nullptr);
    return Json{{"spec", spec}};
}

std::vector<std::string> size_lines() {
    std::vector<std::string> lines;
    lines.push_back(pad_right("SIZE", 10) + " " + pad_left("vCPU", 8) + " " +
                    pad_left("MEMORY", 10));
    for (const SizeRow& row : kSizeCatalog) {
        lines.push_back(pad_right(row.name, 10) + " " +
                        pad_left(std::to_string(row.cpu_millis), 7) + "m " +
                        pad_left(std::to_string(row.memory_mib), 8) + "Mi");
    }
    return lines;
}

Json sizes_data() {
    Json rows = Json::array();
    for (const SizeRow& row : kSizeCatalog) {
        rows.push_back(
            Json{{"cpuMillis", row.cpu_millis}, {"memoryMb", row.memory_mib}, {"name", row.name}});
    }
    return rows;
}

}  // namespace views

// Asks the platform to go back to an earlier version.
Result<void> run(const Cli& cli, const cmd::Rollback& c, Output& out) {
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply,
                     target.api.post(routes::app_rollback(target.project, target.app_id),
                                     views::rollback_body(c.to)));
    std::int64_t version = json_i64(reply, "/status/currentVersion").value_or(0);
    out.line(fmt::format("✓ Rolled back {} to v{}.", target.app, version));
    out.success(reply);
    return {};
}

// Patches the app's replica count and/or instance size on the platform.
Result<void> run(const Cli& cli, const cmd::Scale& c, Output& out) {
    if (!c.replicas && !c.size)
        return fail(CliError::usage("nothing to scale — pass --replicas and/or --size"));
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply, target.api.patch(target.base, scale_body(c.replicas, c.size)));
    out.line(fmt::format("✓ Scaled {}.", target.app));
    out.success(reply);
    return {};
}

// The fixed catalog of instance sizes; no network.
Result<void> run(const Cli&, const cmd::Sizes&, Output& out) {
    for (const std::string& line : views::size_lines()) out.line(line);
    out.success(views::sizes_data());
    return {};
}

// Starts a one-off job for the app; it does not wait for the job.
Result<void> run(const Cli& cli, const cmd::Run& c, Output& out) {
    Texts words = views::run_words(c.command);
    TAVRO_TRY_ASSIGN(auto target, resolve_app_target(cli));
    TAVRO_TRY_ASSIGN(auto reply, target.api.post(routes::app_runs(target.project, target.app_id),
                                                 views::run_body(words, c.image)));
    std::string name = json_string(reply, "/name").value_or("");
    out.line_of({"✓ Started run ", outside_text(name), " for ", target.app, "."});
    out.success(reply);
    return {};
}

// Deletes the app after a confirmation (or --yes).
Result<void> run(const Cli& cli, const cmd::Destroy& c, Output& out) {
    // The names first; nothing is sent before the confirmation.
    TAVRO_TRY_ASSIGN(auto names, resolve_app_names(cli));
    const std::string& project = names.project;
    const std::string& app = names.app;

    if (!c.yes) {
        if (out.json)
            return fail(CliError::usage("refusing to destroy without --yes in --json mode"));
        TAVRO_TRY_ASSIGN(
            auto answer,
            prompt(fmt::format(
                "Destroy app '{}'? This deletes its pods, ingress, and domains. [y/N]: ", app)));
        if (!is_yes(answer)) return fail(CliError::usage("aborted"));
    }

    TAVRO_TRY_ASSIGN(auto api, Api::connect(cli));
    TAVRO_TRY_ASSIGN(auto id, app_id_by_name(api, project, app));
    // Any successful reply means the deletion was accepted; its body is not read.
    TAVRO_TRY(api.send_unread("DELETE", routes::app(project, id)));
    out.line(fmt::format("✓ Destroying {} (teardown is level-triggered).", app));
    out.success(Json{{"app", app}, {"destroying", true}});
    return {};
}

}  // namespace tavro::commands
